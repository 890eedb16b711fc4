/*
 * Reads a byte range once, through ReadStreams into a RangeScan that is both the payload sink and
 * the listener of a VideoStartCodeFinder. Video payload goes to the finder, which calls StartCode
 * for the codes kCodes selects, with their field bytes. Audio payload goes to an AudioFrameSearch
 * until the first frame header is taken. RangeScan updates the GopScanState held in the result and
 * tells the listener each header. It holds each picture until a later start code, or the end of
 * the video, gives its size, and opens progress windows as start codes cross window boundaries.
 * ScanRange then calls Finish and sets how the scan ended.
 */
#include "gop/GopScanner.h"

#include <fcntl.h>

#include <algorithm>

#include "common/FileReader.h"
#include "common/Files.h"
#include "common/Numbers.h"
#include "demux/AudioFrameSearch.h"
#include "demux/ProgramStreamReader.h"
#include "demux/VideoStartCodes.h"
#include "gop/GopTexts.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

// Copies the first N bytes at p into a fixed array; p must have at least N readable bytes.
template <std::size_t N>
std::array<std::uint8_t, N> BytesAt(const std::uint8_t* p) {
    std::array<std::uint8_t, N> out;
    std::copy(p, p + N, out.begin());
    return out;
}

// The start codes the report reads, with the bytes of their fields; the sequence end code only
// ends the last picture before it.
constexpr std::array<std::int8_t, 256> ReportedCodes() {
    // -1 marks a code that is not reported, and any other value is the number of field bytes
    // wanted after the code.
    std::array<std::int8_t, 256> fields{};
    fields.fill(-1);
    fields[syntax::kPictureCode] = syntax::kPictureHeaderBytes;
    fields[syntax::kSequenceHeaderCode] = syntax::kSequenceHeaderBytes;
    // Every extension code asks for a display extension's length; Handle checks the identifier
    // afterwards.
    fields[syntax::kExtensionCode] = syntax::kSequenceDisplayExtensionBytes;
    fields[syntax::kGopCode] = syntax::kGopHeaderBytes;
    // Zero field bytes: the sequence end code is reported only so that it can close a pending
    // picture.
    fields[syntax::kSequenceEndCode] = 0;
    return fields;
}

// An extension start code does not end a picture, so extension bytes count toward the size of the
// picture before them.
bool EndsPicture(std::uint8_t code) {
    return code == syntax::kPictureCode || code == syntax::kSequenceHeaderCode ||
           code == syntax::kGopCode || code == syntax::kSequenceEndCode;
}

// Handles one range, with exactly one RangeScan per ScanRange call; ended_ makes every later
// Payload and StartCode call return false.
class RangeScan : public PayloadSink, public VideoStartCodeListener {
  public:
    RangeScan(GopScanState& state, GopScanListener& listener, GopScanObserver& observer,
              const GopRange& range, std::size_t windowBytes)
        : state_(state),
          listener_(listener),
          observer_(observer),
          range_(range),
          lastTested_(range.last - static_cast<std::int64_t>(kGopWindowOverlap)),
          step_(static_cast<std::int64_t>(windowBytes - kGopWindowOverlap)),
          windowBytes_(static_cast<std::int64_t>(windowBytes)),
          finder_(kCodes, *this),
          audio_(/*storedBytesTogether=*/false) {
        // The last window is the first from whose beginning no more than a window's bytes
        // remain.
        const std::int64_t beyond = range.Length() - windowBytes_;
        // Example: a range of 10,000 bytes with 3,000-byte windows has a step of 2,900 and beyond
        // = 7,000, so lastWindow_ = (7,000 + 2,899) / 2,900 = 3. Window 3 begins at offset 8,700
        // with 1,300 bytes left, and a range of at most one window gives 0.
        lastWindow_ = beyond <= 0 ? 0 : (beyond + step_ - 1) / step_;
    }

    bool stopped() const { return stopped_; }

