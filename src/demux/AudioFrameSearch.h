// The first audio frame header of an MPEG audio stream, found as a decoder finds it: in the
// stream's payload (the bytes of other streams and of packet headers are never looked at), the
// first frame sync whose header is usable (a layer, a bit-rate index other than 15, a sampling
// frequency) and behind which the next frame starts where the header's length says, or the
// payload ends first.
//
// The program rewrites bytes 3 and 4 of that header in place, so the bit rate and the sampling
// frequency of a stream it has rewritten no longer give the length of its first frame; a header
// is therefore also taken when, at the length that some bit rate and sampling frequency of its
// own layer would give, a frame starts whose own next frame follows where its length says.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ByteSource.h"
#include "demux/ProgramStreamReader.h"

namespace tolvane {

struct FoundAudioHeader {
    std::array<std::uint8_t, 4> bytes{};
    std::int64_t syncPosition = 0;    // 1-based file position of its first byte (FF)
    std::int64_t storedPosition = 0;  // position of its third byte, where the rewrite writes
    std::int64_t packStart = 0;       // the pack that holds the third byte (0: none)
};

class AudioFrameSearch {
  public:
    // With `storedBytesTogether` a header whose bytes 3 and 4 are split by a packet header is
    // passed over (they could not be rewritten as one piece).
    explicit AudioFrameSearch(bool storedBytesTogether) : together_(storedBytesTogether) {}

    // The next piece of the audio payload; true once the header is found.
    bool Feed(const PayloadPiece& piece);
    // The payload has ended; true when the header is found.
    bool Finish();
    const std::optional<FoundAudioHeader>& Found() const { return found_; }

  private:
    enum class Verdict { Yes, No, NeedMore };
    void Scan(bool atEnd);
    Verdict Candidate(std::size_t i, bool atEnd) const;
    Verdict FrameFollows(std::size_t i, std::size_t length, bool atEnd) const;
    bool UsableAt(std::size_t i) const;

    bool together_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::int64_t> positions_;
    std::vector<std::int64_t> packs_;
    std::size_t next_ = 0;  // the first place not yet judged
    std::optional<FoundAudioHeader> found_;
};

// Reads the first audio stream of `source` from its start and finds its first frame header.
std::optional<FoundAudioHeader> FindFirstAudioHeader(ByteSource& source, bool storedBytesTogether);

}  // namespace tolvane
