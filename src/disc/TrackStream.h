// A Video-CD track read in place as the MPEG program stream its conversion writes: the packs of a
// .DAT file, or of a track of a raw disc image, found by the pack rule (disc/PackSearch.h) and
// joined. Positions count from 1 in that stream, so a report names the places of the converted
// file; nothing is written anywhere.
//
// The packs are found as the stream is read: reading on finds the next ones, and where each pack
// lies in the file is kept (as runs of packs at an equal distance: a few numbers for a regular
// track), so reading back costs no new search. The stream's length is known once every pack has
// been found (Size() finds them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSource.h"
#include "common/FileReader.h"
#include "disc/PackSearch.h"

namespace tolvane {

// A part of a file: bytes first to last, 1-based and inclusive.
struct FileExtent {
    std::int64_t first = 1;
    std::int64_t last = 0;
    std::int64_t Length() const { return last - first + 1; }
};

class TrackStream : public ByteSource {
  public:
    // The read buffer of the file (it holds a pack and more).
    static constexpr std::size_t kBufferBytes = 1 << 18;

    // The packs of the whole file at `path` (a .DAT file). Only a regular file is opened.
    explicit TrackStream(const std::string& path);
    // The packs of `extent` of the file at `path` (a track of a disc image).
    TrackStream(const std::string& path, const FileExtent& extent);
    TrackStream(const TrackStream&) = delete;
    TrackStream& operator=(const TrackStream&) = delete;

    bool Ok() const override { return ok_; }
    const std::string& Reason() const override { return reason_; }
    // The file as it stood when it was opened.
    const FileStamp& Stamp() const { return reader_.Stamp(); }
    // The length of the stream: every pack is found first.
    std::int64_t Size();
    // The number of packs found so far (all of them after Size()), and the bytes of a last pack
    // cut off by the end of the track (0 when there is none).
    std::int64_t PacksFound() const { return packs_; }
    std::int64_t ShortPackBytes() const { return shortBytes_; }
    // The 1-based file position of stream position `pos`, 0 beyond the end of the stream.
    std::int64_t FilePosition(std::int64_t pos);

    std::span<const std::uint8_t> View(std::int64_t pos, std::size_t want) override;
    // As FileReader's: the byte at `pos` or -1; the bytes at `pos` equal `bytes`; up to `count`
    // bytes at `pos`; the first position from `from` on where `pattern` stands, or 0.
    int At(std::int64_t pos);
    bool Matches(std::int64_t pos, std::string_view bytes);
    std::string Read(std::int64_t pos, std::size_t count);
    std::int64_t Find(std::string_view pattern, std::int64_t from);

  private:
    struct Run {
        std::int64_t firstIndex;  // of its first pack, from 0
        std::int64_t firstStart;  // file position of its first pack
        std::int64_t stride;      // between its packs
        std::int64_t count;
    };
    // Finds packs until pack `index` (from 0) is known; false when there are fewer packs.
    bool Reach(std::int64_t index);
    std::int64_t PackStart(std::int64_t index) const;
    std::int64_t PackBytes(std::int64_t index) const;
    void Failed(std::string reason);

    FileReader reader_;
    PackSearch search_;
    bool ok_ = false;
    std::string reason_;
    std::vector<Run> runs_;
    std::int64_t packs_ = 0;
    std::int64_t shortBytes_ = 0;
    bool complete_ = false;
    std::vector<std::uint8_t> joined_;  // bytes across a pack's end, for a view that spans it
};

}  // namespace tolvane
