// The ten header bytes written by the rewrite, the padded copy and the batch: eight after the
// sequence header start code, and bytes 3 and 4 of the first audio frame header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "editing/EditFields.h"

namespace tolvane {

// The header field values to write, as codes and units of the headers.
struct HeaderCodes {
    std::int64_t width = 0;         // W, 12 bits
    std::int64_t height = 0;        // H, 12 bits
    int aspectRatio = 0;            // A, 4 bits
    int frameRate = 0;              // F, 4 bits
    std::int64_t bitRateUnits = 0;  // R: bit/s / 400, 18 bits
    std::int64_t vbvUnits = 0;      // V: bytes / 2048, 10 bits
    int audioBitRate = 0;           // B, 4 bits
    int samplingRate = 0;           // S, 2 bits
    int audioMode = 0;              // M, 2 bits
};

// The codes the fields hold: the text boxes' numbers rounded half to even (bit rate in units of
// 400 bit/s, VBV in units of 2048 bytes), the lists' item data. Nothing when a text box does not
// hold a number or a list has no selection.
std::optional<HeaderCodes> HeaderCodesFromFields(const FieldValues& fields);

struct HeaderBytes {
    std::array<std::uint8_t, 8> sequence{};
    std::array<std::uint8_t, 2> audio{};
};

// Packs the codes into the ten bytes. The bits no field owns come from the stored bytes: the low
// three bits of sequence byte 8, the padding and private bits of audio byte 3 and the low six bits
// of audio byte 4; the marker bit of sequence byte 7 is always set. Nothing when a value does
// not fit its bits.
std::optional<HeaderBytes> PackHeaderBytes(const HeaderCodes& codes, std::uint8_t storedSequence8,
                                           std::uint8_t storedAudio3, std::uint8_t storedAudio4);

// Both steps for the values of the fields.
std::optional<HeaderBytes> HeaderBytesFromFields(const FieldValues& fields,
                                                 std::uint8_t storedSequence8,
                                                 std::uint8_t storedAudio3,
                                                 std::uint8_t storedAudio4);

}  // namespace tolvane
