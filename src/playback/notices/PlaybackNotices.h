// The playback window's notices in words.
#pragma once

#include "common/Translate.h"
#include "notify/Interaction.h"

namespace tolvane {

namespace scripts {
inline constexpr const char* kCannotPlay =
    "\\h\\s[4]このファイル再生できない。\\u\\s[10]\\w8棄てるしかないな。";
}  // namespace scripts
namespace messages {
inline constexpr const char* kCannotPlay = N_("ファイルのオープンに失敗しました。");
}  // namespace messages

// A file that the media service could not open for playback.
Notice CannotPlayNotice();

}  // namespace tolvane
