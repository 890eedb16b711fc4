/*
 * Collects the coded pictures of a video payload in one pass. ReadCodedPictures sends the demuxed
 * video payload through a PictureCollector, whose start-code finder calls StartCode back for each
 * wanted code. Each such code closes the open picture and may open a picture, a sequence part or a
 * GOP. Finish then closes the last picture and records the payload length, and PlaceParts gives
 * each part its frame rate and start time, which DecodeTime, DisplayTime and Duration need. The
 * collector's members carry state from one callback to the next, so codes must arrive in payload
 * order.
 */
#include "bitrate/CodedPictures.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>

#include "common/FileReader.h"
#include "common/Files.h"
#include "demux/ProgramStreamReader.h"
#include "demux/VideoStartCodes.h"
#include "syntax/CodeTables.h"
#include "syntax/GopHeader.h"
#include "syntax/PictureHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

constexpr std::size_t kReadBufferBytes = (1 << 20) + (1 << 10);
constexpr std::int64_t kProgressStepBytes = 4 << 20;

// The start codes that matter here: pictures and sequence headers with their fields, GOP headers
// and sequence end codes for where they stand. Slices, user data and extensions are passed over
// and stay inside the picture (or the headers) they follow.
constexpr std::array<std::int8_t, 256> WantedCodes() {
    // A -1 entry marks a code the finder is not asked to report; any other entry is how many bytes
    // after the code are handed over as its fields, and a sequence end code has none.
    std::array<std::int8_t, 256> fields{};
    fields.fill(-1);
    fields[syntax::kPictureCode] = syntax::kPictureHeaderBytes;
    fields[syntax::kSequenceHeaderCode] = syntax::kSequenceHeaderBytes;
    fields[syntax::kGopCode] = syntax::kGopHeaderBytes;
    fields[syntax::kSequenceEndCode] = 0;
    return fields;
}

// A frame_rate_code with no rate gives 0, which PlaceParts reads as no rate and fills from a
// neighbouring part.
double RateOf(const syntax::SequenceHeader& header) {
    const auto rate = syntax::FrameRateOfCode(header.frameRateCode);
    return rate ? static_cast<double>(rate->numerator) / static_cast<double>(rate->denominator)
                : 0.0;
}

class PictureCollector : public PayloadSink, public VideoStartCodeListener {
  public:
    PictureCollector(CodedPictures& out, std::uint64_t total, ProgressObserver* observer)
        : out_(out), total_(total), observer_(observer), finder_(kCodes, *this) {}

    bool stopped() const { return stopped_; }

    // Progress is checked once per piece, against the piece's own position, so even a large piece
    // gives at most one report per 4 MiB step; a stop returns false, which ends the read, and
    // stopped_ lets ReadCodedPictures tell it from a read failure.
    bool Payload(const PayloadPiece& piece) override {
        if (piece.position >= nextProgress_) {
            if (!GoOn(observer_, static_cast<std::uint64_t>(piece.position), total_)) {
                stopped_ = true;
                return false;
            }
            nextProgress_ = piece.position + kProgressStepBytes;
        }
        return finder_.Feed(piece.bytes, piece.position);
    }

    // Called after every read, stopped or not: the finder flushes what it still holds, the open
    // picture runs to the payload's end, and the last part's endOffset is set here because NewPart
    // only closes the part before it.
    void Finish() {
        finder_.Finish();
        const std::int64_t end = finder_.PayloadBytes();
        EndPicture(end);
        out_.payloadBytes = end;
        if (!out_.parts.empty()) out_.parts.back().endOffset = end;
    }

    // Every wanted code first closes the open picture at its own payload offset, so a picture's
    // size reaches exactly to the next picture, sequence header, GOP header or sequence end code.
    bool StartCode(const VideoStartCode& c) override {
        switch (c.code) {
            case syntax::kPictureCode:
                EndPicture(c.payloadOffset);
                StartPicture(c);
                break;
            case syntax::kSequenceHeaderCode:
                EndPicture(c.payloadOffset);
                SequenceHeader(c);
                break;
            case syntax::kGopCode:
                EndPicture(c.payloadOffset);
                GopHeader(c);
                break;
            case syntax::kSequenceEndCode:
                EndPicture(c.payloadOffset);
                sequenceEnded_ = true;
                break;
            default:
                break;
        }
        return true;
    }

  private:
    static constexpr std::array<std::int8_t, 256> kCodes = WantedCodes();