    bool Payload(const PayloadPiece& piece) override {
        if (ended_) return false;
        // The test uses the piece's first position; a picture still waiting for its size keeps
        // reading past the range.
        if (piece.position > range_.last && !pending_) {
            ended_ = true;  // past the range, and no picture waits for its end
            return false;
        }
        if (piece.stream == kAudioStream) {
            FeedAudio(piece);
            return true;
        }
        // False also when a start code handled during this feed ended the scan.
        return finder_.Feed(piece.bytes, piece.position) && !ended_;
    }

    // The video has ended: the last picture's size runs to its end; the windows after the last
    // header are still offered for a stop.
    void Finish(bool complete) {
        if (!ended_) finder_.Finish();
        // A picture still pending runs to the payload byte count the finder reached.
        if (pending_) TellPicture(finder_.PayloadBytes());
        ended_ = true;
        // The audio search gets its end once, and only when no stop was asked; its end can still
        // yield a header.
        if (!stopped_ && !audioFinished_) {
            audioFinished_ = true;
            audio_.Finish();
            TakeAudio();
        }
        // Only when the reader reached range.last: windows after the last header still get their
        // BeforeWindow and WindowRead calls, which can still stop the scan.
        if (complete && !stopped_) OpenWindowsUpTo(lastWindow_);
    }

    bool StartCode(const VideoStartCode& c) override {
        if (ended_) return false;
        // Codes before the range are read only because reading starts at the pack that holds
        // range.first.
        if (c.position < range_.first) return true;
        // The pending picture's size is told before the range test, so a picture whose successor
        // begins past lastTested_ still gets its size.
        if (pending_ && EndsPicture(c.code)) TellPicture(c.payloadOffset);
        // lastTested_ drops codes that begin in the range's last 100 bytes.
        if (stopping_ || c.position > lastTested_) {
            // Past the range (or asked to stop): only the end of the last picture is still read.
            if (pending_) return true;
            ended_ = true;
            return false;
        }
        // Example with a step of 2,900: a code at offset 6,000 into the range falls in window 2,
        // so windows up to 2 are opened before it is handled.
        const std::int64_t window = std::min((c.position - range_.first) / step_, lastWindow_);
        if (!OpenWindowsUpTo(window)) return Stop();
        return Handle(c);
    }

  private:
    static constexpr std::array<std::int8_t, 256> kCodes = ReportedCodes();

    // A stop request: a picture still waiting for its size is told once the next start code
    // ends it.
    bool Stop() {
        stopped_ = true;
        if (pending_) {
            // Keeps reading until the next code that ends the pending picture, which then ends the
            // scan through the stopping_ test.
            stopping_ = true;
            return true;
        }
        ended_ = true;
        return false;
    }

    // The window events up to window `last`; false when the observer stopped before one.
    bool OpenWindowsUpTo(std::int64_t last) {
        while (nextWindow_ <= last) {
            // Each window is offered once, since nextWindow_ only grows; a refusal leaves it
            // unopened.
            if (!observer_.BeforeWindow()) {
                stopped_ = true;
                return false;
            }
            const bool full = nextWindow_ < lastWindow_;
            // With step 2,900 and length 10,000: windows 0, 1 and 2 show 0.29, 0.58 and 0.87, and
            // the last window 3 shows 3 × 2,900 / 10,000, again 0.87.
            const auto done = static_cast<double>((full ? nextWindow_ + 1 : nextWindow_) * step_);
            observer_.WindowRead(done / static_cast<double>(range_.Length()));
            ++nextWindow_;
        }
        return true;
    }

    void TellPicture(std::int64_t endOffset) {
        // Offsets are in the video payload, so packet headers lying inside the picture do not
        // count toward its size.
        listener_.Picture(pending_->position, pending_->header, endOffset - pending_->offset);
        pending_.reset();
    }

    void FeedAudio(const PayloadPiece& piece) {
        // Audio is searched only until a header is taken or the search is finished, and pieces
        // beginning past the range are ignored.
        if (state_.audio || audioFinished_ || piece.position > range_.last) return;
        PayloadPiece inRange = piece;
        // Example: a 20-byte piece at position 90 with a range beginning at 100 skips 10 bytes and
        // is fed as 10 bytes at position 100.
        if (piece.position < range_.first) {
            const auto skip = static_cast<std::size_t>(range_.first - piece.position);
            if (skip >= piece.bytes.size()) return;
            inRange.bytes = piece.bytes.subspan(skip);
            inRange.position = range_.first;
        }
        if (audio_.Feed(inRange)) TakeAudio();
    }

