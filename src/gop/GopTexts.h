// The texts of the GOP report: what each code of a header field reads as in the report, and the
// time code converted to a picture number.
#pragma once

#include <cstdint>
#include <string>

namespace tolvane {

// picture_coding_type 0..7 with its separator: "I : ", "Reserved(5) : ".
const char* GopPictureTypeText(int codingType);

// The aspect ratio table of the report, 32 entries: 0..15 are the pel aspect ratios of MPEG-1
// ("1.0950"), 16..31 the display aspect ratios of MPEG-2 ("4:3"). The index is the table offset
// (0, or 16 once the stream is known to be MPEG-2) plus the 4-bit code.
inline constexpr int kMpeg2AspectTableOffset = 16;
const char* GopAspectRatioText(int index);

// picture_rate 0..15: "29.97 fps", "Forbidden(0)", "Reserved(9)".
const char* GopFrameRateText(int code);
// The number the frame-rate text starts with (29.97 for code 4); 0 for the codes without a rate.
double GopFrameRateValue(int code);

const char* ClosedGopText(bool closedGop);     // "Closed GOP True" / "Closed GOP False"
const char* BrokenLinkText(bool brokenLink);   // "Broken Link True" / "Broken Link False"
const char* TimeCodeModeText(bool dropFrame);  // "Drop Frame" / "Non Drop Frame"

// The first MPEG audio frame header: layer code 0..3, bit-rate index 0..15, sampling-frequency
// index 0..3, mode 0..3.
const char* AudioLayerText(int layerCode);  // 2 "MPEG1 Audio Layer 2", 0 "Reserved(0)"
// "224 kbps", "Free", "Forbidden(15)"; the layer code is 1..3.
std::string AudioBitRateText(int layerCode, int bitRateIndex);
const char* AudioSamplingRateText(int index);  // "44.1 kHz"
const char* AudioModeText(int mode);           // "Joint Stereo"

// A GOP header's time code as a picture number, computed exactly with the rate as the decimal it
// is written as (29.97 = 2997 / 100; a rate is taken to the nearest thousandth):
//   t = hours × 60 × 60 × rate + minutes × 60 × rate + seconds × rate + pictures, raised to the
//       next whole number when it has a fraction.
// A drop-frame time code gives t. Otherwise, with nominal = the rate rounded to a whole number,
// n = trunc(t / rate × nominal) is the picture that the time code counts at the nominal rate, and
// h:m:s:f the real elapsed time of picture n at the true rate (29.97 fps, 0:1:0:0 gives 1800 and
// 0:1:0:1). With no frame rate known (0) a time code cannot be turned into elapsed time: it
// gives t, as a drop-frame one does. The fields are those of a GOP header (each below 64).
struct TimeCodeFrame {
    std::int64_t frame = 0;  // t, or n when converted
    bool converted = false;  // h:m:s:f hold the elapsed time
    std::int64_t hours = 0, minutes = 0, seconds = 0, pictures = 0;
};
TimeCodeFrame TimeCodeFrameOf(int hours, int minutes, int seconds, int pictures, double frameRate,
                              bool dropFrame);

// The text behind the time code in the report: " -> h:m:s:f = n" when converted, else " = t".
std::string TimeCodeFrameText(int hours, int minutes, int seconds, int pictures, double frameRate,
                              bool dropFrame);

}  // namespace tolvane
