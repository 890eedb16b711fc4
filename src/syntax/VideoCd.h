// The Video-CD values of the stream headers: what the Video-CD values button writes, what the
// batch keeps or puts in, and what the check list judges against. A Video-CD is NTSC (352×240 at
// 29.97 or 23.976 frames/s) or PAL (352×288 at 25 frames/s); every other value is the same for
// both.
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

// The 625-line counterparts of the frame values above.
inline constexpr std::int32_t kPalFrameHeight = 288;
inline constexpr int kPalAspectRatioCode = 8;  // 0.9157
inline constexpr int kPalFrameRateCode = 3;    // 25.000

enum class VideoSystem { Ntsc, Pal };

// The frame values that differ between the two systems.
struct SystemFrameValues {
    std::int32_t width;
    std::int32_t height;
    int aspectRatioCode;
    int frameRateCode;  // the rate a stream of another rate becomes
};

inline constexpr SystemFrameValues FrameValuesOf(VideoSystem system) {
    return system == VideoSystem::Pal
               ? SystemFrameValues{kFrameWidth, kPalFrameHeight, kPalAspectRatioCode,
                                   kPalFrameRateCode}
               : SystemFrameValues{kFrameWidth, kFrameHeight, kAspectRatioCode, kFrameRateCode};
}

// A stream coded at 25 frames/s is a PAL one; any other rate is judged as NTSC.
inline constexpr VideoSystem SystemOfFrameRate(int code) {
    return code == kPalFrameRateCode ? VideoSystem::Pal : VideoSystem::Ntsc;
}

// The system's name as the check list shows it.
inline constexpr const char* SystemName(VideoSystem system) {
    return system == VideoSystem::Pal ? "PAL" : "NTSC";
}

// A Video-CD .DAT file as a mounted disc shows it: a RIFF file of form type "CDXA" holding the raw
// sectors. Its first 15 bytes are "RIFF", the RIFF size (not looked at), the form type "CDXA" and
// the first chunk's identifier "fmt".
inline bool IsDatFile(std::string_view head) {
    return head.size() >= 15 && head.substr(0, 4) == "RIFF" && head.substr(8, 7) == "CDXAfmt";
}

// The frame rates an NTSC Video-CD may have.
inline bool IsVideoCdFrameRate(int code) {
    return code == kFrameRateCode || code == kFilmFrameRateCode;
}

// The frame rates a Video-CD of this system may have.
inline bool IsVideoCdFrameRate(VideoSystem system, int code) {
    return system == VideoSystem::Pal ? code == kPalFrameRateCode : IsVideoCdFrameRate(code);
}

// Every channel mode but mono is allowed.
inline bool IsVideoCdAudioMode(int mode) { return mode != static_cast<int>(AudioMode::Mono); }

}  // namespace tolvane::syntax::vcd