    // Besides closing the previous part at `offset`, this resets the per-part state: the next
    // picture's headerBytes count from here, display indices restart at 0, and an earlier time
    // code can no longer split this part.
    void NewPart(std::int64_t offset, std::int64_t position) {
        if (!out_.parts.empty()) out_.parts.back().endOffset = offset;
        SequencePart part;
        part.firstPicture = static_cast<std::int32_t>(out_.pictures.size());
        part.startOffset = offset;
        part.position = position;
        out_.parts.push_back(part);
        lastEnd_ = offset;
        gopBase_ = 0;
        sequenceEnded_ = false;
        lastTimeCode_.reset();
    }

    void SequenceHeader(const VideoStartCode& c) {
        syntax::SequenceHeaderBytes bytes;
        std::copy_n(c.fields.begin(), bytes.size(), bytes.begin());
        const syntax::SequenceHeader header = syntax::ReadSequenceHeader(bytes);
        // A new part starts at the first header, after a sequence end code, or when the current
        // part holds pictures that came before any sequence header; any other header is a repeat
        // and only becomes the pending sequenceBehind_.
        const bool fresh = out_.parts.empty() || sequenceEnded_ ||
                           (!out_.parts.back().hasHeader && out_.parts.back().pictures > 0);
        if (fresh) NewPart(c.payloadOffset, c.position);
        sequenceBehind_ = c;
        sequenceBehindHeader_ = header;
        SequencePart& part = out_.parts.back();
        // Only a part's first sequence header sets its values; the repeats that follow in the part
        // leave them alone.
        if (!part.hasHeader) {
            part.hasHeader = true;
            part.header = header;
            part.position = c.position;
            part.startOffset = c.payloadOffset;
            lastEnd_ = c.payloadOffset;
        }
    }

    // A time code earlier than the last GOP's, right behind a sequence header, is where a
    // stream joined to the end of another begins when the first did not end its sequence.
    void GopHeader(const VideoStartCode& c) {
        syntax::GopHeaderBytes bytes;
        std::copy_n(c.fields.begin(), bytes.size(), bytes.begin());
        const syntax::GopHeader header = syntax::ReadGopHeader(bytes);
        const std::array<int, 4> timeCode{header.hours, header.minutes, header.seconds,
                                          header.pictures};
        // The array comparison is lexicographic over hours, minutes, seconds, pictures: a GOP at
        // 0:00:00:00 after one at 0:01:59:20 is earlier, so a part starts at the pending sequence
        // header; an empty current part is never split off.
        if (sequenceBehind_ && lastTimeCode_ && timeCode < *lastTimeCode_ && !out_.parts.empty() &&
            out_.parts.back().pictures > 0) {
            NewPart(sequenceBehind_->payloadOffset, sequenceBehind_->position);
            out_.parts.back().hasHeader = true;
            out_.parts.back().header = sequenceBehindHeader_;
        }
        lastTimeCode_ = timeCode;
        ++gop_;
        // gopBase_ is the part's picture count before this GOP, so with 15 pictures already there
        // a picture with temporal_reference 2 gets displayIndex 17; gop_ counts over the whole
        // stream and is not reset per part.
        if (!out_.parts.empty()) gopBase_ = out_.parts.back().pictures;
    }

    void StartPicture(const VideoStartCode& c) {
        // Clearing it means only a sequence header with no picture after it can begin a joined
        // stream at the next GOP header.
        sequenceBehind_.reset();
        // Pictures before any sequence header form a headerless part whose position stays 0.
        if (out_.parts.empty()) NewPart(c.payloadOffset, 0);
        syntax::PictureHeaderBytes bytes;
        std::copy_n(c.fields.begin(), bytes.size(), bytes.begin());
        const syntax::PictureHeader header = syntax::ReadPictureHeader(bytes);
        CodedPicture picture;
        picture.position = c.position;
        // Everything since the previous picture's end or the part's start, such as a sequence
        // header and a GOP header, is charged to this picture.
        picture.headerBytes = c.payloadOffset - lastEnd_;
        picture.displayIndex = gopBase_ + header.temporalReference;
        picture.gop = gop_;
        picture.part = static_cast<std::int32_t>(out_.parts.size() - 1);
        picture.vbvDelay = static_cast<std::uint16_t>(header.vbvDelay);
        picture.codingType = static_cast<std::uint8_t>(header.codingType);
        out_.pictures.push_back(picture);
        ++out_.parts.back().pictures;
        open_ = true;
        openStart_ = c.payloadOffset;
    }

    // With no open picture, as for two headers in a row, nothing changes and lastEnd_ stays put,
    // so those bytes become the next picture's headerBytes.
    void EndPicture(std::int64_t offset) {
        if (!open_) return;
        CodedPicture& picture = out_.pictures.back();
        picture.size = offset - openStart_;
        picture.endOffset = offset;
        lastEnd_ = offset;
        open_ = false;
    }

