#include "demux/VideoStartCodes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace tolvane {
namespace {

// The smallest k >= from (from >= 2) at which b[k - 2], b[k - 1], b[k] are 00 00 01, or n.
//
// Most of a video payload holds no start code, so the search goes 64 bytes at a time: with SSE2 one
// test tells whether any of them is 01 (in coded data about one block in five has one), and only
// then are the places of the zeros and ones compared as bit masks, a prefix ending at bit j when
// bits j - 2 and j - 1 of the zeros are set (the two bytes before the block stand for bits -2 and
// -1). Each byte is loaded once; the bytes after the last whole block are searched as the last 64
// of the piece, their places before `k` left out.
std::size_t FindPrefixEnd(const std::uint8_t* b, std::size_t n, std::size_t from) {
    std::size_t k = from;
#if defined(__SSE2__)
    // The places j (0 to 63) at which a prefix ends in the 64 bytes from b + at (at >= 2).
    const auto ends = [b](std::size_t at) -> std::uint64_t {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi8(1);
        const auto load = [](const std::uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const auto bits = [](__m128i equal) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal)));
        };
        const __m128i v0 = load(b + at);
        const __m128i v1 = load(b + at + 16);
        const __m128i v2 = load(b + at + 32);
        const __m128i v3 = load(b + at + 48);
        const __m128i o0 = _mm_cmpeq_epi8(v0, one);
        const __m128i o1 = _mm_cmpeq_epi8(v1, one);
        const __m128i o2 = _mm_cmpeq_epi8(v2, one);
        const __m128i o3 = _mm_cmpeq_epi8(v3, one);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(o0, o1), _mm_or_si128(o2, o3))) == 0)
            return 0;
        const std::uint64_t ones = bits(o0) | bits(o1) << 16 | bits(o2) << 32 | bits(o3) << 48;
        const std::uint64_t zeros =
            bits(_mm_cmpeq_epi8(v0, zero)) | bits(_mm_cmpeq_epi8(v1, zero)) << 16 |
            bits(_mm_cmpeq_epi8(v2, zero)) << 32 | bits(_mm_cmpeq_epi8(v3, zero)) << 48;
        const std::uint64_t before1 = b[at - 1] == 0 ? 1 : 0;
        const std::uint64_t before2 = (b[at - 2] == 0 ? 1 : 0) | before1 << 1;
        return ones & (zeros << 1 | before1) & (zeros << 2 | before2);
    };
    for (; k + 64 <= n; k += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(b + k + 2048), _MM_HINT_T0);
        if (const std::uint64_t found = ends(k); found != 0)
            return k + static_cast<std::size_t>(__builtin_ctzll(found));
    }
    if (k < n && n >= 66) {
        const std::size_t last = n - 64;  // before k: the loop above ended
        const std::uint64_t found = ends(last) & (~std::uint64_t{0} << (k - last));
        return found != 0 ? last + static_cast<std::size_t>(__builtin_ctzll(found)) : n;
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
