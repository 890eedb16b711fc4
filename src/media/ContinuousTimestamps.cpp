#include "media/ContinuousTimestamps.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolvane {
namespace {

constexpr std::uint64_t kTimestampRange = std::uint64_t{1} << 33;
// A clock that runs on by more than this between two packs has been cut: a joint as well.
constexpr std::uint64_t kLargestClockStep = 90000;
constexpr std::size_t kBlock = 1 << 20;

// The file read in blocks; At() holds `n` bytes from `pos` (nothing past the end of the file).
class BlockReader {
  public:
    explicit BlockReader(int fd) : fd_(fd) {}
    const unsigned char* At(std::int64_t pos, std::size_t n) {
        if (pos < start_ ||
            pos + static_cast<std::int64_t>(n) > start_ + static_cast<std::int64_t>(size_)) {
            if (!Fill(pos)) return nullptr;
            if (static_cast<std::int64_t>(n) > static_cast<std::int64_t>(size_)) return nullptr;
        }
        return buffer_.data() + (pos - start_);
    }
    bool failed = false;

  private:
    bool Fill(std::int64_t pos) {
        buffer_.resize(kBlock);
        std::size_t got = 0;
        while (got < kBlock) {
            const ssize_t r = ::pread(fd_, buffer_.data() + got, kBlock - got,
                                      static_cast<off_t>(pos + static_cast<std::int64_t>(got)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                failed = true;
                return false;
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        start_ = pos;
        size_ = got;
        return got > 0;
    }
    int fd_;
    std::vector<unsigned char> buffer_;
    std::int64_t start_ = 0;
    std::size_t size_ = 0;
};

// The 33 bits of a five-byte time stamp: 3 + 15 + 15 bits, each group followed by a marker bit.
std::uint64_t DecodeTimestamp(const unsigned char* b) {
    const auto byte = [b](int i) { return static_cast<std::uint64_t>(b[i]); };
    return (((byte(0) >> 1) & 7) << 30) | (byte(1) << 22) | ((byte(2) >> 1) << 15) |
           (byte(3) << 7) | (byte(4) >> 1);
}

void EncodeTimestamp(std::uint8_t prefix, std::uint64_t v, unsigned char* out) {
    out[0] = static_cast<unsigned char>((prefix & 0xF0) | (((v >> 30) & 7) << 1) | 1);
    out[1] = static_cast<unsigned char>((v >> 22) & 0xFF);
    out[2] = static_cast<unsigned char>((((v >> 15) & 0x7F) << 1) | 1);
    out[3] = static_cast<unsigned char>((v >> 7) & 0xFF);
    out[4] = static_cast<unsigned char>(((v & 0x7F) << 1) | 1);
}

// What the walk learns of one part.
struct PartFacts {
    std::optional<std::uint64_t> firstPicture;  // the smallest PTS of the first video stream
    std::int64_t pictures = 0;
};

// Picture start codes (00 00 01 00) in one payload of the video stream. `zeros` (the zero bytes
// that ended the payloads before) and `prefix` (they ended with 00 00 01) carry a start code that
// is split between payloads from one call to the next.
std::int64_t CountPictureStarts(const unsigned char* d, std::size_t n, int& zeros, bool& prefix) {
    std::int64_t found = 0;
    // The first bytes one by one: they may finish a start code begun before, or one whose 01
    // lies at 0 or 1 after zeros carried over.
    const std::size_t head = std::min<std::size_t>(n, 3);
    for (std::size_t k = 0; k < head; ++k) {
        if (prefix && d[k] == 0x00) ++found;
        prefix = k < 2 && zeros >= 2 && d[k] == 0x01;
        zeros = d[k] == 0 ? zeros + 1 : 0;
    }
    if (n < 3) return found;
    // The rest by its 01 bytes (at 2 or later, its two zeros in this payload), counted when a 00
    // follows within this payload; one at the very end carries over.
    const unsigned char* at = d + 2;
    const unsigned char* const last = d + n;
    while ((at = static_cast<const unsigned char*>(
                std::memchr(at, 0x01, static_cast<std::size_t>(last - at))))) {
        if (at[-1] == 0 && at[-2] == 0 && at + 1 < last && at[1] == 0x00) ++found;
        ++at;
    }
    prefix = d[n - 1] == 0x01 && d[n - 2] == 0 && d[n - 3] == 0;
    zeros = 0;
    for (std::size_t k = n; k > 0 && d[k - 1] == 0 && zeros < 3; --k) ++zeros;
    return found;
}

// The time stamps of the packets and the pictures of the first video stream, part by part.
struct PacketWalk {
    BlockReader& in;
    TimestampJoints& out;
    std::vector<PartFacts>& parts;
    // Picture start codes (00 00 01 00) in the payload of the first video stream, also when one
    // is split between two packets: the zeros that ended the last payload carry over.
    int zeros = 0;
    bool startCodePrefix = false;

    // The packet of stream `code` from `pos` to `end`: its PTS and DTS fields, and its pictures.
    void Packet(unsigned char code, std::int64_t pos, std::int64_t end) {
        std::int64_t q = pos + 6;
        const unsigned char* b = nullptr;
        for (int stuffing = 0; (b = in.At(q, 1)) && *b == 0xFF && stuffing < 16; ++stuffing) ++q;
        if (b && (*b & 0xC0) == 0x40) q += 2;  // buffer scale and size
        const unsigned char* t = in.At(q, 10);
        const std::uint32_t part = static_cast<std::uint32_t>(parts.size() - 1);
        std::int64_t payload = q + 1;
        if (t && ((t[0] & 0xF0) == 0x20 || (t[0] & 0xF0) == 0x30)) {
            const std::uint64_t pts = DecodeTimestamp(t);
            out.fields.push_back({q, pts, static_cast<std::uint8_t>(t[0] & 0xF0), part});
            payload = q + 5;
            if ((t[0] & 0xF0) == 0x30) {
                out.fields.push_back(
                    {q + 5, DecodeTimestamp(t + 5), static_cast<std::uint8_t>(t[5] & 0xF0), part});
                payload = q + 10;
            }
            if (code == 0xE0) {
                auto& first = parts.back().firstPicture;
                first = first ? std::min(*first, pts) : pts;
            }
        }
        const unsigned char* data = code == 0xE0 && end > payload
                                        ? in.At(payload, static_cast<std::size_t>(end - payload))
                                        : nullptr;
        if (data)
            parts.back().pictures += CountPictureStarts(
                data, static_cast<std::size_t>(end - payload), zeros, startCodePrefix);
    }
};

// Each part's first picture one frame period after the previous part's last.
void ShiftParts(const std::vector<PartFacts>& parts, std::int64_t frameTicks,
                TimestampJoints& out) {
    out.shift.assign(parts.size(), 0);
    out.pictures.resize(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out.pictures[k] = parts[k].pictures;
        if (k == 0) continue;
        const PartFacts& before = parts[k - 1];
        if (!before.firstPicture || !parts[k].firstPicture) {
            out.shift[k] = out.shift[k - 1];
            continue;
        }
        out.shift[k] = out.shift[k - 1] + static_cast<std::int64_t>(*before.firstPicture) +
                       before.pictures * frameTicks -
                       static_cast<std::int64_t>(*parts[k].firstPicture);
    }
}

}  // namespace

std::optional<TimestampJoints> FindTimestampJoints(int fd, std::int64_t frameTicks) {
    BlockReader in(fd);
    TimestampJoints out;
    std::vector<PartFacts> parts(1);
    PacketWalk walk{in, out, parts};
    std::optional<std::uint64_t> lastClock;
    bool sawPack = false;
    std::int64_t pos = 0;
    for (;;) {
        const unsigned char* p = in.At(pos, 4);
        if (!p) break;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
            ++pos;  // junk between packs: on to the next start code
            continue;
        }
        const unsigned char code = p[3];
        if (code == 0xBA) {
            const unsigned char* h = in.At(pos, 12);
            if (!h) break;
            if ((h[4] & 0xF0) != 0x20) return std::nullopt;  // not an MPEG-1 pack
            sawPack = true;
            const std::uint64_t clock = DecodeTimestamp(h + 4);
            if (lastClock && (clock < *lastClock || clock - *lastClock > kLargestClockStep))
                parts.emplace_back();
            lastClock = clock;
            out.fields.push_back({pos + 4, clock, static_cast<std::uint8_t>(h[4] & 0xF0),
                                  static_cast<std::uint32_t>(parts.size() - 1)});
            pos += 12;
            continue;
        }
        if (code == 0xB9) {
            pos += 4;
            continue;
        }
        if (code < 0xBB) {
            ++pos;
            continue;
        }
        const unsigned char* h = in.At(pos, 6);
        if (!h) break;
        const std::int64_t length = (h[4] << 8) | h[5];
        const std::int64_t end = pos + 6 + length;
        // Packets with time stamps: the audio and video streams and private stream 1.
        if (code == 0xBD || (code >= 0xC0 && code <= 0xEF)) walk.Packet(code, pos, end);
        pos = end;
    }
    if (in.failed || !sawPack) return std::nullopt;

    ShiftParts(parts, frameTicks, out);
    return out;
}

void ShiftTimestamps(const TimestampJoints& joints, std::int64_t position, unsigned char* bytes,
                     std::size_t size) {
    const std::int64_t end = position + static_cast<std::int64_t>(size);
    auto it =
        std::lower_bound(joints.fields.begin(), joints.fields.end(), position - 4,
                         [](const TimestampField& f, std::int64_t at) { return f.offset < at; });
    for (; it != joints.fields.end() && it->offset < end; ++it) {
        const std::int64_t shift = joints.shift[it->part];
        if (shift == 0) continue;
        const auto range = static_cast<std::int64_t>(kTimestampRange);
        const std::int64_t moved =
            ((static_cast<std::int64_t>(it->value) + shift) % range + range) % range;
        unsigned char field[5];
        EncodeTimestamp(it->prefix, static_cast<std::uint64_t>(moved), field);
        for (int i = 0; i < 5; ++i) {
            const std::int64_t at = it->offset + i;
            if (at >= position && at < end) bytes[at - position] = field[i];
        }
    }
}

}  // namespace tolvane
