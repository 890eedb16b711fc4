// The video sequence header: 00 00 01 B3 and eight bytes b1..b8 —
//   horizontal_size (12 bits), vertical_size (12), pel_aspect_ratio (4), picture_rate (4),
//   bit_rate (18, units of 400 bit/s), a marker bit, vbv_buffer_size (10, units of 2048 bytes),
//   then the constrained_parameters_flag and load_intra_quantiser_matrix —
// followed by the quantiser matrices that the header loads (64 bytes each).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane::syntax {

inline constexpr std::size_t kSequenceHeaderBytes = 8;  // behind the start code
inline constexpr std::size_t kQuantiserMatrixBytes = 64;
inline constexpr std::int32_t kBitRateUnit = 400;     // bit/s
inline constexpr std::int32_t kVbvBufferUnit = 2048;  // bytes (16 kbit)

using SequenceHeaderBytes = std::array<std::uint8_t, kSequenceHeaderBytes>;

struct SequenceHeader {
    std::int64_t horizontalSize = 0;  // 12 bits
    std::int64_t verticalSize = 0;    // 12 bits
    int aspectRatioCode = 0;          // pel_aspect_ratio, 4 bits
    int frameRateCode = 0;            // picture_rate, 4 bits
    std::int64_t bitRateUnits = 0;    // 18 bits
    std::int64_t vbvUnits = 0;        // 10 bits
    // The low three bits of b8 (constrained_parameters_flag, load_intra_quantiser_matrix and the
    // bit behind it), which the program never changes.
    std::uint8_t trailingBits = 0;

    std::int64_t BitRate() const { return bitRateUnits * kBitRateUnit; }
    std::int64_t VbvBufferSize() const { return vbvUnits * kVbvBufferUnit; }
};

// The picture_rate code alone, from b4 (the fourth byte behind the start code).
inline int FrameRateCodeOfByte4(std::uint8_t b4) { return b4 & 0x0F; }

// The fields of the eight bytes behind the start code.
SequenceHeader ReadSequenceHeader(const SequenceHeaderBytes& b);

// The eight bytes of `header`, the marker bit set; nothing when a field does not fit its bits.
std::optional<SequenceHeaderBytes> WriteSequenceHeader(const SequenceHeader& header);

}  // namespace tolvane::syntax
