// Start-up and unload of the program outside the windows: the command line, the long form of a
// path, the "Main" and "Message" settings, the random source of the end button and the scripts
// of the main window's own commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/Translate.h"
#include "notify/MascotNotifier.h"

namespace tolvane {

class SettingsFile;

// The arguments after the program name joined by single blanks.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// The one path a command line names: a leading double quote is removed, then a trailing one;
// nothing else is parsed, so blanks belong to the path.
std::string PathFromCommandLine(std::string_view commandLine);

// The path made absolute (against `workingFolder`) with each component spelled as its folder's
// listing spells it: the exact name, else the one entry that matches without regard to case. A
// component that is not found becomes empty. An empty text stays empty; a path that starts with
// two slashes is returned unchanged.
std::string ToLongPath(std::string_view path, const std::filesystem::path& workingFolder =
                                                  std::filesystem::current_path());

// Section "Main": the option check marks and the window position in twips.
struct MainSettings {
    bool openAfterPlay = false;          // play each file after its analysis
    bool writeRecoveryFile = true;       // write the recovery file before a rewrite
    bool addPadding = false;             // a rewrite adds the audio padding pack (padded copy)
    bool playDialogAlwaysFront = false;  // the playback window always on top
    double top = 0;
    double left = 0;
};

// Section "Message" read at start-up: "Class", "Port" (the number at the start, rounded to 32 bits;
// 0 without one), "SendMessage".
MascotSettings ReadMascotSettings(const SettingsFile& file);
// Section "Main" as the main window's load reads it. A value that is not a truth value takes the
// key's default.
MainSettings ReadMainSettings(const SettingsFile& file);

// The language kept in the settings file: "Language" of section "Main" ("ja" or "en"), else
// Japanese.
Language SavedLanguage(const SettingsFile& file);
// The language of the desktop program: the one TOLVANE_LANG names, else the saved one.
Language ChosenLanguage(const SettingsFile& file);
// Keeps the language chosen in the 設定 menu in section "Main"; the program starts in it next
// time. True when the file was written.
bool WriteLanguage(const SettingsFile& file, Language language);

// The unload writes: "Main" (OpenAfterPlay, WriteRecoveryFile, AddPadding, Top, Left,
// PlayDialogAlwaysFront), then "Message" (Class, Port, SendMessage). True when every write
// succeeded.
bool WriteUnloadSettings(const SettingsFile& file, const MainSettings& main,
                         const MascotSettings& mascot);

// Numbers in [0, 1) for the end button's one-in-ten refusal; tests put a fixed source in its place.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual float Next() = 0;
};

// Seeded from the clock when created.
class ClockRandomSource : public RandomSource {
  public:
    ClockRandomSource();
    float Next() override;

  private:
    std::mt19937 engine_;
};

// With the mascot present the end button refuses to end the program for r >= 0.9 (single
// precision), about one press in ten.
inline bool EndIsRefused(float r) { return r >= 0.9f; }

namespace scripts {
inline constexpr const char* kEndRefused =
    "\\h\\s[2]ん？ "
    "終了できないっ！\\w8\\w8\\w8\\u\\s[11]・・・・極悪やな。\\w8\\w8\\w8\\w8\\h\\s[8]\\c・"
    "\\w5・\\w5・\\w5・\\w5。";
inline constexpr const char* kFarewell =
    "\\h\\s[0]Tolvaneを終了しました。\\u\\s[10]送る(SendTo)"
    "に登録すれば、ファイルをすぐに解析できるよ。";
inline constexpr const char* kPlayAfterOpening =
    "\\h\\s[0]ファイルを開いたとき解析が終わったら、すぐに再生を始めるように設定しました。";
inline constexpr const char* kPlayWindowFront =
    "\\h\\s[0]再生ウィンドウを常に手前に表示するように設定しました。";
inline constexpr const char* kChooseFile =
    "\\h\\s[0]MPEGファイルを選択してください。\\u\\s[10]\\w5Video-"
    "CDのDATファイルを選べば、MPEGに変換できるらしいよ。";
inline constexpr const char* kVideoCdValues =
    "\\h\\s[0]VBVバッファ以外の項目にVideo-CDの規格値を入力しました。\\u\\s[11]"
    "\\w5VBVバッファはいいのか？"
    "\\h\\s[0]\\w5\\n\\n変えなくても問題ないことが多いからいいんだよ。\\u\\s[10]"
    "\\w5\\n\\nそうか・・・";
}  // namespace scripts

}  // namespace tolvane
