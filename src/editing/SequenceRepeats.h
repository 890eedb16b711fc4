// The repeats of a stream's first sequence header: encoders put the same eight bytes before every
// GOP, and a decoder that meets other values at one of them takes it as a change of parameters.
// A rewrite gives every repeat the first header's new bytes and leaves a header that differs
// (the part of a joined stream with values of its own) as it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ByteSource.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane {

struct SequenceRepeats {
    // 1-based positions of the eight bytes of every further sequence header that holds the first
    // one's bytes and stands in one piece, in file order.
    std::vector<std::int64_t> positions;
    // Further sequence headers left as they are: other bytes, or bytes split by a pack or packet
    // header (which a positioned write of eight bytes cannot change).
    std::size_t left = 0;
};

// Every sequence header of the video stream of `source` in one pass, sorted against the first
// one at `firstPos` (whose bytes were `firstBytes` before the change; it is not one of the
// repeats). Nothing when a read failed (`reason` then holds the system's text).
std::optional<SequenceRepeats> FindSequenceRepeats(ByteSource& source, std::int64_t firstPos,
                                                   const std::array<std::uint8_t, 8>& firstBytes,
                                                   std::string* reason = nullptr);
// The same over the file open on `fd`.
std::optional<SequenceRepeats> FindSequenceRepeats(int fd, std::int64_t firstPos,
                                                   const std::array<std::uint8_t, 8>& firstBytes,
                                                   std::string* reason = nullptr);

// What a repeat must hold for new bytes to be written there: the sequence header start code
// right before it and the old bytes.
std::vector<ExpectedBits> RepeatExpectations(const SequenceRepeats& repeats,
                                             const std::array<std::uint8_t, 8>& oldBytes);

// The recovery trailer's further places: each repeat with the old bytes.
std::vector<SavedBytes> RepeatsSaved(const SequenceRepeats& repeats,
                                     const std::array<std::uint8_t, 8>& oldBytes);

// How many sequence headers a rewrite changed (the first with its repeats) and left.
struct SequenceHeaderCounts {
    std::size_t rewritten = 0;
    std::size_t left = 0;

    bool operator==(const SequenceHeaderCounts&) const = default;
};

inline SequenceHeaderCounts CountsOf(const SequenceRepeats& repeats) {
    return {1 + repeats.positions.size(), repeats.left};
}

}  // namespace tolvane
