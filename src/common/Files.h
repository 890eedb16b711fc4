// Whole-file helpers on POSIX file descriptors. Every function opens the file for one operation and
// closes it on every path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The whole content of a regular file; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes` so that no reader ever sees a half-written file: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is renamed over
// `path`. An existing file keeps its permission bits. False when any step fails; then `path` is
// as it was and the temporary file is gone.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Creates `path` empty (replacing a file of that name) and writes `bytes`; flushed to disk.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes);

// The entry of `folder` whose name equals `name` without regard to ASCII letter case: the exact
// name when it exists, else the first match in the listing. Nothing when none matches.
std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& folder,
                                                         std::string_view name);

}  // namespace tolvane
