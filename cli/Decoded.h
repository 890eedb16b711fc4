// The values that the headers' codes stand for, as the JSON records give them beside the codes.
#pragma once

#include "Records.h"

namespace tolvane::cli {

// The pel aspect ratio (height over width) of a sequence header code; null for codes 0 and 15.
Json AspectRatioOfCode(int code);
// FrameRateFps (a number) and FrameRateFraction ("30000/1001") of a picture_rate code; both null
// for a code without a rate.
void AddFrameRate(Json& record, int code);
// An MPEG-1 Layer II bit-rate index in bit/s; null for the free format and the bad index.
Json AudioBitRateOfIndex(int index);
// A sampling-frequency index in Hz; null for the reserved index.
Json SamplingRateOfIndex(int index);
// The channel mode's name as the VALUES options take it: stereo, joint, dual or mono.
Json AudioModeName(int mode);

}  // namespace tolvane::cli
