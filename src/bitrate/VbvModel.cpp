#include "bitrate/VbvModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "syntax/CodeTables.h"

namespace tolvane {
namespace {

constexpr std::int64_t kVariableBitRateUnits = 0x3FFFF;
constexpr std::uint16_t kNoVbvDelay = 0xFFFF;
constexpr double kVbvDelayClock = 90000;
constexpr std::int64_t kStartCodeBytes = 4;
constexpr double kBitRateUnit = syntax::kBitRateUnit;

VbvPart Judge(const SequencePart& part) {
    VbvPart model;
    if (!part.hasHeader) {
        model.state = VbvPartState::NoSequenceHeader;
    } else if (part.header.bitRateUnits == kVariableBitRateUnits || part.header.bitRateUnits == 0) {
        model.state = VbvPartState::VariableBitRate;
    } else if (part.header.vbvUnits == 0) {
        model.state = VbvPartState::NoBufferSize;
    } else if (syntax::FrameRateOfCode(part.header.frameRateCode) == std::nullopt) {
        model.state = VbvPartState::NoFrameRate;
    }
    if (part.hasHeader) {
        model.bitRate = static_cast<double>(part.header.BitRate());
        model.bufferBits = static_cast<double>(part.header.VbvBufferSize()) * 8;
    }
    return model;
}

void ModelPart(const CodedPictures& stream, const SequencePart& part, VbvPart& model,
               VbvResult& result) {
    if (part.pictures == 0) return;
    const auto first = static_cast<std::size_t>(part.firstPicture);
    const CodedPicture& opening = stream.pictures[first];
    double rate = model.bitRate;
    const double buffer = model.bufferBits;
    const double partBits = static_cast<double>(part.endOffset - part.startOffset) * 8;
    // Bits of the part up to `offset` (payload bytes).
    const auto bitsUpTo = [&](std::int64_t offset) {
        return static_cast<double>(offset - part.startOffset) * 8;
    };
    const auto startOf = [](const CodedPicture& p) { return p.endOffset - p.size; };
    model.variableRate = opening.vbvDelay == kNoVbvDelay;
    if (!model.variableRate) {
        // The header's bit_rate is the stream's rate rounded up to 400 bit/s, so the bits may come
        // in a little slower; the first and last vbv_delay tell how fast: the bits between the two
        // start codes came in over the frame periods between the decodes less the change of the
        // delay. Within the rounding that rate is taken, else the stated one.
        std::size_t last = first + static_cast<std::size_t>(part.pictures) - 1;
        while (last > first && stream.pictures[last].vbvDelay == kNoVbvDelay) --last;
        if (last > first) {
            const CodedPicture& closing = stream.pictures[last];
            const double span = static_cast<double>(last - first) * part.Period() -
                                (closing.vbvDelay - opening.vbvDelay) / kVbvDelayClock;
            const double bits = bitsUpTo(startOf(closing)) - bitsUpTo(startOf(opening));
            const double delivered = span > 0 ? bits / span : 0;
            if (delivered <= rate && delivered > rate - kBitRateUnit) rate = delivered;
        }
        model.bitRate = rate;
    }
    // The bits that have come in by the current picture's decode time.
    double arrived = 0;
    if (model.variableRate) {
        arrived = std::min(buffer, partBits);
        model.firstDecode = arrived / rate;
    } else {
        model.firstDecode =
            bitsUpTo(startOf(opening) + kStartCodeBytes) / rate + opening.vbvDelay / kVbvDelayClock;
    }
    const double slack = rate / kVbvDelayClock;
    const double period = part.Period();
    for (std::int32_t k = 0; k < part.pictures; ++k) {
        const std::size_t i = first + static_cast<std::size_t>(k);
        const CodedPicture& picture = stream.pictures[i];
        if (!model.variableRate) {
            arrived = std::min(rate * (model.firstDecode + k * period), partBits);
        } else if (k > 0) {
            // The input waits while the buffer is full.
            const double removed = bitsUpTo(stream.pictures[i - 1].endOffset);
            arrived = std::min({arrived + rate * period, removed + buffer, partBits});
        }
        const double before = arrived - bitsUpTo(startOf(picture) + kStartCodeBytes);
        const double after = arrived - bitsUpTo(picture.endOffset);
        result.before[i] = static_cast<float>(before);
        result.after[i] = static_cast<float>(after);
        const auto index = static_cast<std::int32_t>(i);
        if (after < -slack)
            result.violations.push_back(
                {VbvViolationKind::Underflow, index, stream.DecodeTime(i), -after});
        if (before > buffer + slack)
            result.violations.push_back(
                {VbvViolationKind::Overflow, index, stream.DecodeTime(i), before - buffer});
        // Once the part's last bit is in, what is left drains to nothing: no margin to tell.
        const bool allIn = arrived >= partBits;
        if (!allIn && (!result.lowestPicture || after < result.lowest)) {
            result.lowest = after;
            result.lowestPicture = index;
        }
        if (!result.highestPicture || before > result.highest) {
            result.highest = before;
            result.highestPicture = index;
        }
    }
}

}  // namespace

VbvResult ModelVbv(const CodedPictures& stream) {
    VbvResult result;
    const float none = std::numeric_limits<float>::quiet_NaN();
    result.before.assign(stream.pictures.size(), none);
    result.after.assign(stream.pictures.size(), none);
    for (const SequencePart& part : stream.parts) {
        VbvPart model = Judge(part);
        if (model.state == VbvPartState::Modelled) ModelPart(stream, part, model, result);
        result.parts.push_back(model);
    }
    return result;
}

}  // namespace tolvane
