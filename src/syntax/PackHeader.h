// The pack header of a program stream.
//
// MPEG-1, 12 bytes: 00 00 01 BA, then '0010', the 33-bit system clock reference in pieces of 3, 15
// and 15 bits each followed by a marker bit, a marker bit, the 22-bit mux_rate (units of 50 bytes
// per second) and a marker bit.
// MPEG-2, 14 bytes and up to 7 stuffing bytes: 00 00 01 BA, then '01', the clock reference (33
// bits and a 9-bit extension) with marker bits, the 22-bit program_mux_rate, two marker bits, five
// reserved bits and the 3-bit stuffing length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane::syntax {

inline constexpr std::size_t kMpeg1PackHeaderBytes = 12;
inline constexpr std::size_t kMpeg2PackHeaderBytes = 14;
// Where the three mux-rate bytes of an MPEG-1 pack header start (behind the clock reference).
inline constexpr std::size_t kMpeg1MuxRateOffset = 9;

// The first six bytes of a file that is taken as an MPEG-1 program stream: a pack start code and
// the first two bytes of an MPEG-1 pack header whose clock reference starts at 0.
inline constexpr std::string_view kMpeg1FileStart{"\x00\x00\x01\xBA\x21\x00", 6};

// True when the first byte behind the pack start code marks an MPEG-2 pack header.
inline bool IsMpeg2PackHeader(std::uint8_t fifthByte) { return (fifthByte & 0xC0) == 0x40; }

// The 22-bit mux_rate of an MPEG-1 pack header from its three bytes at kMpeg1MuxRateOffset.
inline std::int32_t Mpeg1MuxRate(std::uint8_t m1, std::uint8_t m2, std::uint8_t m3) {
    return (m1 & 0x7F) * 32768 + m2 * 128 + (m3 >> 1);
}

struct PackHeader {
    bool mpeg2 = false;
    std::uint64_t systemClockReference = 0;  // 33 bits, 90 kHz
    std::uint32_t clockExtension = 0;        // MPEG-2 only, 9 bits
    std::int32_t muxRate = 0;                // 22 bits, units of 50 bytes per second
    std::size_t length = 0;                  // bytes from the start code to the first byte behind
};

// The pack header at `p` (its start code included), `available` bytes of which can be read;
// nothing when they are too few or do not start with a pack start code.
std::optional<PackHeader> ReadPackHeader(const std::uint8_t* p, std::size_t available);

}  // namespace tolvane::syntax
