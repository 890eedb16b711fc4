/*
 * Parses an MPEG-1 or MPEG-2 pack header at `p` into its 33-bit system clock reference, mux rate
 * and byte length, where `available` must not exceed the bytes readable at `p`.
 */
#include "syntax/PackHeader.h"

#include "syntax/StartCodes.h"

namespace tolvane::syntax {

std::optional<PackHeader> ReadPackHeader(const std::uint8_t* p, std::size_t available) {
    // The MPEG-1 size is checked first, so p[4] can be read to tell the forms apart; an MPEG-2
    // header then needs the longer check.
    if (available < kMpeg1PackHeaderBytes || !IsStartCodePrefix(p) || p[3] != kPackCode)
        return std::nullopt;
    PackHeader h;
    if (IsMpeg2PackHeader(p[4])) {
        if (available < kMpeg2PackHeaderBytes) return std::nullopt;
        h.mpeg2 = true;
        // Marker bits are masked out between the parts: bits 32..28 come from p[4], 27..20 from
        // p[5], 19..13 from p[6], 12..5 from p[7] and 4..0 from p[8].
        h.systemClockReference = (std::uint64_t{p[4] & 0x38u} << 27) |
                                 (std::uint64_t{p[4] & 0x03u} << 28) | (std::uint64_t{p[5]} << 20) |
                                 (std::uint64_t{p[6] & 0xF8u} << 12) |
                                 (std::uint64_t{p[6] & 0x03u} << 13) | (std::uint64_t{p[7]} << 5) |
                                 (std::uint64_t{p[8]} >> 3);
        h.clockExtension = ((p[8] & 0x03u) << 7) | (p[9] >> 1);
        h.muxRate = static_cast<std::int32_t>((p[10] << 14) | (p[11] << 6) | (p[12] >> 2));
        // The low three bits of p[13] count stuffing bytes, so the length grows by 0 to 7.
        h.length = kMpeg2PackHeaderBytes + (p[13] & 0x07u);
        return h;
    }
    // The MPEG-1 form spreads its bits 32..30, 29..22, 21..15, 14..7 and 6..0 over p[4] to p[8],
    // marker bits masked out.
    h.systemClockReference = (std::uint64_t{p[4] & 0x0Eu} << 29) | (std::uint64_t{p[5]} << 22) |
                             (std::uint64_t{p[6] & 0xFEu} << 14) | (std::uint64_t{p[7]} << 7) |
                             (std::uint64_t{p[8]} >> 1);
    h.muxRate = Mpeg1MuxRate(p[kMpeg1MuxRateOffset], p[kMpeg1MuxRateOffset + 1],
                             p[kMpeg1MuxRateOffset + 2]);
    h.length = kMpeg1PackHeaderBytes;
    return h;
}

}  // namespace tolvane::syntax
