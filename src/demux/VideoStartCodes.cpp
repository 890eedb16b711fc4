#include "demux/VideoStartCodes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvane {
namespace {

// The smallest k >= from (from >= 2) at which b[k - 2], b[k - 1], b[k] are 00 00 01, or n. With
// SSE2, sixteen places are tested at once: most of a video payload holds no start code, and a
// search for its 01 bytes alone stops at every one of them.
std::size_t FindPrefixEnd(const std::uint8_t* b, std::size_t n, std::size_t from) {
    std::size_t k = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    for (; k + 16 <= n; k += 16) {
        const __m128i z2 =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k - 2)), zero);
        const __m128i z1 =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k - 1)), zero);
        const __m128i o =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)), one);
        const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(z2, z1), o));
        if (mask != 0)
            return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; k < n; ++k)
        if (b[k] == 0x01 && b[k - 1] == 0 && b[k - 2] == 0) return k;
    return n;
}

}  // namespace

std::int64_t VideoStartCodeFinder::PositionBefore(std::size_t k, std::size_t back) const {
    if (k >= back) return position_ + static_cast<std::int64_t>(k - back);
    return back - k == 1 ? prevPos1_ : prevPos2_;
}

bool VideoStartCodeFinder::TellReady() {
    std::size_t told = 0;
    bool goOn = true;
    while (told < pending_.size() && pending_[told].have >= pending_[told].need) {
        Pending& p = pending_[told];
        p.code.together = p.last == p.code.position + 3 + p.code.fieldCount;
        goOn = listener_.StartCode(p.code);
        ++told;
        if (!goOn) break;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(told));
    return goOn;
}

bool VideoStartCodeFinder::Found(std::uint8_t code, std::int64_t position,
                                 std::int64_t codePosition, std::int64_t payloadOffset,
                                 std::span<const std::uint8_t> behind,
                                 std::int64_t behindPosition) {
    const int want = fieldBytes_[code];
    if (want < 0) return true;
    Pending p;
    p.code.code = code;
    p.code.position = position;
    p.code.payloadOffset = payloadOffset;
    p.need = std::min<std::size_t>(static_cast<std::size_t>(want), p.code.fields.size());
    p.have = std::min(p.need, behind.size());
    std::copy_n(behind.begin(), p.have, p.code.fields.begin());
    p.code.fieldCount = static_cast<std::uint8_t>(p.have);
    p.last = codePosition;
    if (p.have > 0) {
        p.code.fieldsPosition = behindPosition;
        p.last = behindPosition + static_cast<std::int64_t>(p.have) - 1;
    }
    pending_.push_back(p);
    return TellReady();
}

bool VideoStartCodeFinder::Feed(std::span<const std::uint8_t> bytes, std::int64_t position) {
    const std::uint8_t* b = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0) return true;
    position_ = position;
    // Field bytes owed to start codes of earlier pieces.
    for (Pending& p : pending_) {
        const std::size_t take = std::min(p.need - p.have, n);
        if (take == 0) continue;
        std::copy_n(b, take, p.code.fields.begin() + static_cast<std::ptrdiff_t>(p.have));
        if (p.have == 0) p.code.fieldsPosition = position;
        // Positions rise through the payload: the bytes held are consecutive in the file when
        // the last one stands where the count says.
        p.have += take;
        p.code.fieldCount = static_cast<std::uint8_t>(p.have);
        p.last = position + static_cast<std::int64_t>(take) - 1;
    }
    bool goOn = TellReady();
    if (goOn && codeNext_) {
        codeNext_ = false;
        // The code byte is this piece's first byte; its prefix lies in the pieces before.
        goOn =
            Found(b[0], codeNextPosition_, position, offset_ - 3, bytes.subspan(1), position + 1);
    }
    std::size_t i = 0;
    while (goOn && i < n) {
        // The 01 of a prefix: in the first two bytes its zeros may lie in the pieces before.
        std::size_t k = i;
        if (i < 2) {
            if (b[k] != 0x01) {
                ++i;
                continue;
            }
        } else {
            k = FindPrefixEnd(b, n, i);
            if (k == n) break;
        }
        i = k + 1;
        const int before1 = k >= 1 ? b[k - 1] : prev1_;
        const int before2 = k >= 2 ? b[k - 2] : (k == 1 ? prev1_ : prev2_);
        if (before1 != 0 || before2 != 0) continue;
        const std::int64_t first = PositionBefore(k, 2);
        if (k + 1 == n) {
            codeNext_ = true;
            codeNextPosition_ = first;
            break;
        }
        const std::int64_t codePosition = position + static_cast<std::int64_t>(k) + 1;
        goOn = Found(b[k + 1], first, codePosition, offset_ + static_cast<std::int64_t>(k) - 2,
                     bytes.subspan(k + 2), codePosition + 1);
        i = k + 2;
    }
    if (n >= 2) {
        prev2_ = b[n - 2];
        prevPos2_ = position + static_cast<std::int64_t>(n) - 2;
    } else {
        prev2_ = prev1_;
        prevPos2_ = prevPos1_;
    }
    prev1_ = b[n - 1];
    prevPos1_ = position + static_cast<std::int64_t>(n) - 1;
    offset_ += static_cast<std::int64_t>(n);
    return goOn;
}

bool VideoStartCodeFinder::Finish() {
    for (Pending& p : pending_) p.have = p.need;
    codeNext_ = false;
    return TellReady();
}

}  // namespace tolvane
