// The bit rates as a table of comma-separated values, one line for each interval: the same lines
// for tolvane-cli and the window's export.
#pragma once

#include <string>

#include "bitrate/CodedPictures.h"
#include "bitrate/RateIntervals.h"
#include "bitrate/VbvModel.h"

namespace tolvane {

// The header line (without its line end); per picture it goes on with the picture's type,
// position, sizes, display time and the buffer's fullness in bytes.
std::string RateCsvHeader(RateInterval interval);

// One line (without its line end) for `span` of the file `file` (quoted as CSV quotes).
std::string RateCsvLine(const std::string& file, const CodedPictures& stream, const VbvResult& vbv,
                        const RateSpan& span, RateInterval interval);

// Bits as whole bytes, rounded up (a fullness of -0.5 bytes is 0, one of 0.1 bytes is 1).
std::int64_t WholeBytesOf(double bits);

}  // namespace tolvane