    void TakeAudio() {
        const auto& found = audio_.Found();
        // The search counts as finished even when it found nothing or found a header past the
        // range, so later audio is never searched.
        audioFinished_ = true;
        if (!found || found->syncPosition > range_.last) return;
        const auto header = syntax::ReadAudioFrameHeader(found->bytes);
        state_.audio = GopAudioHeader{header->layer, header->tail.bitRateIndex,
                                      header->tail.samplingRateIndex, header->tail.mode};
    }

    bool Handle(const VideoStartCode& c) {
        const std::uint8_t* fields = c.fields.data();
        switch (c.code) {
            case syntax::kPictureCode: {
                const auto picture =
                    syntax::ReadPictureHeader(BytesAt<syntax::kPictureHeaderBytes>(fields));
                pending_ = PendingPicture{c.position, c.payloadOffset, picture};
                // Only coding types that have a letter are counted in the pictures since the last
                // header.
                if (syntax::PictureCodingTypeLetter(picture.codingType))
                    ++state_.picturesSinceHeader;
                return true;
            }
            case syntax::kSequenceHeaderCode: {
                // The raw bytes are kept so that the summary can decode the last sequence header
                // again.
                state_.sequence = BytesAt<syntax::kSequenceHeaderBytes>(fields);
                GopSequenceHeaderEvent event;
                event.position = c.position;
                event.mpeg2 = state_.mpeg2;
                event.header = syntax::ReadSequenceHeader(state_.sequence);
                event.aspectIndex = state_.aspectTableOffset + event.header.aspectRatioCode;
                listener_.SequenceHeader(event);
                // A rate of 0 keeps the previous rate for the time codes of later GOP headers.
                if (const double rate = GopFrameRateValue(event.header.frameRateCode); rate != 0)
                    state_.frameRate = rate;
                ++state_.sequenceHeaderCount;
                // The largest count is taken before the counter is reset, here and at each GOP
                // header.
                state_.maxPictureCount =
                    std::max(state_.maxPictureCount, state_.picturesSinceHeader);
                state_.picturesSinceHeader = 0;
                return true;
            }
            case syntax::kExtensionCode:
                // Any extension start code marks the stream MPEG-2 and switches the aspect table,
                // whatever its identifier.
                state_.mpeg2 = true;
                if (syntax::ExtensionIdentifier(fields[0]) == syntax::kSequenceDisplayExtensionId) {
                    // The bytes are stored even without sizes, so a later all-zero display
                    // extension makes HasDisplaySize false again.
                    state_.displayBytes = BytesAt<syntax::kSequenceDisplayExtensionBytes>(fields);
                    if (state_.HasDisplaySize())
                        listener_.DisplayExtension({c.position, state_.Display()});
                }
                state_.aspectTableOffset = kMpeg2AspectTableOffset;
                return true;
            case syntax::kGopCode: {
                state_.maxPictureCount =
                    std::max(state_.maxPictureCount, state_.picturesSinceHeader);
                GopHeaderEvent event;
                event.position = c.position;
                event.header = syntax::ReadGopHeader(BytesAt<syntax::kGopHeaderBytes>(fields));
                // gopNumber starts at -1, so the first GOP header of the range gets 0.
                event.number = ++state_.gopNumber;
                event.frameRate = state_.frameRate;
                state_.dropFrame = event.header.dropFrame;
                listener_.GopHeader(event);
                const bool goOn = observer_.AfterGopHeader();
                // The header is counted before the stop is acted on, so a stopped scan still
                // includes it.
                ++state_.gopHeaderCount;
                if (!goOn) return Stop();
                state_.picturesSinceHeader = 0;
                return true;
            }
            default:
                return true;
        }
    }

    struct PendingPicture {
        std::int64_t position = 0;
        std::int64_t offset = 0;  // in the video payload
        syntax::PictureHeader header;
    };

