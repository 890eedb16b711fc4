// What a stream must hold for header bytes to be written into it in place: the proof that it is
// still the file whose headers were read, checked under the writer's lock right before writing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "editing/InPlaceWrite.h"

namespace tolvane {

// The bits of the ten header bytes that no field owns, which every rewrite keeps as they were:
// the low three bits of sequence byte 8 (constrained parameters flag and the two quantiser matrix
// flags), the padding and private bits of audio byte 3 and the low six bits of audio byte 4.
inline constexpr std::array<std::uint8_t, 8> kSequenceKeptBits{0, 0, 0, 0, 0, 0, 0, 0x07};
inline constexpr std::array<std::uint8_t, 2> kAudioKeptBits{0x03, 0x3F};

// The start code 00 00 01 B3 right before `sequencePos` and an audio frame sync (FF, then a byte
// whose high four bits are set) right before `audioPos`; then at the two positions the bits of
// `sequenceBytes` and `audioBytes` that the masks name. A position too close to the start of the
// file for its start code is refused by the writer as lying outside the file.
std::vector<ExpectedBits> HeaderExpectations(std::int64_t sequencePos,
                                             const std::array<std::uint8_t, 8>& sequenceBytes,
                                             const std::array<std::uint8_t, 8>& sequenceMask,
                                             std::int64_t audioPos,
                                             const std::array<std::uint8_t, 2>& audioBytes,
                                             const std::array<std::uint8_t, 2>& audioMask);

// For a rewrite: the start codes, and the ten bytes exactly as they were read.
std::vector<ExpectedBits> RewriteExpectations(std::int64_t sequencePos,
                                              const std::array<std::uint8_t, 8>& sequenceBytes,
                                              std::int64_t audioPos,
                                              const std::array<std::uint8_t, 2>& audioBytes);

// For a restore from saved bytes: the start codes, and the bits that a rewrite keeps equal to
// the saved ones. A recovery file made for another file (one of the same base name) mostly fails
// this; so does a file replaced since its recovery file was written.
std::vector<ExpectedBits> RestoreExpectations(std::int64_t sequencePos,
                                              const std::array<std::uint8_t, 8>& savedSequence,
                                              std::int64_t audioPos,
                                              const std::array<std::uint8_t, 2>& savedAudio);

// Only the start codes before the two positions (and that both lie inside the file): for a
// copy, which writes new bytes at the positions whatever stood there.
std::vector<ExpectedBits> StartCodeExpectations(std::int64_t sequencePos, std::int64_t audioPos);

}  // namespace tolvane
