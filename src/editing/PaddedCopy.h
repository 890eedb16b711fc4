// The copy of a Video-CD stream with an audio padding pack added: the first pack (the video
// padding pack) stands twice, the second copy marked as the audio padding pack, and the edit
// fields' header values are written at the shifted header positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/MpegInfo.h"
#include "common/Progress.h"
#include "editing/EditFields.h"

namespace tolvane {

// A final ".MPG" (any case) becomes "_Tolv.MPG"; any other path gets "_Tolv.MPG" appended.
std::string PaddedCopyPath(std::string_view sourcePath);

// The copy moves the source in blocks of at most this many bytes.
inline constexpr std::size_t kCopyBlockBytes = 5'000'000;

struct PaddedCopyRequest {
    std::string sourcePath;
    std::string outputPath;
    MpegInfo info;        // VideoPaddingPackSize, the two header positions and stored bytes
    FieldValues fields;   // the values to write
    // Called with the size of each block as it is copied (tests watch the block sizes).
    std::function<void(std::size_t)> onBlock;
    // Told the bytes copied after each block; may stop the copy, which then fails.
    ProgressObserver* progress = nullptr;
};

// Creates the output empty, checks everything (a video padding pack, header positions inside the
// source, field values that fit their bits) and only then copies: the first S bytes, the whole
// source, byte S + 26 set to C0, the ten header bytes at their positions + S. The source is only
// read. False on any failure; the output then holds what was written of it.
bool WritePaddedCopy(const PaddedCopyRequest& request);

}  // namespace tolvane
