#include "editing/CheckList.h"

#include "common/Numbers.h"
#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

// Whether the selected entry of a list is the one with `code` (a list without a selection is not).
bool Selected(const FieldValues& f, CodeList list, int code) {
    return f.SelectedCode(list) == code;
}

bool Passes(CheckRow row, const FieldValues& f, const CheckListFileValues& file,
            syntax::vcd::VideoSystem system) {
    namespace vcd = syntax::vcd;
    const vcd::SystemFrameValues frame = vcd::FrameValuesOf(system);
    switch (row) {
        case CheckRow::VideoPadding:
            return file.HasVideoPaddingPack;
        case CheckRow::AudioPadding:
            return file.HasAudioPaddingPack;
        case CheckRow::FrameSize:
            return ReadLeadingNumber(f.FrameWidth) == frame.width &&
                   ReadLeadingNumber(f.FrameHeight) == frame.height;
        case CheckRow::AspectRatio:
            return Selected(f, CodeList::AspectRatio, frame.aspectRatioCode);
        case CheckRow::VBVBuffer:
            return ReadLeadingNumber(f.VBVBuffer) == vcd::kVbvBufferSize;
        case CheckRow::FrameRate: {
            const auto rate = f.SelectedCode(CodeList::FrameRate);
            return rate && vcd::IsVideoCdFrameRate(system, *rate);
        }
        // Only rates above the limit fail, not every rate other than the one the button writes.
        case CheckRow::VideoBitRate:
            return !(ReadLeadingNumber(f.VideoBitRate) > vcd::kMaxVideoBitRate);
        case CheckRow::VideoPackSize:
            return file.VideoPackSize == vcd::kPackBytes;
        case CheckRow::AudioBitRate:
            return Selected(f, CodeList::AudioBitRate, vcd::kAudioBitRateIndex);
        case CheckRow::SamplingRate:
            return Selected(f, CodeList::SamplingRate, vcd::kSamplingRateIndex);
        // Joint stereo passes as well as stereo and dual channel; so does a list without selection.
        case CheckRow::AudioMode: {
            const auto mode = f.SelectedCode(CodeList::AudioMode);
            return !mode || vcd::IsVideoCdAudioMode(*mode);
        }
        case CheckRow::AudioPackSize:
            return file.AudioPackSize == vcd::kPackBytes;
    }
    return false;
}

}  // namespace

CheckListFileValues CheckListFileValuesOf(const MpegInfo& info) {
    return {info.HasVideoPaddingPack, info.HasAudioPaddingPack, info.VideoPackSize,
            info.AudioPackSize};
}

CheckVerdicts JudgeVideoCdRules(const FieldValues& fields, const CheckListFileValues& file) {
    CheckVerdicts v;
    v.system = SystemOfFields(fields);
    for (const CheckRow row : kCheckRuleOrder) {
        const bool passed = Passes(row, fields, file, v.system);
        v.passed[static_cast<std::size_t>(row)] = passed;
        v.allPassed = v.allPassed && passed;
    }
    return v;
}

}  // namespace tolvane
