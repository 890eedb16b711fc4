/*
 * Splits a stream's pictures, in decode order, into runs of neighbours that share a key: their
 * decode second, their part and GOP, or the picture itself. RateSpans begins a run wherever the
 * key changes and adds each picture's bits and its part's frame period to it. SummariseRates takes
 * the lowest and highest run of the interval asked for, and builds a second set of runs by second
 * to find the peak second.
 */
#include "bitrate/RateIntervals.h"

#include <cmath>

namespace tolvane {
namespace {

// The key that puts a picture into its interval.
std::int64_t KeyOf(const CodedPictures& stream, std::size_t i, RateInterval interval) {
    switch (interval) {
        case RateInterval::Second:
            // A hair of slack so that a slot computed as 0.99999… falls into its second.
            return static_cast<std::int64_t>(std::floor(stream.DecodeTime(i) + 1e-9));
        // Part in the high 32 bits and gop + 1 below, so part 1 with gop 4 gives 2^32 + 5 and gop
        // -1 gives 0; since gop_ is not reset per part, the part keeps a new part's pictures out
        // of the last GOP of the one before.
        case RateInterval::Gop:
            // A new part starts a new interval even without a GOP header.
            return (static_cast<std::int64_t>(stream.pictures[i].part) << 32) +
                   stream.pictures[i].gop + 1;
        case RateInterval::Picture:
            break;
    }
    return static_cast<std::int64_t>(i);
}

}  // namespace

std::vector<RateSpan> RateSpans(const CodedPictures& stream, RateInterval interval) {
    std::vector<RateSpan> spans;
    std::int64_t key = 0;
    for (std::size_t i = 0; i < stream.pictures.size(); ++i) {
        const CodedPicture& picture = stream.pictures[i];
        const std::int64_t k = KeyOf(stream, i, interval);
        if (spans.empty() || k != key) {
            RateSpan span;
            span.start = stream.DecodeTime(i);
            span.firstPicture = static_cast<std::int32_t>(i);
            spans.push_back(span);
            key = k;
        }
        RateSpan& span = spans.back();
        span.bits += picture.Bits();
        // Each picture adds its own part's period, so a second-long span that crosses into a part
        // with another frame rate still sums correctly.
        span.duration += stream.parts[static_cast<std::size_t>(picture.part)].Period();
        ++span.pictures;
    }
    return spans;
}

RateSummary SummariseRates(const CodedPictures& stream, RateInterval interval) {
    RateSummary summary;
    summary.bits = stream.TotalBits();
    summary.duration = stream.Duration();
    if (summary.duration > 0)
        summary.average = static_cast<double>(summary.bits) / summary.duration;
    // The stated rate is that of the first part that has a sequence header.
    for (const SequencePart& part : stream.parts) {
        if (part.hasHeader) {
            summary.statedRate = part.header.BitRate();
            break;
        }
    }
    for (const RateSpan& span : RateSpans(stream, interval)) {
        if (!summary.lowest || span.Rate() < summary.lowest->Rate()) summary.lowest = span;
        if (!summary.highest || span.Rate() > summary.highest->Rate()) summary.highest = span;
    }
    std::optional<RateSpan> anySecond;
    for (const RateSpan& span : RateSpans(stream, RateInterval::Second)) {
        if (!anySecond || span.Rate() > anySecond->Rate()) anySecond = span;
        // A second counts as whole when no further picture would fit into it.
        const double period =
            stream
                .parts[static_cast<std::size_t>(
                    stream.pictures[static_cast<std::size_t>(span.firstPicture)].part)]
                .Period();
        if (span.duration + period > 1 - 1e-9 &&
            (!summary.peakSecond || span.Rate() > summary.peakSecond->Rate()))
            summary.peakSecond = span;
    }
    // When no second is whole, as with a stream under a second long, the highest second of any
    // length is used.
    if (!summary.peakSecond) summary.peakSecond = anySecond;
    return summary;
}

}  // namespace tolvane
