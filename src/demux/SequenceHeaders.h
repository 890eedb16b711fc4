// The sequence headers of the first video stream, found in its payload as a decoder finds them: a
// sequence header start code inside an audio or padding payload, or in a packet of another
// stream, is not one. Each header is given with the file positions of its bytes, so a change in
// place knows whether its bytes can be written as one piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/ByteSource.h"
#include "demux/VideoStartCodes.h"

namespace tolvane {

struct SequenceHeaderAt {
    std::int64_t startCodePosition = 0;  // 1-based file position of its start code's first byte
    // File position of the first of the 8 bytes behind the start code (0 when the stream ends
    // right behind the start code).
    std::int64_t position = 0;
    std::array<std::uint8_t, 8> bytes{};  // zeros where the stream ended first
    std::size_t length = 0;               // how many of the 8 bytes the stream holds
    // The start code and all 8 bytes are 12 consecutive bytes of the file: no pack or packet
    // header lies between them, so the 8 bytes stand at position .. position + 7 and the start
    // code right before them.
    bool contiguous = false;

    // Whole and in one piece: the header the program may rewrite in place.
    bool Writable() const { return length == bytes.size() && contiguous; }
};

// The header a start code found by VideoStartCodeFinder stands for (its fields asked with 8 bytes).
SequenceHeaderAt SequenceHeaderOf(const VideoStartCode& code);

// Every sequence header of the first video stream of `source` (a program stream, or a bare video
// stream read as it stands), in file order; at most `most` of them (the reading stops there).
std::vector<SequenceHeaderAt> ListSequenceHeaders(
    ByteSource& source, std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace tolvane
