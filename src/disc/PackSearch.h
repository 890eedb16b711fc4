// The packs of a Video-CD track as the DAT conversion takes them: the one rule by which a .DAT
// file is converted, a .DAT file is read in place and a disc image's track is read or extracted.
//
// The rule does not read RIFF chunks or sector headers: positions are tested in the order of a
// byte-by-byte search over the track's bytes. A position whose four bytes are 00 00 01 BA begins
// a pack of 2,324 bytes (one Mode 2 Form 2 sector's data); the search goes on right behind it,
// and otherwise one byte further. The search ends once fewer than 2,321 bytes are left from the
// position, and after a pack whose last four bytes are the program end code 00 00 01 B9. A pack
// that starts with fewer than 2,324 bytes left is cut off by the end of the track and is taken as
// far as it goes (2,321 to 2,323 bytes), as the last one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/FileReader.h"

namespace tolvane {

// The search tests a position only while at least this many bytes of the track are left from it.
inline constexpr std::int64_t kPackSearchMinimumLeft = 2321;

struct FoundPack {
    std::int64_t start = 0;  // 1-based position of its first byte in the file
    std::int64_t bytes = 0;  // 2,324, or fewer for a pack cut off by the end of the track
    bool last = false;       // no pack follows (the end code, or cut off)
    // Its bytes, valid until the reader is used again.
    std::span<const std::uint8_t> data;
};

class PackSearch {
  public:
    // Searches bytes `first` to `last` (1-based, inclusive) of the file `reader` reads; the
    // reader's buffer must hold more than a pack (2,324 + 64 bytes).
    PackSearch(FileReader& reader, std::int64_t first, std::int64_t last);

    // The next pack, or nothing once there is none. After nothing, Failed() tells a read that
    // failed or a file that ended before `last` (Reason() the system's text).
    std::optional<FoundPack> Next();
    bool Failed() const { return failed_; }
    std::string Reason() const;
    // 1-based position where the search goes on.
    std::int64_t Position() const { return next_; }
    std::int64_t Last() const { return last_; }

  private:
    std::optional<FoundPack> End();

    FileReader& reader_;
    std::int64_t next_;
    std::int64_t last_;
    std::int64_t lastTested_;  // the last position a pack may start at and be tested
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace tolvane
