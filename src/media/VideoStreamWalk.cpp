#include "media/VideoStreamWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/Files.h"
#include "syntax/PackHeader.h"
#include "syntax/PacketHeader.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

// Finds start codes in the bytes of one video elementary stream handed over piece by piece.
class PictureCounter {
public:
    explicit PictureCounter(VideoStreamSummary& summary) : s_(summary) {}

    void Feed(const std::uint8_t* p, std::size_t n) {
        std::size_t i = 0;
        // Bytes still owed from a start code that began in an earlier piece.
        if (codePending_ && n > 0) {
            codePending_ = false;
            OnCode(p[0]);
            i = 1;
        }
        while (i < n && sequenceWanted_ > 0) CollectSequenceByte(p[i++]);
        while (i < n) {
            const void* hit = std::memchr(p + i, 0x01, n - i);
            if (!hit) break;
            const std::size_t k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
            if (ByteBefore(p, k, 1) == 0 && ByteBefore(p, k, 2) == 0) {
                if (k + 1 < n) {
                    OnCode(p[k + 1]);
                    i = k + 2;
                    while (i < n && sequenceWanted_ > 0) CollectSequenceByte(p[i++]);
                    continue;
                }
                codePending_ = true;
            }
            i = k + 1;
        }
        if (n >= 2) {
            prev2_ = p[n - 2];
            prev1_ = p[n - 1];
        } else if (n == 1) {
            prev2_ = prev1_;
            prev1_ = p[0];
        }
    }

    void Finish() { s_.longestGop = std::max(s_.longestGop, gopPictures_); }

private:
    int ByteBefore(const std::uint8_t* p, std::size_t k, std::size_t back) const {
        if (k >= back) return p[k - back];
        return back - k == 1 ? prev1_ : prev2_;
    }

    void OnCode(std::uint8_t code) {
        switch (code) {
            case syntax::kPictureCode:
                ++s_.pictures;
                ++gopPictures_;
                break;
            case syntax::kSequenceHeaderCode:
                if (!s_.hasSequenceHeader) {
                    s_.hasSequenceHeader = true;
                    sequenceWanted_ = 4;
                }
                break;
            case syntax::kGopCode:
                s_.longestGop = std::max(s_.longestGop, gopPictures_);
                gopPictures_ = 0;
                break;
            default:
                break;
        }
    }

    // The fourth byte behind the sequence header start code holds the aspect ratio and the
    // picture_rate code.
    void CollectSequenceByte(std::uint8_t b) {
        if (--sequenceWanted_ == 0) s_.frameRateCode = syntax::FrameRateCodeOfByte4(b);
    }

    VideoStreamSummary& s_;
    int prev1_ = -1, prev2_ = -1;
    bool codePending_ = false;
    int sequenceWanted_ = 0;
    std::int64_t gopPictures_ = 0;
};

// Sequential reading in large blocks with a window that can be asked to hold a few bytes ahead.
class BlockReader {
public:
    BlockReader(int fd, std::size_t blockSize) : fd_(fd), buf_(std::max(blockSize, kMinimumWalkBlockSize)) {}

    bool failed() const { return failed_; }
    const std::uint8_t* data() const { return buf_.data() + pos_; }
    std::size_t available() const { return len_ - pos_; }
    void Advance(std::size_t n) { pos_ += n; }

    // Makes at least `n` bytes available unless the file ends first; false then.
    bool Ensure(std::size_t n) {
        while (available() < n && !eof_) Refill();
        return available() >= n;
    }
    // Skips `n` bytes, which may reach beyond what is buffered (or beyond the end of the file):
    // the next read starts behind them.
    void Skip(std::uint64_t n) {
        if (n <= available()) {
            pos_ += static_cast<std::size_t>(n);
            return;
        }
        n -= available();
        pos_ = len_ = 0;
        offset_ += static_cast<off_t>(n);
    }
    void Refill() {
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
            len_ -= pos_;
            pos_ = 0;
        }
        const std::size_t room = buf_.size() - len_;
        ssize_t got;
        do got = ::pread(fd_, buf_.data() + len_, room, offset_);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            failed_ = got < 0;
            eof_ = true;
            return;
        }
        offset_ += got;
        len_ += static_cast<std::size_t>(got);
    }
    bool AtEnd() {
        if (available() > 0) return false;
        if (!eof_) Refill();
        return available() == 0;
    }

