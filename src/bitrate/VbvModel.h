// The video buffer verifier of an MPEG-1 stream: the decoder's buffer of the size the sequence
// header states fills with the video's bits at the bit rate it states, and each picture leaves it
// whole at its decode time, one frame period after the one before it. The headers before a
// picture (sequence and GOP headers, user data) and its start code leave with it; the fullness
// told for a picture is the buffer's just before its data leaves, with those already gone.
//
// Constant bit rate: the first picture is decoded its vbv_delay (90 kHz periods) after the last
// byte of its start code came in, and the bits come in at the stated rate without pause. The
// stated rate is the stream's rate rounded up to 400 bit/s; the rate the first and last pictures'
// vbv_delay give is taken instead when it lies within that rounding (an encoder that spends whole
// bits per picture delivers a few bit/s less, which over an hour would fill the buffer). The
// buffer underflows at a picture whose last bit has not come in by its decode time (the amount:
// the bits still missing) and overflows when, just before a picture's data leaves, more than the
// buffer size waits in it (the amount: the bits above the size).
//
// A first picture whose vbv_delay is FFFF gives no decode time: the stream is read as a
// variable-rate one. The buffer fills from empty at the stated rate (the highest rate) until it is
// full, the first picture is decoded then, and whenever the buffer is full no more bits come in
// until a picture leaves; such a buffer never overflows, and it underflows as above.
//
// The model keeps its schedule after a violation, so an underflow that the stream never catches
// up on is told at each picture it lasts. vbv_delay counts in 90 kHz periods, so the bits of one
// period at the stated rate are allowed either way.
//
// Each sequence part (streams joined end to end) restarts the model: its buffer starts empty when
// its first sequence header comes in, with its own rate, size and first vbv_delay. Parts without
// a sequence header, with the variable-rate code (3FFFF) or a bit rate of 0, without a buffer
// size or without a frame rate are not modelled.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bitrate/CodedPictures.h"

namespace tolvane {

enum class VbvPartState {
    Modelled,
    NoSequenceHeader,
    VariableBitRate,  // bit_rate 3FFFF (or 0)
    NoBufferSize,
    NoFrameRate,
};

struct VbvPart {
    VbvPartState state = VbvPartState::Modelled;
    double bitRate = 0;         // bit/s the bits come in at (see above)
    double bufferBits = 0;      // the buffer size in bits
    bool variableRate = false;  // the first vbv_delay is FFFF
    double firstDecode =
        0;  // seconds from its first sequence header's first bit to the first decode
};

enum class VbvViolationKind { Underflow, Overflow };

struct VbvViolation {
    VbvViolationKind kind = VbvViolationKind::Underflow;
    std::int32_t picture = 0;  // in decode order, from 0
    double time = 0;           // the picture's decode time on the stream's time line (seconds)
    double bits = 0;           // missing (underflow) or above the buffer size (overflow)
};

struct VbvResult {
    std::vector<VbvPart> parts;  // one for each sequence part
    std::vector<VbvViolation> violations;
    // The fullness in bits just before each picture's data leaves the buffer (its headers and
    // start code gone) and just after (NaN for pictures of parts that are not modelled).
    std::vector<float> before;
    std::vector<float> after;
    // The lowest fullness after a picture left (while bits of its part are still to come in)
    // and the highest before one, with their pictures; nothing when no picture was modelled.
    std::optional<std::int32_t> lowestPicture;
    std::optional<std::int32_t> highestPicture;
    double lowest = 0;
    double highest = 0;

    bool Modelled() const { return highestPicture.has_value(); }
    bool Passed() const { return violations.empty(); }
};

VbvResult ModelVbv(const CodedPictures& stream);

}  // namespace tolvane
