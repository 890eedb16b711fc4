/*
 * Measures the header bytes in front of a packet's payload. It walks the MPEG-1 stuffing,
 * buffer-size and time-stamp bytes, or, when the top bits are '10', reads the MPEG-2 length byte.
 */
#include "analysis/PacketHeader.h"

namespace tolvane {

std::optional<std::size_t> PacketHeaderLength(const std::uint8_t* p, std::size_t available) {
    if (available == 0) return std::nullopt;
    if ((p[0] & 0xC0) == 0x80) {
        if (available < 3) return std::nullopt;
        return std::size_t{3} + p[2];
    }
    std::size_t i = 0;
    while (i < available && p[i] == 0xFF && i < 16) ++i;
    if (i >= available) return std::nullopt;
    if ((p[i] & 0xC0) == 0x40) {
        i += 2;
        if (i >= available) return std::nullopt;
    }
    // Example: FF FF 21 gives i = 2 and 7 header bytes. Only the byte that picks the form must be
    // present, so the result may exceed `available`.
    if ((p[i] & 0xF0) == 0x20) return i + 5;
    if ((p[i] & 0xF0) == 0x30) return i + 10;
    if (p[i] == 0x0F) return i + 1;
    return std::nullopt;
}

}  // namespace tolvane