private:
    int fd_;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0, len_ = 0;
    off_t offset_ = 0;
    bool eof_ = false, failed_ = false;
};

void WalkProgramStream(BlockReader& in, PictureCounter& counter, VideoStreamSummary& s) {
    while (in.Ensure(4)) {
        const std::uint8_t* p = in.data();
        if (!syntax::IsStartCodePrefix(p) || p[3] < syntax::kFirstSystemCode) {
            // Not at a pack or packet: skip to the next start code of one.
            const std::size_t n = in.available();
            std::size_t k = 1;
            for (;;) {
                const void* hit = k < n ? std::memchr(p + k, 0x01, n - k) : nullptr;
                if (!hit) {
                    k = n >= 3 ? n - 3 : 0;  // keep the last bytes: a start code may straddle
                    break;
                }
                const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
                if (at >= 2 && p[at - 1] == 0 && p[at - 2] == 0) {
                    if (at + 1 >= n) {
                        k = at - 2;
                        break;
                    }
                    if (p[at + 1] >= syntax::kFirstSystemCode) {
                        k = at - 2;
                        break;
                    }
                }
                k = at + 1;
            }
            if (k == 0) {
                if (!in.Ensure(in.available() + 1)) return;
                in.Advance(1);
            } else {
                in.Advance(k);
            }
            continue;
        }
        const std::uint8_t code = p[3];
        if (code == syntax::kPackCode) {
            s.programStream = true;
            if (!in.Ensure(syntax::kMpeg2PackHeaderBytes)) return;
            in.Skip(syntax::ReadPackHeader(in.data(), in.available())->length);
            continue;
        }
        if (code == syntax::kProgramEndCode) {
            in.Advance(4);
            continue;
        }
        constexpr std::size_t kHead = syntax::kPacketHeaderOffset;  // start code and length
        if (!in.Ensure(kHead)) return;
        p = in.data();
        const std::size_t length = syntax::PacketLength(p);
        if (code != syntax::kFirstVideoStream) {
            in.Skip(kHead + length);
            continue;
        }
        in.Ensure(kHead + std::min<std::size_t>(length, 64));
        p = in.data();
        const std::size_t have = std::min(length, in.available() - kHead);
        const auto header = syntax::PacketHeaderLength(p + kHead, have);
        if (!header || *header > length) {
            in.Skip(kHead + length);
            continue;
        }
        // The header length comes from the stream and may reach beyond the bytes buffered (a
        // long MPEG-2 header at the end of a block, or a file that ends inside the header).
        in.Skip(kHead + *header);
        std::size_t payload = length - *header;
        while (payload > 0) {
            if (!in.Ensure(1)) return;
            const std::size_t n = std::min(payload, in.available());
            counter.Feed(in.data(), n);
            in.Advance(n);
            payload -= n;
        }
    }
}

}  // namespace

std::optional<VideoStreamSummary> WalkVideoStream(int fd, std::size_t blockSize) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    VideoStreamSummary summary;
    PictureCounter counter(summary);
    BlockReader in(fd, blockSize);
    if (in.Ensure(4) && syntax::IsStartCodePrefix(in.data()) && in.data()[3] == syntax::kSequenceHeaderCode) {
        // A bare video stream: all of it is video.
        while (!in.AtEnd()) {
            counter.Feed(in.data(), in.available());
            in.Advance(in.available());
        }
    } else {
        WalkProgramStream(in, counter, summary);
    }
    counter.Finish();
    if (in.failed()) return std::nullopt;
    return summary;
}

std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path, std::size_t blockSize) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return WalkVideoStream(file.get(), blockSize);
}

}  // namespace tolvane
