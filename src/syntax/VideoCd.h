// The Video-CD (NTSC) values of the stream headers: what the Video-CD values button writes, what
// the batch keeps or puts in, and what the check list judges against.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/AudioFrameHeader.h"

namespace tolvane::syntax::vcd {

inline constexpr std::int32_t kFrameWidth = 352;
inline constexpr std::int32_t kFrameHeight = 240;
inline constexpr int kAspectRatioCode = 12;   // 1.0950
inline constexpr int kFrameRateCode = 4;      // 29.970, what a rate of any other kind becomes
inline constexpr int kFilmFrameRateCode = 1;  // 23.976, the other rate a Video-CD may have
inline constexpr std::int32_t kVideoBitRate = 1'150'000;     // bit/s, as the button writes it
inline constexpr std::int32_t kMaxVideoBitRate = 1'152'000;  // the highest rate that passes
inline constexpr std::int32_t kVbvBufferSize = 40'960;       // bytes
inline constexpr int kAudioBitRateIndex = 11;                // 224000 bit/s
inline constexpr int kSamplingRateIndex = 0;                 // 44100 Hz
inline constexpr AudioMode kAudioMode = AudioMode::Stereo;   // what a mono stream becomes
inline constexpr std::int64_t kPackBytes = 2324;             // one Mode 2 Form 2 sector's data
inline constexpr std::int64_t kSectorBytes = 2352;  // one raw sector, as a DAT file holds it
inline constexpr std::int32_t kMuxRate = 3528;      // 176,400 bytes per second

// A Video-CD .DAT file as a mounted disc shows it: a RIFF file of form type "CDXA" holding the raw
// sectors. Its first 15 bytes are "RIFF", the RIFF size (not looked at), the form type "CDXA" and
// the first chunk's identifier "fmt".
inline bool IsDatFile(std::string_view head) {
    return head.size() >= 15 && head.substr(0, 4) == "RIFF" && head.substr(8, 7) == "CDXAfmt";
}

// The two frame rates a Video-CD may have.
inline bool IsVideoCdFrameRate(int code) {
    return code == kFrameRateCode || code == kFilmFrameRateCode;
}

// Every channel mode but mono is allowed.
inline bool IsVideoCdAudioMode(int mode) { return mode != static_cast<int>(AudioMode::Mono); }

}  // namespace tolvane::syntax::vcd
