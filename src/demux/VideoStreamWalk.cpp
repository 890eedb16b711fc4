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

}  // namespace

std::optional<VideoStreamSummary> WalkVideoStream(ByteSource& source) {
    VideoStreamSummary summary;
    PictureCounter counter(summary);
    summary.programStream = ReadStreams(source, counter, {}) == StreamLayout::Program;
    counter.Finish();
    if (!source.Ok()) return std::nullopt;
    return summary;
}

std::optional<VideoStreamSummary> WalkVideoStream(int fd, std::size_t blockSize) {
    FileReader file(fd, blockSize);
    if (!file.Ok()) return std::nullopt;
    return WalkVideoStream(file);
}

std::optional<VideoStreamSummary> WalkVideoStream(const std::string& path, std::size_t blockSize) {
    FileReader file(path, blockSize);
    if (!file.Ok()) return std::nullopt;
    return WalkVideoStream(file);
}

}  // namespace tolvane
