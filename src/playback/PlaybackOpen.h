// Opening the shown file for playback: the media goes under the alias "mpeg", which the playback
// window keeps open while it is loaded.
#pragma once

#include <string>

namespace tolvane {

class Interaction;
class MediaCommands;

inline constexpr const char* kPlaybackAlias = "mpeg";

namespace scripts {
inline constexpr const char* kCannotPlay =
    "\\h\\s[4]このファイル再生できない。\\u\\s[10]\\w8棄てるしかないな。";
}  // namespace scripts
namespace messages {
inline constexpr const char* kCannotPlay = "ファイルのオープンに失敗しました。";
}  // namespace messages

// Opens `path` under the alias "mpeg". When the media service refuses it, the mascot says so, or
// a message box does without the mascot; false then.
bool OpenPlaybackMedia(MediaCommands& media, const std::string& path, Interaction& interaction);

}  // namespace tolvane
