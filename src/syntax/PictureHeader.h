// The picture header: 00 00 01 00, then temporal_reference (10 bits), picture_coding_type (3
// bits) and vbv_delay (16 bits); P and B pictures go on with their motion vector codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane::syntax {

inline constexpr std::size_t kPictureHeaderBytes = 4;  // behind the start code, as read here

using PictureHeaderBytes = std::array<std::uint8_t, kPictureHeaderBytes>;

// picture_coding_type: 1 intra, 2 predicted, 3 bidirectional, 4 DC intra; 0, 5..7 are forbidden
// or reserved.
enum class PictureCodingType { I = 1, P = 2, B = 3, D = 4 };

struct PictureHeader {
    int temporalReference = 0;  // 10 bits, display order within the GOP
    int codingType = 0;         // 3 bits, see PictureCodingType
    int vbvDelay = 0;           // 16 bits, 90 kHz (FFFF: not given)
};

// The fields of the first four bytes behind the start code.
PictureHeader ReadPictureHeader(const PictureHeaderBytes& b);

// The letter of a coding type ('I', 'P', 'B', 'D'); nothing for the forbidden and reserved ones.
std::optional<char> PictureCodingTypeLetter(int codingType);

}  // namespace tolvane::syntax
