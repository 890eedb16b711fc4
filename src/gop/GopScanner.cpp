#include "gop/GopScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/Files.h"
#include "common/Numbers.h"
#include "gop/GopTexts.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

// Where the audio look begins and ends behind an audio packet's start code: the frame header is
// searched at offsets 4 to 100 (the packet header lies between).
constexpr std::size_t kAudioLookFirst = 4;
constexpr std::size_t kAudioLookLast = 100;

template <std::size_t N>
std::array<std::uint8_t, N> BytesAt(const std::uint8_t* p) {
    std::array<std::uint8_t, N> out;
    std::copy(p, p + N, out.begin());
    return out;
}

// Reads `size` bytes at `offset` with as few requests as the system allows; the reason is set on
// failure (a file that got shorter counts as one).
bool ReadWindow(int fd, std::uint8_t* out, std::size_t size, std::int64_t offset,
                std::string& reason) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            reason = "the file ended before the range";
            return false;
        }
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

class WindowScan {
  public:
    WindowScan(GopScanState& state, GopScanListener& listener, GopScanObserver& observer)
        : state_(state), listener_(listener), observer_(observer) {}

    // Tests the positions 0 .. n - 101 of the window `b` (n bytes, the first at file position
    // `begin`); false when the observer stopped the scan.
    bool Scan(const std::uint8_t* b, std::size_t n, std::int64_t begin) {
        if (n <= kGopWindowOverlap) return true;
        const std::size_t tested = n - kGopWindowOverlap;
        std::size_t q = 0;
        while (q < tested) {
            // The next 01 that can end a prefix starting at q or later, before `tested`.
            const void* hit = std::memchr(b + q + 2, 0x01, tested - q);
            if (!hit) break;
            q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - b) - 2;
            if (b[q] == 0 && b[q + 1] == 0 &&
                !Handle(b, n, q, begin + static_cast<std::int64_t>(q)))
                return false;
            ++q;
        }
        return true;
    }

  private:
    bool Handle(const std::uint8_t* b, std::size_t n, std::size_t q, std::int64_t position) {
        const std::uint8_t* fields = b + q + syntax::kStartCodeBytes;
        switch (b[q + 3]) {
            case syntax::kPictureCode: {
                const auto picture =
                    syntax::ReadPictureHeader(BytesAt<syntax::kPictureHeaderBytes>(fields));
                listener_.Picture(position, picture);
                if (syntax::PictureCodingTypeLetter(picture.codingType))
                    ++state_.picturesSinceHeader;
                return true;
            }
            case syntax::kSequenceHeaderCode: {
                state_.sequence = BytesAt<syntax::kSequenceHeaderBytes>(fields);
                GopSequenceHeaderEvent event;
                event.position = position;
                event.mpeg2 = state_.mpeg2;
                event.header = syntax::ReadSequenceHeader(state_.sequence);
                event.aspectIndex = state_.aspectTableOffset + event.header.aspectRatioCode;
                listener_.SequenceHeader(event);
                if (const double rate = GopFrameRateValue(event.header.frameRateCode); rate != 0)
                    state_.frameRate = rate;
                ++state_.sequenceHeaderCount;
                EndPictureRun();
                return true;
            }
            case syntax::kExtensionCode:
                state_.mpeg2 = true;
                if (syntax::ExtensionIdentifier(fields[0]) == syntax::kSequenceDisplayExtensionId) {
                    state_.displayBytes = BytesAt<syntax::kSequenceDisplayExtensionBytes>(fields);
                    if (state_.HasDisplaySize())
                        listener_.DisplayExtension({position, state_.Display()});
                }
                state_.aspectTableOffset = kMpeg2AspectTableOffset;
                return true;
            case syntax::kGopCode: {
                state_.maxPictureCount =
                    std::max(state_.maxPictureCount, state_.picturesSinceHeader);
                GopHeaderEvent event;
                event.position = position;
                event.header = syntax::ReadGopHeader(BytesAt<syntax::kGopHeaderBytes>(fields));
                event.number = ++state_.gopNumber;
                event.frameRate = state_.frameRate;
                state_.dropFrame = event.header.dropFrame;
                listener_.GopHeader(event);
                const bool goOn = observer_.AfterGopHeader();
                ++state_.gopHeaderCount;
                if (!goOn) return false;
                state_.picturesSinceHeader = 0;
                return true;
            }
            case syntax::kFirstAudioStream:
                if (!state_.audio) LookForAudioHeader(b, n, q);
                return true;
            default:
                return true;
        }
    }

    void EndPictureRun() {
        state_.maxPictureCount = std::max(state_.maxPictureCount, state_.picturesSinceHeader);
        state_.picturesSinceHeader = 0;
    }

    // The first MPEG-1 frame header at offsets 4..100 behind the start code. Only headers whose
    // four bytes lie inside the window are looked at: near the window's end the last offsets are
    // left out rather than read beyond it.
    void LookForAudioHeader(const std::uint8_t* b, std::size_t n, std::size_t q) {
        for (std::size_t j = kAudioLookFirst; j <= kAudioLookLast && q + j + 3 < n; ++j) {
            const std::uint8_t* a = b + q + j;
            if (!syntax::IsMpeg1AudioFrameStart(a[0], a[1], a[2])) continue;
            const auto header = syntax::ReadAudioFrameHeader(BytesAt<4>(a));
            state_.audio = GopAudioHeader{header->layer, header->tail.bitRateIndex,
                                          header->tail.samplingRateIndex, header->tail.mode};
            return;
        }
    }

    GopScanState& state_;
    GopScanListener& listener_;
    GopScanObserver& observer_;
};

}  // namespace

