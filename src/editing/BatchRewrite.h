// The batch rewrite: many files rewritten in place with the main window's values. It does not use
// the stream scanner: it reads the start of each file and finds the two headers by a search of its
// own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Progress.h"
#include "editing/EditFields.h"
#include "editing/HeaderRewrite.h"

namespace tolvane {

// At most this many bytes of each file are read and searched.
inline constexpr std::size_t kBatchReadBytes = 5'000'004;

struct BatchOptions {
    bool writeRecoveryFile = true;  // WriteRecoveryFile
    bool keepVbv = true;            // FalseVBV: write the file's own VBV buffer size back
    bool keepFrameRate = true;      // FalseFrameRate: keep 23.976 / 25 / 29.97, others become 29.97
    bool keepAudioMode = true;      // FalseAudioMode: keep the file's mode, mono becomes stereo
    // A file whose recovery file cannot be written is left alone (the command line) rather than
    // rewritten without it (the window).
    bool requireRecoveryFile = false;
    FileIo* io = nullptr;  // the system's calls when null
    // Values the user set on purpose (the command line's --width / --height, --fps, --aspect).
    // Only these turn a Video-CD stream of one system (NTSC 352×240 at 29.97 or 23.976, PAL
    // 352×288 at 25) into the other; otherwise the other system's Video-CD frame size, aspect
    // ratio and rate among the values become the stream's own system's.
    bool frameSizeSet = false;
    bool frameRateSet = false;
    bool aspectRatioSet = false;
};

struct BatchHeaders {
    std::int64_t sequenceHeaderPos = 0;  // P: first byte after 00 00 01 B3
    std::array<std::uint8_t, 8> sequenceBytes{};
    std::int64_t audioHeaderPos = 0;  // Q: third byte of the first audio frame header
    std::array<std::uint8_t, 2> audioBytes{};
};

// Searches the start of a file (the bytes read) for the first sequence header of the video stream
// and the first audio frame header of audio stream C0, each read from its stream's payload as the
// analysis reads it (ListSequenceHeaders, FindFirstAudioHeader). Nothing when either is missing,
// cut by the end of `head`, or not in one piece (a sequence header whose 8 bytes are split by a
// pack or packet header cannot be rewritten in place).
std::optional<BatchHeaders> FindBatchHeaders(std::string_view head);

// What happened to one file of the batch. `rewrite.recovery` tells about its recovery file.
struct BatchFileOutcome {
    std::string path;
    std::string recoveryPath;  // "" when the option is off
    RewriteOutcome rewrite;
};

// Rewrites one file, locked against other writers from before its start is read until its new
// bytes are on disk. `buffer` is reused from file to file.
BatchFileOutcome RewriteBatchFile(const std::string& path, const FieldValues& mainFields,
                                  const BatchOptions& options, std::string& buffer);

// Rewrites every file in order; `fields` is asked for the main window's values before each file.
// `progress` is told before each file (done: its index, total: the number of files) and may stop
// the batch there. A file that was already in the list (by any path: the same file on disk) is
// rewritten once, so its recovery file keeps its unchanged bytes; it gets no outcome of its own.
std::vector<BatchFileOutcome> RewriteBatch(const std::vector<std::string>& files,
                                           const std::function<FieldValues()>& fields,
                                           const BatchOptions& options,
                                           ProgressObserver* progress = nullptr);

}  // namespace tolvane
