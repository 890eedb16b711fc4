/*
 * Builds the lists of ExpectedBits that a positioned write checks right before it changes a
 * stream. Each list holds four entries: the sequence header start code before the sequence
 * position, the audio sync before the audio position, then the eight and the two header bytes
 * under a mask. The public variants differ only in that mask: every bit for a rewrite, the kept
 * bits for a restore, and none for a copy.
 */
#include "editing/SameFileCheck.h"

#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

// Full masks, so a rewrite compares every bit of the ten bytes it read.
constexpr std::array<std::uint8_t, 8> kAllBits8{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 2> kAllBits2{0xFF, 0xFF};

// Copies a fixed array into the vector form that ExpectedBits holds.
template <std::size_t N>
std::vector<std::uint8_t> Bytes(const std::array<std::uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

}  // namespace

std::vector<ExpectedBits> HeaderExpectations(std::int64_t sequencePos,
                                             const std::array<std::uint8_t, 8>& sequenceBytes,
                                             const std::array<std::uint8_t, 8>& sequenceMask,
                                             std::int64_t audioPos,
                                             const std::array<std::uint8_t, 2>& audioBytes,
                                             const std::array<std::uint8_t, 2>& audioMask) {
    std::vector<ExpectedBits> expected;
    // The start code entry is placed so that its bytes end right before the header's first byte.
    const auto startCode = static_cast<std::int64_t>(syntax::kStartCodeBytes);
    // With no mask, these four bytes must stand exactly as given, as the old bytes of a repeat
    // must in RepeatExpectations.
    expected.push_back(
        {sequencePos - startCode, {0x00, 0x00, 0x01, syntax::kSequenceHeaderCode}, {}});
    // Only the 12 sync bits: the same test the searches that found the frame header made.
    expected.push_back({audioPos - 2, {0xFF, 0xF0}, {0xFF, 0xF0}});
    expected.push_back({sequencePos, Bytes(sequenceBytes), Bytes(sequenceMask)});
    expected.push_back({audioPos, Bytes(audioBytes), Bytes(audioMask)});
    return expected;
}

std::vector<ExpectedBits> RewriteExpectations(std::int64_t sequencePos,
                                              const std::array<std::uint8_t, 8>& sequenceBytes,
                                              std::int64_t audioPos,
                                              const std::array<std::uint8_t, 2>& audioBytes) {
    return HeaderExpectations(sequencePos, sequenceBytes, kAllBits8, audioPos, audioBytes,
                              kAllBits2);
}

std::vector<ExpectedBits> RestoreExpectations(std::int64_t sequencePos,
                                              const std::array<std::uint8_t, 8>& savedSequence,
                                              std::int64_t audioPos,
                                              const std::array<std::uint8_t, 2>& savedAudio) {
    // The stream now holds rewritten bytes, so only the bits no rewrite changes can match the
    // saved ones: for sequence byte 8 that is the low three bits (mask 0x07).
    return HeaderExpectations(sequencePos, savedSequence, kSequenceKeptBits, audioPos, savedAudio,
                              kAudioKeptBits);
}

std::vector<ExpectedBits> StartCodeExpectations(std::int64_t sequencePos, std::int64_t audioPos) {
    // All-zero bytes under all-zero masks compare no header bit, but the entries still put both
    // positions through the writer's test that they lie inside the file.
    return HeaderExpectations(sequencePos, {}, {}, audioPos, {}, {});
}

}  // namespace tolvane
