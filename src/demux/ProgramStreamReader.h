// Reading the elementary streams of a program stream as a decoder does: pack headers (MPEG-1 and
// MPEG-2, with their stuffing), system headers and the packets of streams that are not wanted are
// passed over by their lengths; the packet headers of wanted streams (stuffing, buffer size, time
// stamps, MPEG-2 header data) are skipped; what remains is handed on as payload, each piece with
// the file position of its first byte, so every payload byte keeps its place in the file.
//
// A source that does not begin with a pack start code is an elementary video stream: all of it is
// video payload, read as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/ByteSource.h"

namespace tolvane {

// The stream that is read as the video: the first MPEG video stream.
inline constexpr std::uint8_t kVideoStream = 0xE0;
// The first MPEG audio stream.
inline constexpr std::uint8_t kAudioStream = 0xC0;

struct PayloadPiece {
    std::uint8_t stream = 0;              // kVideoStream or kAudioStream
    std::span<const std::uint8_t> bytes;  // consecutive bytes of the file
    std::int64_t position = 0;            // 1-based file position of bytes[0]
    std::int64_t packStart = 0;           // position of the pack that holds them (0: none)
};

class PayloadSink {
  public:
    virtual ~PayloadSink() = default;
    // The next piece of a wanted stream's payload, in file order; false stops the reading.
    virtual bool Payload(const PayloadPiece& piece) = 0;
};

struct WantedStreams {
    bool video = true;
    bool audio = false;
};

enum class StreamLayout { Program, Elementary, Empty };

// How the source is laid out: a program stream when its first four bytes are a pack start code.
StreamLayout LayoutOf(ByteSource& source);

// Reads the payload of the wanted streams from 1-based position `from` on, until the source ends
// or the sink says stop. In a program stream a start inside a pack goes back to that pack's start
// (found behind `from` and checked by following the headers up to `from`); bytes that follow no
// header (damage, a cut) are passed over up to the next pack, system header or packet start code.
// The result is the layout that was read.
StreamLayout ReadStreams(ByteSource& source, PayloadSink& sink, const WantedStreams& wanted,
                         std::int64_t from = 1);

// Reads a program stream from its start as ReadStreams does, until a pack, system header or
// packet of the walk starts at `meet` (where a ReadStreams from the pack at `meet` goes on) or
// the source ends or the sink says stop. True when the walk came to `meet`: then it handed on
// exactly the payload that lies before it, and a reading from `meet` hands on the rest.
bool ReadStreamsUpTo(ByteSource& source, PayloadSink& sink, const WantedStreams& wanted,
                     std::int64_t meet);

// The first pack start code at or behind `from` whose pack and the headers that follow it lead
// on to further headers (or to the end of the source), or 0 when none does.
std::int64_t NextPackStart(ByteSource& source, std::int64_t from);

// The start of the pack that holds position `pos` of a program stream, or 0 when none is found
// within the distance a pack can have (its headers are followed from the candidate to `pos`).
std::int64_t PackHolding(ByteSource& source, std::int64_t pos);

}  // namespace tolvane
