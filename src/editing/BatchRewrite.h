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

#include "editing/EditFields.h"

namespace tolvane {

// At most this many bytes of each file are read and searched.
inline constexpr std::size_t kBatchReadBytes = 5'000'004;

struct BatchOptions {
    bool writeRecoveryFile = true;  // WriteRecoveryFile
    bool keepVbv = true;            // FalseVBV: write the file's own VBV buffer size back
    bool keepFrameRate = true;      // FalseFrameRate: keep 23.976 / 29.97, others become 29.97
    bool keepAudioMode = true;      // FalseAudioMode: keep the file's mode, mono becomes stereo
};

struct BatchHeaders {
    std::int64_t sequenceHeaderPos = 0;  // P: first byte after 00 00 01 B3
    std::array<std::uint8_t, 8> sequenceBytes{};
    std::int64_t audioHeaderPos = 0;     // Q: third byte of the first audio frame header
    std::array<std::uint8_t, 2> audioBytes{};
};

// Searches the start of a file (the bytes read) for the first sequence header and the first audio
// frame header behind an audio packet start code. Nothing when either is missing or a test needs a
// byte past the end of `head`.
std::optional<BatchHeaders> FindBatchHeaders(std::string_view head);

// Rewrites one file; appends its log entries (at most one rewrite failure and one recovery file
// failure). `buffer` is reused from file to file.
void BatchRewriteFile(const std::string& path, const FieldValues& mainFields,
                      const BatchOptions& options, std::string& buffer,
                      std::vector<std::string>& log);

// Rewrites every file in order; `fields` is asked for the main window's values before each file,
// `onFile` is told the index of the file about to be processed. Returns the log.
std::vector<std::string> RunBatch(const std::vector<std::string>& files,
                                  const std::function<FieldValues()>& fields,
                                  const BatchOptions& options,
                                  const std::function<void(std::size_t)>& onFile = {});

// The log entry for a file that was not rewritten, and for a recovery file that was not written.
std::string BatchRewriteFailedEntry(std::string_view path);
std::string BatchRecoveryFailedEntry(std::string_view recoveryPath);

}  // namespace tolvane
