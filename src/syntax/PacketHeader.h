// A program stream packet: 00 00 01, the stream_id, the 16-bit packet_length (the bytes behind
// it), then the packet header and the payload.
//
// MPEG-1 packet header: up to 16 stuffing bytes FF, an optional buffer-size field (two bytes, '01'
// in the top bits, the scale bit and 13 bits of size), then either a presentation time stamp
// ('0010', 5 bytes), both time stamps ('0011', 10 bytes) or the single byte 0F.
// MPEG-2 packet header (top bits '10'): two flag bytes and the header data length, then that many
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane::syntax {

// Offsets from the first byte of the packet start code.
inline constexpr std::size_t kPacketStreamIdOffset = 3;
inline constexpr std::size_t kPacketLengthOffset = 4;  // high byte of packet_length
inline constexpr std::size_t kPacketHeaderOffset = 6;  // first byte behind packet_length

// The packet_length of the packet whose start code is at `p` (6 bytes are read).
inline std::size_t PacketLength(const std::uint8_t* p) {
    return std::size_t{p[kPacketLengthOffset]} << 8 | p[kPacketLengthOffset + 1];
}

// `p` points at the first byte after the two packet-length bytes, `available` bytes of which can
// be read. The result is the number of header bytes before the first payload byte, or nothing
// when the bytes are not a packet header.
std::optional<std::size_t> PacketHeaderLength(const std::uint8_t* p, std::size_t available);

struct PacketHeader {
    std::size_t length = 0;  // header bytes before the payload
    bool mpeg2 = false;
    std::optional<std::uint64_t> presentationTime;  // 33 bits, 90 kHz
    std::optional<std::uint64_t> decodingTime;
};

// The packet header at `p` (as for PacketHeaderLength) with its time stamps.
std::optional<PacketHeader> ReadPacketHeader(const std::uint8_t* p, std::size_t available);

// A 33-bit time stamp from the five bytes at `p` ('xxxx', 3 bits, marker, 15 bits, marker, 15
// bits, marker).
std::uint64_t ReadTimeStamp(const std::uint8_t* p);

}  // namespace tolvane::syntax
