// Start codes of a video elementary stream handed over piece by piece (the payload of its
// packets): a start code whose bytes are split between two pieces is found, and each one is told
// with the file position of its first byte, its place in the payload and the bytes that follow it
// in the payload (its header fields), however the pieces are cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tolvane {

struct VideoStartCode {
    std::uint8_t code = 0;                 // the fourth byte
    std::int64_t position = 0;             // 1-based file position of its first byte (00)
    std::int64_t payloadOffset = 0;        // bytes of video payload before its first byte
    std::array<std::uint8_t, 8> fields{};  // the payload bytes behind it (zeros past the end)
    std::uint8_t fieldCount = 0;           // how many of `fields` the payload held
    std::int64_t fieldsPosition = 0;       // file position of fields[0] (0: none held)
    // The start code and its held field bytes are consecutive bytes of the file (no pack or
    // packet header lies between any two of them), so they can be changed in place as one piece.
    bool together = true;
};

class VideoStartCodeListener {
  public:
    virtual ~VideoStartCodeListener() = default;
    // A start code of a kind that was asked for, with its fields; false stops the feeding.
    virtual bool StartCode(const VideoStartCode& code) = 0;
};

class VideoStartCodeFinder {
  public:
    // `fieldBytes[c]` is how many bytes behind a start code with code byte c are collected
    // (at most 8); a negative value passes that kind over.
    VideoStartCodeFinder(const std::array<std::int8_t, 256>& fieldBytes,
                         VideoStartCodeListener& listener)
        : fieldBytes_(fieldBytes), listener_(listener), skipSlices_(SlicesPassedOver(fieldBytes)) {}

    // The next piece of payload, whose first byte stands at file position `position`; false when
    // the listener stopped.
    bool Feed(std::span<const std::uint8_t> bytes, std::int64_t position);
    // The payload has ended: start codes still waiting for field bytes are told with zeros.
    bool Finish();
    // Bytes of payload fed so far.
    std::int64_t PayloadBytes() const { return offset_; }

  private:
    struct Pending {
        VideoStartCode code;
        std::size_t need = 0;
        std::size_t have = 0;
        std::int64_t last = 0;  // file position of the last byte held so far
    };
    // A start code whose code byte stands at `codePosition` and whose following payload bytes in
    // the current piece are `behind` (from file position codePosition + 1 on).
    bool Found(std::uint8_t code, std::int64_t position, std::int64_t codePosition,
               std::int64_t payloadOffset, std::span<const std::uint8_t> behind,
               std::int64_t behindPosition);
    bool TellReady();
    // True when no slice start code (01 to AF) is asked for: the search then leaves them out.
    static bool SlicesPassedOver(const std::array<std::int8_t, 256>& fieldBytes);
    // The file position of the byte `back` places before index k of the current piece.
    std::int64_t PositionBefore(std::size_t k, std::size_t back) const;

    std::array<std::int8_t, 256> fieldBytes_;
    VideoStartCodeListener& listener_;
    bool skipSlices_;
    std::vector<Pending> pending_;
    std::int64_t offset_ = 0;    // payload bytes before the current piece
    std::int64_t position_ = 0;  // file position of the current piece
    // The last two payload bytes before the current piece and their file positions (-1: none).
    int prev1_ = -1, prev2_ = -1;
    std::int64_t prevPos1_ = 0, prevPos2_ = 0;
    // 00 00 01 ended the last piece: its code byte is the first byte of the next one.
    bool codeNext_ = false;
    std::int64_t codeNextPosition_ = 0;
};

// The search for the end of a start code prefix (00 00 01) that the finder uses: the smallest k
// >= from (from >= 2) at which b[k - 2], b[k - 1], b[k] are 00 00 01, or n. With `skipSlices`, a
// prefix whose code byte b[k + 1] is that of a slice (01 to AF) may be passed over (one whose code
// byte lies beyond n never is). The finder runs the best kind the processor has; tests run every
// kind that it supports.
namespace prefix_search {
enum class Kind { Plain, Sse2, Avx2 };
Kind Best();
bool Supported(Kind kind);
std::size_t FindPrefixEnd(const std::uint8_t* b, std::size_t n, std::size_t from, Kind kind,
                          bool skipSlices = false);
}  // namespace prefix_search

}  // namespace tolvane
