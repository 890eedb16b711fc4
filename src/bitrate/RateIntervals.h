// Bit rates over a stream's pictures: per second, per GOP and per picture, and what they come to.
//
// A picture's bits are its coded bytes with the headers before it (CodedPicture::Bits), its time
// is its decode slot, and it lasts a frame period of its part. A second's interval holds the
// pictures whose decode slot falls in that second of the stream's time line; a GOP's, the
// pictures from one GOP header to the next (the pictures before the first GOP header, or before
// the first one of a part, form one of their own). An interval's rate is its bits over the play
// time of its pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bitrate/CodedPictures.h"

namespace tolvane {

enum class RateInterval { Second, Gop, Picture };

struct RateSpan {
    double start = 0;     // seconds: the decode slot of its first picture
    double duration = 0;  // seconds: the play time of its pictures
    std::int64_t bits = 0;
    std::int32_t firstPicture = 0;
    std::int32_t pictures = 0;

    double Rate() const { return duration > 0 ? static_cast<double>(bits) / duration : 0.0; }
};

std::vector<RateSpan> RateSpans(const CodedPictures& stream, RateInterval interval);

struct RateSummary {
    std::int64_t bits = 0;
    double duration = 0;
    double average = 0;  // bit/s over the whole play time
    // The lowest and highest rate of the intervals asked for (nothing without pictures).
    std::optional<RateSpan> lowest;
    std::optional<RateSpan> highest;
    // The highest one-second rate against the rate the first sequence header states. Seconds
    // with room left for another picture (the end of a part) count only when there is no whole
    // one.
    std::optional<RateSpan> peakSecond;
    std::int64_t statedRate = 0;  // bit/s; 0 without a sequence header
    bool PeakAboveStated() const {
        return peakSecond && statedRate > 0 && peakSecond->Rate() > static_cast<double>(statedRate);
    }
};

RateSummary SummariseRates(const CodedPictures& stream, RateInterval interval);

}  // namespace tolvane
