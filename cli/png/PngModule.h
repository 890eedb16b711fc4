// The bit-rate graph of `bitrate --png`, drawn by the desktop program's own chart with Qt. It is
// built as a module of its own that tolvane-cli loads only when a PNG is asked for, so that no
// other command pays for loading Qt's libraries.
#pragma once

#include <string>

#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"

namespace tolvane::cli {

// The module's file name, and the symbol of its one entry point, of the type below: draws the
// graph of `stream` and `vbv` offscreen and sets `png` to the image; false when none was made.
inline constexpr const char* kPngModuleFile = "libtolvane-cli-png.so";
inline constexpr const char* kPngModuleEntry = "tolvane_cli_render_bitrate_png";
using RenderBitratePngFunction = bool (*)(const CodedPictures& stream, const VbvResult& vbv,
                                          std::string& png);

}  // namespace tolvane::cli
