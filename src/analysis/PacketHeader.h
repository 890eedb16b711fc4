// The header of one program stream packet behind its length field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane {

// `p` points at the first byte after the two packet-length bytes, `available` bytes of which can
// be read. The result is the number of header bytes before the first payload byte, or nothing
// when the bytes are not a packet header.
//
// MPEG-1: up to 16 stuffing bytes FF, then an optional buffer-size field (two bytes, '01' in the
// top bits), then either a presentation time stamp ('0010', 5 bytes), both time stamps ('0011',
// 10 bytes) or the single byte 0F. MPEG-2 (top bits '10'): three bytes and the header data length.
std::optional<std::size_t> PacketHeaderLength(const std::uint8_t* p, std::size_t available);

}  // namespace tolvane
