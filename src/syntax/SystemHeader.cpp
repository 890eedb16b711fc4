/*
 * Parses a system header from its start code on. It checks the start code, takes the total length
 * from header_length, decodes the fixed fields, then collects 3-byte stream entries that lie
 * wholly within that length.
 */
#include "syntax/SystemHeader.h"

#include "syntax/StartCodes.h"

namespace tolvane::syntax {

std::optional<SystemHeader> ReadSystemHeader(const std::uint8_t* p, std::size_t available) {
    if (available < kSystemHeaderFirstStreamOffset || !IsStartCodePrefix(p) ||
        p[3] != kSystemHeaderCode)
        return std::nullopt;
    // header_length counts only the bytes behind itself, so the six bytes of start code and length
    // field are added. A total below 12 leaves no room for the fixed fields and is refused.
    const std::size_t length = 6 + (std::size_t{p[4]} << 8 | p[5]);
    if (length > available || length < kSystemHeaderFirstStreamOffset) return std::nullopt;
    SystemHeader h;
    h.length = length;
    h.rateBound = static_cast<std::int32_t>(((p[6] & 0x7Fu) << 15) | (p[7] << 7) | (p[8] >> 1));
    h.audioBound = p[9] >> 2;
    h.fixed = (p[9] & 0x02) != 0;
    h.constrainedParameters = (p[9] & 0x01) != 0;
    h.audioLock = (p[10] & 0x80) != 0;
    h.videoLock = (p[10] & 0x40) != 0;
    h.videoBound = p[10] & 0x1F;
    // Entries follow while their first byte has the top bit set (a stream_id).
    for (std::size_t i = kSystemHeaderFirstStreamOffset; i + 3 <= length && (p[i] & 0x80); i += 3) {
        SystemHeaderStream s;
        s.streamId = p[i];
        s.boundScale = (p[i + 1] & 0x20) != 0;
        s.sizeBound = static_cast<std::uint16_t>(((p[i + 1] & 0x1Fu) << 8) | p[i + 2]);
        h.streams.push_back(s);
    }
    return h;
}

}  // namespace tolvane::syntax