bool GopScanState::HasDisplaySize() const {
    return displayBytes[4] + displayBytes[5] + displayBytes[6] + displayBytes[7] != 0;
}

syntax::SequenceDisplayExtension GopScanState::Display() const {
    return syntax::ReadSequenceDisplayExtension(displayBytes);
}

GopRange GopRangeOf(std::int64_t fileLength, double startPercent, double endPercent) {
    const double length = static_cast<double>(fileLength);
    GopRange range;
    range.first = static_cast<std::int64_t>(RoundHalfEven(startPercent / 100 * length));
    range.last = static_cast<std::int64_t>(RoundHalfEven(endPercent / 100 * length));
    if (range.first < 1) range.first = 1;
    return range;
}

GopScanResult ScanGops(int fd, const GopRange& range, GopScanListener& listener,
                       GopScanObserver& observer, std::size_t windowBytes) {
    GopScanResult result;
    result.range = range;
    const std::int64_t length = range.Length();
    if (length <= 0) return result;
    windowBytes = std::max(windowBytes, kGopMinimumWindowBytes);
    const std::size_t step = windowBytes - kGopWindowOverlap;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(
        std::min<std::int64_t>(length, static_cast<std::int64_t>(windowBytes))));
    WindowScan scan(result.state, listener, observer);
    for (std::int64_t k = 0;; ++k) {
        const std::int64_t begin = range.first + k * static_cast<std::int64_t>(step);
        const std::int64_t remaining = range.last - begin + 1;
        const bool full = remaining > static_cast<std::int64_t>(windowBytes);
        const std::size_t n = full ? windowBytes : static_cast<std::size_t>(remaining);
        if (!observer.BeforeWindow()) {
            result.end = GopScanEnd::Stopped;
            return result;
        }
        if (!ReadWindow(fd, window.data(), n, begin - 1, result.reason)) {
            result.end = GopScanEnd::ReadFailed;
            return result;
        }
        const double done =
            static_cast<double>((full ? k + 1 : k) * static_cast<std::int64_t>(step));
        observer.WindowRead(done / static_cast<double>(length));
        if (!scan.Scan(window.data(), n, begin)) {
            result.end = GopScanEnd::Stopped;
            return result;
        }
        if (!full) return result;
    }
}

GopScanResult ScanGopFile(const std::string& path, double startPercent, double endPercent,
                          GopScanListener& listener, GopScanObserver& observer,
                          std::size_t windowBytes) {
    GopScanResult result;
    result.end = GopScanEnd::Unreadable;
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }
    return ScanGops(file.fd.get(), GopRangeOf(file.info.st_size, startPercent, endPercent),
                    listener, observer, windowBytes);
}

}  // namespace tolvane