    GopScanState& state_;
    GopScanListener& listener_;
    GopScanObserver& observer_;
    GopRange range_;
    std::int64_t lastTested_;  // the last position at which a reported start code may begin
    std::int64_t step_;
    std::int64_t windowBytes_;
    std::int64_t lastWindow_ = 0;
    std::int64_t nextWindow_ = 0;
    VideoStartCodeFinder finder_;
    AudioFrameSearch audio_;
    bool audioFinished_ = false;
    std::optional<PendingPicture> pending_;
    bool stopping_ = false;  // stopped, waiting for the end of the last picture
    bool stopped_ = false;
    bool ended_ = false;  // nothing more is read
};

// The scan of `range` over a file or a track read in place (the same calls on either).
template <class Reader>
void ScanRange(Reader& file, const GopRange& range, GopScanListener& listener,
               GopScanObserver& observer, std::size_t windowBytes, GopScanResult& result) {
    // The state is built directly in the result, so a stopped or failed scan keeps what came
    // before.
    RangeScan scan(result.state, listener, observer, range, windowBytes);
    ReadStreams(file, scan, {.video = true, .audio = true}, range.first);
    // complete means the reader reported no error and its size reaches range.last.
    const bool readAll = file.Ok() && file.Size() >= range.last;
    scan.Finish(readAll);
    // A stop outranks a read failure; a file shorter than the range ends with ReadFailed and a
    // fixed reason.
    if (scan.stopped()) {
        result.end = GopScanEnd::Stopped;
    } else if (!file.Ok()) {
        result.end = GopScanEnd::ReadFailed;
        result.reason = file.Reason();
    } else if (!readAll) {
        result.end = GopScanEnd::ReadFailed;
        result.reason = "the file ended before the range";
    }
}

}  // namespace

bool GopScanState::HasDisplaySize() const {
    // The bytes are promoted to int before adding, so the sum cannot wrap.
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
    // Example: 50 to 100 percent of 1,000 bytes gives first 500 and last 1,000, while 0 percent
    // gives 0, which is raised to position 1.
    if (range.first < 1) range.first = 1;
    return range;
}

GopScanResult ScanGops(int fd, const GopRange& range, GopScanListener& listener,
                       GopScanObserver& observer, std::size_t windowBytes) {
    GopScanResult result;
    result.range = range;
    // An empty range returns Completed with the default state, and nothing is read.
    if (range.Length() <= 0) return result;
    windowBytes = std::max(windowBytes, kGopMinimumWindowBytes);
    // The read buffer is never smaller than a window.
    FileReader file(fd, std::max(windowBytes, FileReader::kMinimumBufferSize));
    if (!file.Ok()) {
        result.end = GopScanEnd::ReadFailed;
        result.reason = file.Reason();
        return result;
    }
    ScanRange(file, range, listener, observer, windowBytes, result);
    return result;
}

GopScanResult ScanGops(TrackStream& track, const GopRange& range, GopScanListener& listener,
                       GopScanObserver& observer, std::size_t windowBytes) {
    GopScanResult result;
    result.range = range;
    if (range.Length() <= 0) return result;
    if (!track.Ok()) {
        result.end = GopScanEnd::ReadFailed;
        result.reason = track.Reason();
        return result;
    }
    ScanRange(track, range, listener, observer, std::max(windowBytes, kGopMinimumWindowBytes),
              result);
    return result;
}

GopScanResult ScanGopTrack(TrackStream& track, double startPercent, double endPercent,
                           GopScanListener& listener, GopScanObserver& observer,
                           std::size_t windowBytes) {
    // Size is taken before the Ok check, because finding the length can itself fail.
    const std::int64_t length = track.Size();
    if (!track.Ok()) {
        GopScanResult result;
        result.end = GopScanEnd::Unreadable;
        result.reason = track.Reason();
        return result;
    }
    return ScanGops(track, GopRangeOf(length, startPercent, endPercent), listener, observer,
                    windowBytes);
}

GopScanResult ScanGopFile(const std::string& path, double startPercent, double endPercent,
                          GopScanListener& listener, GopScanObserver& observer,
                          std::size_t windowBytes) {
    GopScanResult result;
    // Unreadable is kept only when the file cannot be opened; otherwise the result comes from
    // ScanGops.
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
