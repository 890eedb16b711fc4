#include "demux/VideoStreamWalk.h"

#include <algorithm>
#include <map>

#include "common/Numbers.h"
#include "demux/ProgramStreamReader.h"
#include "demux/VideoStartCodes.h"
#include "syntax/CodeTables.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {
namespace {

// Pictures, GOP headers and sequence headers (with the byte that holds the frame-rate code).
constexpr std::array<std::int8_t, 256> CountedCodes() {
    std::array<std::int8_t, 256> fields{};
    fields.fill(-1);
    fields[syntax::kPictureCode] = 0;
    fields[syntax::kGopCode] = 0;
    fields[syntax::kSequenceHeaderCode] = 4;
    return fields;
}

class PictureCounter : public VideoStartCodeListener, public PayloadSink {
  public:
    explicit PictureCounter(VideoStreamSummary& summary) : s_(summary), finder_(kCodes, *this) {}

    bool Payload(const PayloadPiece& piece) override {
        return finder_.Feed(piece.bytes, piece.position);
    }

    bool StartCode(const VideoStartCode& c) override {
        switch (c.code) {
            case syntax::kPictureCode:
                ++s_.pictures;
                ++gopPictures_;
                ++picturesAtRate_[rateCode_];
                break;
            case syntax::kSequenceHeaderCode: {
                s_.hasSequenceHeader = true;
                // The fourth byte behind the start code holds the aspect ratio and the
                // picture_rate code.
                const int code = syntax::FrameRateCodeOfByte4(c.fields[3]);
                if (syntax::FrameRateOfCode(code)) {
                    rateCode_ = code;
                    if (s_.frameRateCode == 0) s_.frameRateCode = code;
                }
                break;
            }
            case syntax::kGopCode:
                s_.longestGop = std::max(s_.longestGop, gopPictures_);
                gopPictures_ = 0;
                break;
            default:
                break;
        }
        return true;
    }

    void Finish() {
        finder_.Finish();
        s_.longestGop = std::max(s_.longestGop, gopPictures_);
        // Pictures before the first frame rate play at that first rate.
        if (s_.frameRateCode != 0) {
            picturesAtRate_[s_.frameRateCode] += picturesAtRate_[0];
            picturesAtRate_.erase(0);
        }
        double ms = 0;
        for (const auto& [code, count] : picturesAtRate_) {
            const auto rate = syntax::FrameRateOfCode(code);
            if (!rate) continue;
            ms += static_cast<double>(count) * 1000.0 * static_cast<double>(rate->denominator) /
                  static_cast<double>(rate->numerator);
        }
        s_.playTimeMs = static_cast<std::int64_t>(RoundHalfEven(ms));
    }

  private:
    static constexpr std::array<std::int8_t, 256> kCodes = CountedCodes();
    VideoStreamSummary& s_;
    VideoStartCodeFinder finder_;
    std::int64_t gopPictures_ = 0;
    int rateCode_ = 0;  // of the last sequence header with a frame rate
    std::map<int, std::int64_t> picturesAtRate_;
};

// A source that tells an observer how far the reading has come, and ends (as a failed read does)
// when the observer says stop.
class ObservedSource : public ByteSource {
  public:
    ObservedSource(ByteSource& inner, ProgressObserver& observer, std::uint64_t total,
                   std::size_t step)
        : inner_(inner),
          observer_(observer),
          total_(total),
          step_(std::max<std::size_t>(step, 1)) {}

    std::span<const std::uint8_t> View(std::int64_t pos, std::size_t want) override {
        if (stopped_) return {};
        if (pos >= nextReport_) {
            nextReport_ = pos + static_cast<std::int64_t>(step_);
            if (!observer_.Progressed(static_cast<std::uint64_t>(pos - 1), total_)) {
                stopped_ = true;
                return {};
            }
        }
        return inner_.View(pos, want);
    }
    bool Ok() const override { return !stopped_ && inner_.Ok(); }
    const std::string& Reason() const override { return stopped_ ? stopReason_ : inner_.Reason(); }

  private:
    ByteSource& inner_;
    ProgressObserver& observer_;
    std::uint64_t total_;
    std::size_t step_;
    std::int64_t nextReport_ = 1;
    bool stopped_ = false;
    std::string stopReason_ = "stopped";
};

std::optional<VideoStreamSummary> Walk(ByteSource& source) {
    VideoStreamSummary summary;
    PictureCounter counter(summary);
    summary.programStream = ReadStreams(source, counter, {}) == StreamLayout::Program;
    counter.Finish();
    if (!source.Ok()) return std::nullopt;
    return summary;
}

}  // namespace

std::optional<VideoStreamSummary> WalkVideoStream(ByteSource& source, ProgressObserver* progress,
                                                  std::uint64_t total, std::size_t step) {
    if (progress == nullptr) return Walk(source);
    ObservedSource observed(source, *progress, total, step);
    return Walk(observed);
}

std::optional<VideoStreamSummary> WalkVideoStream(int fd, std::size_t blockSize,
                                                  ProgressObserver* progress) {
    FileReader file(fd, blockSize);
    if (!file.Ok()) return std::nullopt;
    return WalkVideoStream(file, progress, static_cast<std::uint64_t>(file.Size()), blockSize);
}

std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path, std::size_t blockSize,
                                                  ProgressObserver* progress) {
    FileReader file(path, blockSize);
    if (!file.Ok()) return std::nullopt;
    return WalkVideoStream(file, progress, static_cast<std::uint64_t>(file.Size()), blockSize);
}

}  // namespace tolvane
