// Extensions of MPEG-2 video: 00 00 01 B5, then a 4-bit extension_start_code_identifier that says
// which extension follows. The sequence display extension (identifier 2): video_format (3 bits),
// colour_description (1 bit) and, when that is set, colour_primaries, transfer_characteristics
// and matrix_coefficients (8 bits each); then display_horizontal_size (14 bits), a marker bit and
// display_vertical_size (14 bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane::syntax {

inline constexpr int kSequenceExtensionId = 1;
inline constexpr int kSequenceDisplayExtensionId = 2;

// The bytes behind the start code that hold a sequence display extension with its colour
// description.
inline constexpr std::size_t kSequenceDisplayExtensionBytes = 8;

using SequenceDisplayExtensionBytes = std::array<std::uint8_t, kSequenceDisplayExtensionBytes>;

// The extension_start_code_identifier, from the first byte behind the start code.
inline int ExtensionIdentifier(std::uint8_t firstByte) { return firstByte >> 4; }

struct SequenceDisplayExtension {
    int videoFormat = 0;  // 3 bits
    bool colourDescription = false;
    int colourPrimaries = 0;  // 8 bits each, 0 without a colour description
    int transferCharacteristics = 0;
    int matrixCoefficients = 0;
    int displayHorizontalSize = 0;  // 14 bits
    int displayVerticalSize = 0;    // 14 bits
};

// The fields of the bytes behind the start code (the marker bit is not checked; bytes beyond the
// extension's end are not looked at).
SequenceDisplayExtension ReadSequenceDisplayExtension(const SequenceDisplayExtensionBytes& b);

}  // namespace tolvane::syntax
