#include "demux/ProgramStreamReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "syntax/PackHeader.h"
#include "syntax/PacketHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

constexpr std::size_t kPacketLengthEnd = syntax::kPacketHeaderOffset;  // start code + length
// Enough bytes for any MPEG-1 packet header's length (16 stuffing bytes, buffer size, two time
// stamps) and for the length byte of an MPEG-2 one.
constexpr std::size_t kPacketHeaderLook = 32;
// An MPEG-2 pack header with its largest stuffing.
constexpr std::size_t kPackHeaderLook = syntax::kMpeg2PackHeaderBytes + 7;
// How far behind a position its pack start is looked for: a pack holds a few packets of at most
// 65,541 bytes each.
constexpr std::int64_t kPackSearchDistance = 1 << 20;

bool IsSystemStartCode(std::span<const std::uint8_t> v) {
    return v.size() >= 4 && syntax::IsStartCodePrefix(v.data()) && v[3] >= syntax::kFirstSystemCode;
}

// What stands at `pos` of a program stream: the length of the pack header, system header or
// packet there (0 for the program end code's 4 bytes), or nothing when no such start code does.
struct Element {
    std::uint8_t code = 0;
    std::int64_t length = 0;
    std::span<const std::uint8_t> view;  // the bytes at hand from `pos` on
};
std::optional<Element> ElementAt(ByteSource& source, std::int64_t pos) {
    const auto v = source.View(pos, kPackHeaderLook);
    if (!IsSystemStartCode(v)) return std::nullopt;
    const std::uint8_t code = v[3];
    if (code == syntax::kProgramEndCode) return Element{code, 4, v};
    if (code == syntax::kPackCode) {
        const auto pack = syntax::ReadPackHeader(v.data(), v.size());
        if (!pack) return std::nullopt;
        return Element{code, static_cast<std::int64_t>(pack->length), v};
    }
    if (v.size() < kPacketLengthEnd) return std::nullopt;
    return Element{code,
                   static_cast<std::int64_t>(kPacketLengthEnd + syntax::PacketLength(v.data())), v};
}

// The next position from `pos` + 1 on where a pack, system header or packet start code stands,
// or 0 at the end of the source.
std::int64_t NextSystemStartCode(ByteSource& source, std::int64_t pos) {
    for (std::int64_t at = pos + 1;;) {
        const auto v = source.View(at, 4);
        if (v.size() < 4) return 0;
        const std::size_t n = v.size();
        std::size_t k = 2;
        for (;;) {
            const void* hit = k < n ? std::memchr(v.data() + k, 0x01, n - k) : nullptr;
            if (!hit) break;
            k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - v.data());
            if (k + 1 < n && v[k - 1] == 0 && v[k - 2] == 0 && v[k + 1] >= syntax::kFirstSystemCode)
                return at + static_cast<std::int64_t>(k) - 2;
            if (k + 1 >= n) break;
            ++k;
        }
        // Keep the last three bytes: a start code may begin there.
        at += static_cast<std::int64_t>(n >= 3 ? n - 3 : n);
        if (n <= 3) return 0;
    }
}

class Walk {
  public:
    Walk(ByteSource& source, PayloadSink& sink, const WantedStreams& wanted)
        : source_(source), sink_(sink), wanted_(wanted) {}

    // Walks from `pos` to the end of the source, or until a header starts at `meet`: true then.
    bool Run(std::int64_t pos, std::int64_t meet = 0) {
        for (;;) {
            if (pos == meet) return true;
            const auto element = ElementAt(source_, pos);
            if (!element) {
                pos = NextSystemStartCode(source_, pos);
                if (pos == 0) return false;
                continue;
            }
            if (element->code == syntax::kPackCode) packStart_ = pos;
            const bool want = (element->code == kVideoStream && wanted_.video) ||
                              (element->code == kAudioStream && wanted_.audio);
            if (want && !Payload(element->code, pos, element->length, element->view)) return false;
            pos += element->length;
        }
    }

