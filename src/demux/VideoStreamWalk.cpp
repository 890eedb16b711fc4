#include "demux/VideoStreamWalk.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <tuple>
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
            if (!sawGop_) {
                sawGop_ = true;
                beforeFirstGop_ = gopPictures_;
            }
            s_.longestGop = std::max(s_.longestGop, gopPictures_);
            gopPictures_ = 0;
            break;
        default:
            break;
    }
}

void PictureCount::Append(const PictureCount& later) {
    s_.hasSequenceHeader = s_.hasSequenceHeader || later.s_.hasSequenceHeader;
    if (s_.frameRateCode == 0) s_.frameRateCode = later.s_.frameRateCode;
    s_.pictures += later.s_.pictures;
    // The later pictures before its first frame rate play at the rate in force here.
    for (const auto& [code, count] : later.picturesAtRate_)
        picturesAtRate_[code == 0 ? rateCode_ : code] += count;
    if (later.rateCode_ != 0) rateCode_ = later.rateCode_;
    if (later.sawGop_) {
        // Its first GOP goes on from this one's last; its longest was counted from its start.
        const std::int64_t joined = gopPictures_ + later.beforeFirstGop_;
        s_.longestGop = std::max({s_.longestGop, joined, later.s_.longestGop});
        if (!sawGop_) {
            sawGop_ = true;
            beforeFirstGop_ = joined;
        }
        gopPictures_ = later.gopPictures_;
    } else {
        gopPictures_ += later.gopPictures_;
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
    // With `keepHead`, the first bytes of the payload are kept with their positions for the
    // count of the payload before them (TakeOver).
    explicit PictureCounter(bool keepHead = false)
        : finder_(PictureCount::Fields(), *this), keepHead_(keepHead) {}

    bool Payload(const PayloadPiece& piece) override {
        if (keepHead_) Keep(piece);
        return finder_.Feed(piece.bytes, piece.position);
    }
    bool StartCode(const VideoStartCode& c) override {
        if (c.payloadOffset < countBefore_) count_.StartCode(c);
        return true;
    }
    // The payload has ended.
    void EndPayload() { finder_.Finish(); }
    VideoStreamSummary Finish(bool programStream) {
        EndPayload();
        return count_.Finish(programStream);
    }

    // Joins the count of the payload that follows this one's (`later`, whose payload has ended):
    // the start codes that begin in this payload and end in the later one are found in the later
    // payload's first bytes; those that begin there are the later count's.
    void TakeOver(const PictureCounter& later) {
        countBefore_ = finder_.PayloadBytes();
        for (std::size_t k = 0; k < later.headBytes_; ++k)
            finder_.Feed({&later.head_[k], 1}, later.headPositions_[k]);
        finder_.Finish();
        count_.Append(later.count_);
    }

  private:
    // A start code, its code byte and the field bytes asked for.
    static constexpr std::size_t kHeadBytes =
        3 + std::tuple_size_v<decltype(VideoStartCode::fields)>;

    void Keep(const PayloadPiece& piece) {
        for (std::size_t k = 0; k < piece.bytes.size() && headBytes_ < kHeadBytes; ++k) {
            head_[headBytes_] = piece.bytes[k];
            headPositions_[headBytes_] = piece.position + static_cast<std::int64_t>(k);
            ++headBytes_;
        }
        keepHead_ = headBytes_ < kHeadBytes;
    }

    VideoStartCodeFinder finder_;
    PictureCount count_;
    std::int64_t countBefore_ = std::numeric_limits<std::int64_t>::max();
    bool keepHead_;
    std::array<std::uint8_t, kHeadBytes> head_{};
    std::array<std::int64_t, kHeadBytes> headPositions_{};
    std::size_t headBytes_ = 0;
};

// A source that ends (as a failed read does) once `stop` is set.
class StoppableSource : public ByteSource {
  public:
    StoppableSource(ByteSource& inner, const std::atomic<bool>& stop)
        : inner_(inner), stop_(stop) {}
    std::span<const std::uint8_t> View(std::int64_t pos, std::size_t want) override {
        if (stop_.load(std::memory_order_relaxed)) return {};
        return inner_.View(pos, want);
    }
    bool Ok() const override { return inner_.Ok(); }
    const std::string& Reason() const override { return inner_.Reason(); }

  private:
    ByteSource& inner_;
    const std::atomic<bool>& stop_;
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

std::optional<VideoStreamSummary> WalkVideoStreamInHalves(ByteSource& first, ByteSource& second,
                                                          std::int64_t meet,
                                                          ProgressObserver* progress,
                                                          std::size_t step, bool* joined) {
    if (joined) *joined = false;
    PictureCounter later(/*keepHead=*/true);
    std::atomic<bool> stop{false};
    StoppableSource secondHalf(second, stop);
    std::jthread worker([&] {
        ReadStreams(secondHalf, later, {}, meet);
        later.EndPayload();
    });

    std::optional<ObservedSource> observed;
    if (progress) observed.emplace(first, *progress, static_cast<std::uint64_t>(meet - 1), step);
    ByteSource& firstHalf = observed ? static_cast<ByteSource&>(*observed) : first;
    PictureCounter counter;
    const bool met = ReadStreamsUpTo(firstHalf, counter, {}, meet);
    // The second half is not needed when the first read on to the end, nor after a failure.
    if (!met || !firstHalf.Ok()) stop = true;
    worker.join();
    if (!firstHalf.Ok()) return std::nullopt;
    if (met) {
        if (!second.Ok()) return std::nullopt;
        counter.TakeOver(later);
        if (joined) *joined = true;
    }
    return counter.Finish(/*programStream=*/true);
}

std::optional<VideoStreamSummary> WalkVideoFile(FileReader& file, ProgressObserver* progress,
                                                std::size_t step) {
    if (!file.Ok()) return std::nullopt;
    if (auto handed = TakeHandedOver(file.Stamp())) return handed;
    // A long program stream in halves, the second read through its own window of the same file.
    if (file.Size() >= kWalkInHalvesFrom && std::thread::hardware_concurrency() >= 2 &&
        LayoutOf(file) == StreamLayout::Program) {
        FileReader second = file.Reopened();
        if (const std::int64_t meet = NextPackStart(second, file.Size() / 2);
            second.Ok() && meet > 1)
            return WalkVideoStreamInHalves(file, second, meet, progress, step);
    }
    return WalkVideoStream(file, progress, static_cast<std::uint64_t>(file.Size()), step);
}

std::optional<VideoStreamSummary> WalkVideoStream(int fd, std::size_t blockSize,
                                                  ProgressObserver* progress) {
    FileReader file(fd, blockSize);
    return WalkVideoFile(file, progress, blockSize);
}

std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path, std::size_t blockSize,
                                                  ProgressObserver* progress) {
    FileReader file(path, blockSize);
    return WalkVideoFile(file, progress, blockSize);
}

}  // namespace tolvane
