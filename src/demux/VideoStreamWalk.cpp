#include "demux/VideoStreamWalk.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <utility>

#include "common/Numbers.h"
#include "demux/ProgramStreamReader.h"
#include "demux/VideoStartCodes.h"
#include "syntax/CodeTables.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {

std::array<std::int8_t, 256> PictureCount::Fields() {
    std::array<std::int8_t, 256> fields{};
    fields.fill(-1);
    fields[syntax::kPictureCode] = 0;
    fields[syntax::kGopCode] = 0;
    fields[syntax::kSequenceHeaderCode] = 4;
    return fields;
}

void PictureCount::StartCode(const VideoStartCode& c) {
    switch (c.code) {
        case syntax::kPictureCode:
            ++s_.pictures;
            ++gopPictures_;
            ++picturesAtRate_[rateCode_];
            break;
        case syntax::kSequenceHeaderCode: {
            s_.hasSequenceHeader = true;
            // The fourth byte behind the start code holds the aspect ratio and the picture_rate
            // code.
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
}

VideoStreamSummary PictureCount::Finish(bool programStream) {
    s_.programStream = programStream;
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
    return s_;
}

namespace {

class PictureCounter : public VideoStartCodeListener, public PayloadSink {
  public:
    PictureCounter() : finder_(PictureCount::Fields(), *this) {}

    bool Payload(const PayloadPiece& piece) override {
        return finder_.Feed(piece.bytes, piece.position);
    }
    bool StartCode(const VideoStartCode& c) override {
        count_.StartCode(c);
        return true;
    }
    VideoStreamSummary Finish(bool programStream) {
        finder_.Finish();
        return count_.Finish(programStream);
    }

  private:
    VideoStartCodeFinder finder_;
    PictureCount count_;
};

struct HandedOver {
    std::mutex lock;
    std::optional<std::pair<FileStamp, VideoStreamSummary>> walk;
};
HandedOver& Handover() {
    static HandedOver h;
    return h;
}

// The count handed over for the file `stamp` describes; it is taken (or dropped) either way.
std::optional<VideoStreamSummary> TakeHandedOver(const FileStamp& stamp) {
    HandedOver& h = Handover();
    const std::lock_guard guard(h.lock);
    auto walk = std::exchange(h.walk, std::nullopt);
    if (walk && walk->first == stamp) return walk->second;
    return std::nullopt;
}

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
    PictureCounter counter;
    const bool programStream = ReadStreams(source, counter, {}) == StreamLayout::Program;
    const VideoStreamSummary summary = counter.Finish(programStream);
    if (!source.Ok()) return std::nullopt;
    return summary;
}

std::optional<VideoStreamSummary> WalkFile(FileReader& file, std::size_t blockSize,
                                           ProgressObserver* progress) {
    if (!file.Ok()) return std::nullopt;
    if (auto handed = TakeHandedOver(file.Stamp())) return handed;
    return WalkVideoStream(file, progress, static_cast<std::uint64_t>(file.Size()), blockSize);
}

}  // namespace

void HandOverWalk(const FileStamp& stamp, const VideoStreamSummary& summary) {
    HandedOver& h = Handover();
    const std::lock_guard guard(h.lock);
    h.walk.emplace(stamp, summary);
}

std::optional<VideoStreamSummary> WalkVideoStream(ByteSource& source, ProgressObserver* progress,
                                                  std::uint64_t total, std::size_t step) {
    if (progress == nullptr) return Walk(source);
    ObservedSource observed(source, *progress, total, step);
    return Walk(observed);
}

std::optional<VideoStreamSummary> WalkVideoStream(int fd, std::size_t blockSize,
                                                  ProgressObserver* progress) {
    FileReader file(fd, blockSize);
    return WalkFile(file, blockSize, progress);
}

std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path, std::size_t blockSize,
                                                  ProgressObserver* progress) {
    FileReader file(path, blockSize);
    return WalkFile(file, blockSize, progress);
}

}  // namespace tolvane
