#include "demux/VideoStartCodes.h"

#include <algorithm>
#include <cstring>

#include "syntax/StartCodes.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tolvane {
namespace prefix_search {
namespace {

// Most of a video payload holds no start code, so the search compares 64 bytes at a time: the
// bytes at k - 2, k - 1 and k are loaded as three vectors, and a prefix ends at k where the first
// two are 00 and the third is 01. In coded video 00 00 01 stands only at start codes, so a block
// almost never has one and the loop's one branch is almost always taken the same way. The bytes
// after the last whole block are searched as the last 64 of the piece, their places before `k`
// left out; a piece of fewer than 66 bytes is searched byte by byte.

std::size_t Plain(const std::uint8_t* b, std::size_t n, std::size_t k) {
    for (; k < n; ++k)
        if (b[k] == 0x01 && b[k - 1] == 0 && b[k - 2] == 0) return k;
    return n;
}

#if defined(__SSE2__)
// The processor's own prefetch stops at the end of a page; asking for the bytes half a page ahead
// keeps the loads from waiting for memory at each new page of a mapped file.
inline void Prefetch(const std::uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p + 2048), _MM_HINT_T0);
}

// With kSkipSlices, a prefix whose code byte (the byte behind it, which must be readable) is that
// of a slice (01 to AF) is left out: most start codes of a picture are its slices'.

// The places j (0 to 63) at which a prefix ends in the 64 bytes from b + at (at >= 2).
template <bool kSkipSlices>
std::uint64_t EndsSse2(const std::uint8_t* b, std::size_t at) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    const auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    std::uint64_t ends = 0;
    for (std::size_t q = 0; q < 64; q += 16) {
        const std::uint8_t* p = b + at + q;
        __m128i hit = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(load(p - 2), zero), _mm_cmpeq_epi8(load(p - 1), zero)),
            _mm_cmpeq_epi8(load(p), one));
        if constexpr (kSkipSlices) {
            // code - 1 <= AE (unsigned): a slice.
            const __m128i code = _mm_sub_epi8(load(p + 1), one);
            const __m128i slice = _mm_cmpeq_epi8(_mm_min_epu8(code, _mm_set1_epi8(-0x52)), code);
            hit = _mm_andnot_si128(slice, hit);
        }
        ends |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit))) << q;
    }
    return ends;
}

template <bool kSkipSlices>
std::size_t Sse2(const std::uint8_t* b, std::size_t n, std::size_t k) {
    constexpr std::size_t kReach = kSkipSlices ? 65 : 64;  // the code bytes are read too
    for (; k + kReach <= n; k += 64) {
        Prefetch(b + k);
        if (const std::uint64_t found = EndsSse2<kSkipSlices>(b, k); found != 0)
            return k + static_cast<std::size_t>(__builtin_ctzll(found));
    }
    if (k < n && n >= 66) {
        const std::size_t last = n - 64;  // before k: the loop above ended
        const std::uint64_t found = EndsSse2<false>(b, last) & (~std::uint64_t{0} << (k - last));
        return found != 0 ? last + static_cast<std::size_t>(__builtin_ctzll(found)) : n;
    }
    return Plain(b, n, k);
}

// The places j (0 to 31) at which a prefix ends in the 32 bytes from p (p - 2 still readable).
template <bool kSkipSlices>
__attribute__((target("avx2"))) std::uint64_t EndsAvx2Half(const std::uint8_t* p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i before2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 2));
    const __m256i before1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hit = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(before2, zero), _mm256_cmpeq_epi8(before1, zero)),
        _mm256_cmpeq_epi8(at, one));
    if constexpr (kSkipSlices) {
        const __m256i code =
            _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), one);
        const __m256i slice =
            _mm256_cmpeq_epi8(_mm256_min_epu8(code, _mm256_set1_epi8(-0x52)), code);
        hit = _mm256_andnot_si256(slice, hit);
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

template <bool kSkipSlices>
__attribute__((target("avx2"))) std::uint64_t EndsAvx2(const std::uint8_t* b, std::size_t at) {
    return EndsAvx2Half<kSkipSlices>(b + at) | EndsAvx2Half<kSkipSlices>(b + at + 32) << 32;
}

template <bool kSkipSlices>
__attribute__((target("avx2"))) std::size_t Avx2(const std::uint8_t* b, std::size_t n,
                                                 std::size_t k) {
    constexpr std::size_t kReach = kSkipSlices ? 65 : 64;
    for (; k + kReach <= n; k += 64) {
        Prefetch(b + k);
        if (const std::uint64_t found = EndsAvx2<kSkipSlices>(b, k); found != 0)
            return k + static_cast<std::size_t>(__builtin_ctzll(found));
    }
    if (k < n && n >= 66) {
        const std::size_t last = n - 64;
        const std::uint64_t found = EndsAvx2<false>(b, last) & (~std::uint64_t{0} << (k - last));
        return found != 0 ? last + static_cast<std::size_t>(__builtin_ctzll(found)) : n;
    }
    return Plain(b, n, k);
}
#endif

using Search = std::size_t (*)(const std::uint8_t*, std::size_t, std::size_t);

Search SearchOf(Kind kind, bool skipSlices) {
    switch (kind) {
#if defined(__SSE2__)
        case Kind::Avx2:
            return skipSlices ? Avx2<true> : Avx2<false>;
        case Kind::Sse2:
            return skipSlices ? Sse2<true> : Sse2<false>;
#endif
        default:
            return Plain;
    }
}

}  // namespace

Kind Best() {
#if defined(__SSE2__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? Kind::Avx2 : Kind::Sse2;
#else
    return Kind::Plain;
#endif
}

bool Supported(Kind kind) {
    switch (kind) {
        case Kind::Plain:
            return true;
        case Kind::Sse2:
            return Best() != Kind::Plain;
        case Kind::Avx2:
            return Best() == Kind::Avx2;
    }
    return false;
}

std::size_t FindPrefixEnd(const std::uint8_t* b, std::size_t n, std::size_t from, Kind kind,
                          bool skipSlices) {
    return SearchOf(kind, skipSlices)(b, n, from);
}

}  // namespace prefix_search

namespace {

std::size_t FindPrefixEnd(const std::uint8_t* b, std::size_t n, std::size_t from, bool skipSlices) {
    // The best search this processor runs, chosen once.
    static const auto best = prefix_search::SearchOf(prefix_search::Best(), false);
    static const auto bestSkipping = prefix_search::SearchOf(prefix_search::Best(), true);
    return (skipSlices ? bestSkipping : best)(b, n, from);
}

}  // namespace

bool VideoStartCodeFinder::SlicesPassedOver(const std::array<std::int8_t, 256>& fieldBytes) {
    for (int code = syntax::kFirstSliceCode; code <= syntax::kLastSliceCode; ++code)
        if (fieldBytes[static_cast<std::size_t>(code)] >= 0) return false;
    return true;
}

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
            k = FindPrefixEnd(b, n, i, skipSlices_);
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