  private:
    // Hands on the payload of the packet at `pos`, `length` bytes in all, whose first bytes are
    // `first` (the whole packet, mostly: then nothing is asked of the source again); false when
    // the sink stopped or the source ended.
    bool Payload(std::uint8_t stream, std::int64_t pos, std::int64_t length,
                 std::span<const std::uint8_t> first) {
        const std::int64_t headerAt = pos + static_cast<std::int64_t>(kPacketLengthEnd);
        const std::int64_t packetLength = length - static_cast<std::int64_t>(kPacketLengthEnd);
        if (static_cast<std::int64_t>(first.size()) >= length) {
            const auto packet =
                first.subspan(kPacketLengthEnd, static_cast<std::size_t>(packetLength));
            const auto header = syntax::PacketHeaderLength(packet.data(), packet.size());
            if (!header || *header > packet.size()) return true;
            if (*header == packet.size()) return true;
            return sink_.Payload({stream, packet.subspan(*header),
                                  headerAt + static_cast<std::int64_t>(*header), packStart_});
        }
        const auto v = source_.View(headerAt, kPacketHeaderLook);
        const std::size_t have =
            std::min<std::size_t>(v.size(), static_cast<std::size_t>(packetLength));
        const auto header = syntax::PacketHeaderLength(v.data(), have);
        if (!header || static_cast<std::int64_t>(*header) > packetLength) return true;
        std::int64_t at = headerAt + static_cast<std::int64_t>(*header);
        std::int64_t left = packetLength - static_cast<std::int64_t>(*header);
        while (left > 0) {
            const auto bytes = source_.View(at, 1);
            if (bytes.empty()) return false;
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(left, static_cast<std::int64_t>(bytes.size())));
            if (!sink_.Payload({stream, bytes.first(n), at, packStart_})) return false;
            at += static_cast<std::int64_t>(n);
            left -= static_cast<std::int64_t>(n);
        }
        return true;
    }

    ByteSource& source_;
    PayloadSink& sink_;
    WantedStreams wanted_;
    std::int64_t packStart_ = 0;
};

}  // namespace

StreamLayout LayoutOf(ByteSource& source) {
    const auto v = source.View(1, 4);
    if (v.empty()) return StreamLayout::Empty;
    if (v.size() >= 4 && syntax::IsStartCodePrefix(v.data()) && v[3] == syntax::kPackCode)
        return StreamLayout::Program;
    return StreamLayout::Elementary;
}

bool ReadStreamsUpTo(ByteSource& source, PayloadSink& sink, const WantedStreams& wanted,
                     std::int64_t meet) {
    if (LayoutOf(source) != StreamLayout::Program) return false;
    return Walk(source, sink, wanted).Run(1, meet);
}

std::int64_t NextPackStart(ByteSource& source, std::int64_t from) {
    // A pack start code inside some payload is passed over: its headers do not lead on.
    constexpr int kHeadersFollowed = 4;
    for (std::int64_t at = NextSystemStartCode(source, std::max<std::int64_t>(from, 1) - 1);
         at != 0; at = NextSystemStartCode(source, at)) {
        const auto element = ElementAt(source, at);
        if (!element || element->code != syntax::kPackCode) continue;
        std::int64_t next = at;
        bool chain = true;
        for (int k = 0; k < kHeadersFollowed && chain; ++k) {
            const auto e = ElementAt(source, next);
            if (!e) {
                chain = source.View(next, 1).empty();
                break;
            }
            if (e->length <= 0) break;
            next += e->length;
        }
        if (chain) return at;
    }
    return 0;
}

std::int64_t PackHolding(ByteSource& source, std::int64_t pos) {
    const std::int64_t limit = std::max<std::int64_t>(1, pos - kPackSearchDistance);
    // Candidates from `pos` backwards, read in blocks of a few hundred bytes.
    constexpr std::int64_t kBlock = 256;
    std::int64_t blockEnd = pos;  // candidates start at or before it
    while (blockEnd >= limit) {
        const std::int64_t blockStart = std::max(limit, blockEnd - kBlock + 1);
        const auto v = source.View(blockStart, static_cast<std::size_t>(blockEnd - blockStart + 4));
        for (std::int64_t c = std::min<std::int64_t>(
                 blockEnd, blockStart + static_cast<std::int64_t>(v.size()) - 4);
             c >= blockStart; --c) {
            const auto* p = v.data() + (c - blockStart);
            if (!syntax::IsStartCodePrefix(p) || p[3] != syntax::kPackCode) continue;
            // A real pack start: its headers lead from it up to `pos` and across it.
            std::int64_t at = c;
            bool chain = true;
            while (at <= pos) {
                const auto element = ElementAt(source, at);
                if (!element || element->length <= 0) {
                    chain = false;
                    break;
                }
                at += element->length;
            }
            if (chain) return c;
        }
        if (blockStart == limit) break;
        blockEnd = blockStart - 1;
    }
    return 0;
}

StreamLayout ReadStreams(ByteSource& source, PayloadSink& sink, const WantedStreams& wanted,
                         std::int64_t from) {
    const StreamLayout layout = LayoutOf(source);
    from = std::max<std::int64_t>(from, 1);
    if (layout == StreamLayout::Elementary) {
        if (!wanted.video) return layout;
        for (std::int64_t at = from;;) {
            const auto bytes = source.View(at, 1);
            if (bytes.empty() || !sink.Payload({kVideoStream, bytes, at, 0})) break;
            at += static_cast<std::int64_t>(bytes.size());
        }
        return layout;
    }
    if (layout == StreamLayout::Program) {
        std::int64_t start = from;
        if (from > 1) {
            if (const std::int64_t pack = PackHolding(source, from); pack != 0) start = pack;
        }
        Walk(source, sink, wanted).Run(start);
    }
    return layout;
}

}  // namespace tolvane
