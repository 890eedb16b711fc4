// The Video-CD check list: twelve properties of the shown file judged against the Video-CD values
// of its system (PAL for a 25 frames/s stream, NTSC otherwise). The judgement reads the main
// window's fields as they stand (edited values are judged as shown); only the padding packs and the
// pack sizes come from the analysed file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editing/EditFields.h"

namespace tolvane {

// What the check list takes from the analysed file rather than from the edit fields: the two
// padding-pack flags and the pack sizes that the main window's labels show.
struct CheckListFileValues {
    bool HasVideoPaddingPack = false;
    bool HasAudioPaddingPack = false;
    std::int32_t VideoPackSize = 0;
    std::int32_t AudioPackSize = 0;
};
CheckListFileValues CheckListFileValuesOf(const MpegInfo& info);

// The twelve rows in screen order (video rows, then audio rows).
enum class CheckRow : std::size_t {
    VideoPadding,
    FrameSize,
    AspectRatio,
    VBVBuffer,
    FrameRate,
    VideoBitRate,
    VideoPackSize,
    AudioPadding,
    AudioBitRate,
    SamplingRate,
    AudioMode,
    AudioPackSize,
};
inline constexpr std::size_t kCheckRows = 12;

// The order in which the rules are judged, which is not the order of the rows on screen: the two
// padding packs come first.
inline constexpr std::array<CheckRow, kCheckRows> kCheckRuleOrder{
    CheckRow::VideoPadding, CheckRow::AudioPadding, CheckRow::FrameSize,    CheckRow::AspectRatio,
    CheckRow::VBVBuffer,    CheckRow::FrameRate,    CheckRow::VideoBitRate, CheckRow::VideoPackSize,
    CheckRow::AudioBitRate, CheckRow::SamplingRate, CheckRow::AudioMode,    CheckRow::AudioPackSize,
};

struct CheckVerdicts {
    std::array<bool, kCheckRows> passed{};  // by row, in screen order
    bool allPassed = true;
    syntax::vcd::VideoSystem system = syntax::vcd::VideoSystem::Ntsc;  // judged against

    bool Passed(CheckRow row) const { return passed[static_cast<std::size_t>(row)]; }
};

// Judges each row against the Video-CD values of the fields' system (SystemOfFields).
CheckVerdicts JudgeVideoCdRules(const FieldValues& fields, const CheckListFileValues& file);

}  // namespace tolvane
