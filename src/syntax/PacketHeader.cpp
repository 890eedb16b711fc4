#include "syntax/PacketHeader.h"

namespace tolvane::syntax {

std::uint64_t ReadTimeStamp(const std::uint8_t* p) {
    return (std::uint64_t{p[0] & 0x0Eu} << 29) | (std::uint64_t{p[1]} << 22) |
           (std::uint64_t{p[2] & 0xFEu} << 14) | (std::uint64_t{p[3]} << 7) |
           (std::uint64_t{p[4]} >> 1);
}

std::optional<PacketHeader> ReadPacketHeader(const std::uint8_t* p, std::size_t available) {
    if (available == 0) return std::nullopt;
    PacketHeader h;
    if ((p[0] & 0xC0) == 0x80) {
        if (available < 3) return std::nullopt;
        h.mpeg2 = true;
        h.length = std::size_t{3} + p[2];
        const int flags = p[1] >> 6;  // '10': PTS only, '11': PTS and DTS
        if (flags >= 2 && available >= 8) h.presentationTime = ReadTimeStamp(p + 3);
        if (flags == 3 && available >= 13) h.decodingTime = ReadTimeStamp(p + 8);
        return h;
    }
    std::size_t i = 0;
    while (i < available && p[i] == 0xFF && i < 16) ++i;
    if (i >= available) return std::nullopt;
    if ((p[i] & 0xC0) == 0x40) {
        i += 2;
        if (i >= available) return std::nullopt;
    }
    if ((p[i] & 0xF0) == 0x20) {
        h.length = i + 5;
        if (i + 5 <= available) h.presentationTime = ReadTimeStamp(p + i);
        return h;
    }
    if ((p[i] & 0xF0) == 0x30) {
        h.length = i + 10;
        if (i + 10 <= available) {
            h.presentationTime = ReadTimeStamp(p + i);
            h.decodingTime = ReadTimeStamp(p + i + 5);
        }
        return h;
    }
    if (p[i] == 0x0F) {
        h.length = i + 1;
        return h;
    }
    return std::nullopt;
}

std::optional<std::size_t> PacketHeaderLength(const std::uint8_t* p, std::size_t available) {
    const auto header = ReadPacketHeader(p, available);
    if (!header) return std::nullopt;
    return header->length;
}

}  // namespace tolvane::syntax