    CodedPictures& out_;
    std::uint64_t total_;
    ProgressObserver* observer_;
    VideoStartCodeFinder finder_;
    std::int64_t nextProgress_ = 0;
    std::int64_t lastEnd_ = 0;    // payload offset where the last picture (or part start) ended
    std::int64_t openStart_ = 0;  // payload offset of the open picture's start code
    std::int32_t gop_ = -1;
    std::int32_t gopBase_ = 0;  // pictures of the part before the current GOP
    // The sequence header with no picture after it yet, and the time code of the last GOP.
    std::optional<VideoStartCode> sequenceBehind_;
    syntax::SequenceHeader sequenceBehindHeader_;
    std::optional<std::array<int, 4>> lastTimeCode_;
    bool open_ = false;
    bool sequenceEnded_ = false;
    bool stopped_ = false;
};

// Parts without a rate take the rate of the nearest part with one, later parts first (pictures
// before the first sequence header play at its rate); then each part starts where the play time
// of the ones before it ends.
void PlaceParts(CodedPictures& stream) {
    // Rates [0, 25, 0, 30] become [25, 25, 30, 30] in the backward pass; [25, 0] stays [25, 0]
    // there and the forward pass makes it [25, 25]. With no rate anywhere every period is 0 and
    // every start time 0.
    auto& parts = stream.parts;
    for (auto& part : parts)
        if (part.hasHeader) part.frameRate = RateOf(part.header);
    double later = 0;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->frameRate > 0)
            later = it->frameRate;
        else
            it->frameRate = later;
    }
    double earlier = 0;
    for (auto& part : parts) {
        if (part.frameRate > 0)
            earlier = part.frameRate;
        else
            part.frameRate = earlier;
    }
    // A part of 250 pictures at 25 fps starting at 0 puts the next part's start at 10 s.
    double start = 0;
    for (auto& part : parts) {
        part.startTime = start;
        start += part.pictures * part.Period();
    }
}

}  // namespace

// Requires PlaceParts to have run; a picture 25 places into a part that starts at 10 s at 25 fps
// decodes at 10 + 25 × 0.04 = 11 s.
double CodedPictures::DecodeTime(std::size_t i) const {
    const SequencePart& part = parts[static_cast<std::size_t>(pictures[i].part)];
    return part.startTime +
           (static_cast<double>(i) - static_cast<double>(part.firstPicture)) * part.Period();
}

double CodedPictures::DisplayTime(std::size_t i) const {
    const SequencePart& part = parts[static_cast<std::size_t>(pictures[i].part)];
    // displayIndex already counts from the part's first picture, so no firstPicture offset is
    // taken off.
    return part.startTime + pictures[i].displayIndex * part.Period();
}

double CodedPictures::Duration() const {
    if (parts.empty()) return 0;
    // The parts follow one another on the time line, so the last one's end is the whole play time.
    return parts.back().startTime + parts.back().pictures * parts.back().Period();
}

std::int64_t CodedPictures::TotalBits() const {
    std::int64_t bits = 0;
    for (const auto& p : pictures) bits += p.Bits();
    return bits;
}

PictureReadResult ReadCodedPictures(ByteSource& source, std::uint64_t total,
                                    ProgressObserver* observer) {
    PictureReadResult result;
    PictureCollector collector(result.stream, total, observer);
    // programStream is true only when ReadStreams found a program stream layout.
    result.stream.programStream =
        ReadStreams(source, collector, {.video = true, .audio = false}) == StreamLayout::Program;
    // A stop takes precedence over a failed source; either way, what was read is still finished
    // and placed below.
    if (collector.stopped()) {
        result.end = PictureReadEnd::Stopped;
    } else if (!source.Ok()) {
        result.end = PictureReadEnd::ReadFailed;
        result.reason = source.Reason();
    }
    collector.Finish();
    PlaceParts(result.stream);
    return result;
}

PictureReadResult ReadCodedPictureFile(const std::string& path, ProgressObserver* observer) {
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) {
        PictureReadResult result;
        result.end = PictureReadEnd::Unreadable;
        result.reason = file.Reason();
        return result;
    }
    FileReader reader(file.fd.get(), kReadBufferBytes);
    if (!reader.Ok()) {
        PictureReadResult result;
        result.end = PictureReadEnd::ReadFailed;
        result.reason = reader.Reason();
        return result;
    }
    // The file's size is the total that progress is reported against.
    return ReadCodedPictures(reader, static_cast<std::uint64_t>(file.info.st_size), observer);
}

char CodingTypeLetter(int codingType) {
    return syntax::PictureCodingTypeLetter(codingType).value_or('?');
}

}  // namespace tolvane
