#include "syntax/PacketHeader.h"

namespace tolvane::syntax {

std::uint64_t ReadTimeStamp(const std::uint8_t* p) {
    return (std::uint64_t{p[0] & 0x0Eu} << 29) | (std::uint64_t{p[1]} << 22) |
           (std::uint64_t{p[2] & 0xFEu} << 14) | (std::uint64_t{p[3]} << 7) |
           (std::uint64_t{p[4]} >> 1);
}

namespace {

// Where the parts of a packet header stand: its length and the offsets of its time stamps (kNone:
// none, or not all of its bytes at hand).
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
struct Shape {
    std::size_t length = 0;
    bool mpeg2 = false;
    std::size_t presentationAt = kNone;
    std::size_t decodingAt = kNone;
};

inline std::optional<Shape> ShapeOf(const std::uint8_t* p, std::size_t available) {
    if (available == 0) return std::nullopt;
    Shape h;
    if ((p[0] & 0xC0) == 0x80) {
        if (available < 3) return std::nullopt;
        h.mpeg2 = true;
        h.length = std::size_t{3} + p[2];
        const int flags = p[1] >> 6;  // '10': PTS only, '11': PTS and DTS
        if (flags >= 2 && available >= 8) h.presentationAt = 3;
        if (flags == 3 && available >= 13) h.decodingAt = 8;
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
        if (i + 5 <= available) h.presentationAt = i;
        return h;
    }
    if ((p[i] & 0xF0) == 0x30) {
        h.length = i + 10;
        if (i + 10 <= available) {
            h.presentationAt = i;
            h.decodingAt = i + 5;
        }
        return h;
    }
    if (p[i] == 0x0F) {
        h.length = i + 1;
        return h;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PacketHeader> ReadPacketHeader(const std::uint8_t* p, std::size_t available) {
    const auto shape = ShapeOf(p, available);
    if (!shape) return std::nullopt;
    PacketHeader h;
    h.length = shape->length;
    h.mpeg2 = shape->mpeg2;
    if (shape->presentationAt != kNone)
        h.presentationTime = ReadTimeStamp(p + shape->presentationAt);
    if (shape->decodingAt != kNone) h.decodingTime = ReadTimeStamp(p + shape->decodingAt);
    return h;
}

// The length alone, without reading the time stamps: the walk over a whole stream asks it of
// every packet.
std::optional<std::size_t> PacketHeaderLength(const std::uint8_t* p, std::size_t available) {
    const auto shape = ShapeOf(p, available);
    if (!shape) return std::nullopt;
    return shape->length;
}

}  // namespace tolvane::syntax
