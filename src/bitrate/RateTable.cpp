/*
 * Turns rate spans into comma-separated lines for export. The header's columns depend on the
 * interval. A per-picture line also carries that span's picture: its type, position and sizes, its
 * display time and its buffer fullness in whole bytes, taken from the VBV result. The lines have
 * no line end, so callers join them.
 */
#include "bitrate/RateTable.h"

#include <cmath>

#include "common/Numbers.h"

namespace tolvane {
namespace {

// Each quote inside is doubled and the whole is wrapped in quotes, so a name holding commas or
// quotes stays one field: a"b becomes "a""b".
std::string CsvQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Rounds up: 12 bits are 1.5 bytes, which gives 2. -4 bits are -0.5 bytes, which ceil turns to -0
// and the cast to 0.
std::int64_t WholeBytesOf(double bits) { return static_cast<std::int64_t>(std::ceil(bits / 8)); }

std::string RateCsvHeader(RateInterval interval) {
    std::string line = "File,Start,Duration,FirstPicture,Pictures,Bits,BitRate";
    if (interval == RateInterval::Picture)
        line += ",Type,Position,Size,HeaderBytes,DisplayTime,VbvBefore,VbvAfter";
    return line;
}

std::string RateCsvLine(const std::string& file, const CodedPictures& stream, const VbvResult& vbv,
                        const RateSpan& span, RateInterval interval) {
    std::string line = CsvQuoted(file) + "," + FormatFixed(span.start, 6) + "," +
                       FormatFixed(span.duration, 6) + "," + std::to_string(span.firstPicture) +
                       "," + std::to_string(span.pictures) + "," + std::to_string(span.bits) + "," +
                       FormatInteger(span.Rate());
    // Other intervals stop here, matching the shorter header.
    if (interval != RateInterval::Picture) return line;
    // For a picture span, firstPicture is the index of its one picture in the stream.
    const auto i = static_cast<std::size_t>(span.firstPicture);
    const CodedPicture& p = stream.pictures[i];
    line += std::string(",") + CodingTypeLetter(p.codingType) + "," + std::to_string(p.position) +
            "," + std::to_string(p.size) + "," + std::to_string(p.headerBytes) + "," +
            FormatFixed(stream.DisplayTime(i), 6) + ",";
    // Pictures of unmodelled parts hold NaN and get both buffer fields empty; the lone comma still
    // gives the line as many columns as the header.
    if (i < vbv.before.size() && !std::isnan(vbv.before[i]))
        line += std::to_string(WholeBytesOf(vbv.before[i])) + "," +
                std::to_string(WholeBytesOf(vbv.after[i]));
    else
        line += ",";
    return line;
}

}  // namespace tolvane
