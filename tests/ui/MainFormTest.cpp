/*
 * Drives the main window through its named widgets, menu actions and hooks, and checks what it
 * shows, writes to disk and says. The fixture builds a MainForm over several parts: a settings
 * file in a temporary folder, a recording ScriptedInteraction, a media service whose length
 * answers follow the lengthMs and frames fields, and a FixedRandom. Make only constructs the
 * window, so a test can set hooks before Load; Loaded does both. A file reaches the window either
 * as a drop (Open) or as a path put in the name box and then opened with OpenFile (OpenPath). Some
 * tests instead use the program's own media service, the command-line tool, a loopback mascot host
 * or an external disc imager, and compare their results with the window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/ReportExport.h"
#include "analysis/notices/OpenNotices.h"
#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/MainForm.h"
#include "app/ui/SubsystemWindows.h"
#include "common/Sjis.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"
#include "settings/SettingsFile.h"
#include "support/ControlText.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/LoopbackHost.h"
#include "support/RunCli.h"
#include "support/ScriptedInteraction.h"
#include "support/StreamBuilder.h"
#include "ui/DesktopInteraction.h"
#include "ui/UpDownSpinner.h"

namespace tolvane {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Returns the same value on every draw, so a test picks the branch of a random choice by setting
// value; for example, 0.9 makes the end button refuse and 0.8999 lets it end.
struct FixedRandom : RandomSource {
    float value = 0;
    float Next() override { return value; }
};

class MainFormTest : public ::testing::Test {
  protected:
    // Declared before settings, whose location is built from dir.path(): members initialize in
    // declaration order, so moving this below settings would read a folder not yet made.
    TempDir dir;
    SettingsFile settings{SettingsLocation{dir.path(), "tolvane", dir.path() / "fallback"}};
    ProgramState state;
    test::ScriptedInteraction ui;
    test::FakeMediaService service;
    // Binds to the service declared above it; the same declaration-order rule applies.
    MediaCommands media{service};
    FixedRandom random;
    // Replaced by each Make, so a test may build several windows in turn; the previous one is
    // destroyed at that point.
    std::unique_ptr<MainForm> form;
    // What the media service answers for the play time and the frame count.
    int lengthMs = 2002;
    int frames = 60;
    // The last time format the window set through the media service; it stays empty until one is
    // sent.
    std::string timeFormat;

    void SetUp() override {
        // Handles every command that has no scripted answer. It records a time-format change,
        // answers the length query in frames or in play time depending on that format, and gives
        // an empty answer to anything else.
        service.fallback = [this](const std::string& command) {
            // The prefix is 21 characters long, so substr(21) keeps only the format word that
            // follows it.
            if (command.starts_with("set mpeg time format ")) timeFormat = command.substr(21);
            // With the defaults, a length query answers 60 once the format became "frames", and
            // 2002 otherwise.
            if (command == "status mpeg length")
                return test::FakeMediaService::Answer{
                    0, std::to_string(timeFormat == "frames" ? frames : lengthMs)};
            return test::FakeMediaService::Answer{};
        };
    }

    // Builds the window without loading it, so a test can install hooks that Load will already
    // call.
    MainForm& Make() {
        form = std::make_unique<MainForm>(state, settings, ui, media, random);
        return *form;
    }
    MainForm& Loaded() {
        Make().Load();
        return *form;
    }

    // Looks a child up by object name; a missing name is reported as a test failure carrying that
    // name.
    template <class T>
    T* Find(const char* name) {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string TextOf(const char* name) { return test::ControlText(*form, name); }
    // Click, Trigger and Checked all go through Find, so a renamed widget or action shows up as a
    // failure naming it.
    void Click(const char* name) { Find<QPushButton>(name)->click(); }
    void Trigger(const char* name) { Find<QAction>(name)->trigger(); }
    bool Checked(const char* name) { return Find<QAction>(name)->isChecked(); }

    // A copy of a fixture under another name in the test folder.
    std::string Copy(const char* fixture, const std::string& name = "clip.mpg") {
        // Copies the fixture into the test folder, so a test may rewrite, grow or rename the file
        // without touching the shared fixture.
        const auto path = dir / name;
        WriteBytes(path, ReadBytes(test::Fixture(fixture)));
        return path.string();
    }
    // A stream that holds `comment` as user data behind its sequence header, in a video packet.
    std::string CommentStream(const std::string& comment) {
        // A filler of 0x55 bytes into which the comment, framed by start codes, is written.
        std::string tail(200, '\x55');
        const std::string data =
            test::Bytes({0x00, 0x00, 0x01, 0xB2}) + comment + test::Bytes({0x00, 0x00, 0x01, 0xB8});
        // The framed data starts at offset 128 and replaces as many bytes as it has, so the tail
        // stays 200 bytes long while the comment has at most 64 bytes (128 + 64 + 8 = 200).
        tail.replace(136 - 8, data.size(), data);
        const auto path = dir / "comment.mpg";
        // Every call writes the same comment.mpg, so a later call replaces the stream that was
        // opened before.
        WriteBytes(path, test::Pack(test::Packet(0xE0, test::BufferAndPts(),
                                                 test::SequenceHeader() + tail),
                                    400));
        return path.string();
    }
    // Opens a file as a single drop does.
    void Open(const std::string& path) { form->HandleDroppedFiles({QString::fromStdString(path)}); }
    // Opens a path as the command line and the file dialog do (a drop ignores what has no bytes).
    void OpenPath(const std::string& path) {
        // OpenFile takes no argument, so the path has to be in the name box before it runs.
        form->SetMpegFileName(path);
        form->OpenFile();
    }
};

// ------------------------------------------------------------------ start-up and unload

TEST_F(MainFormTest, LoadWithoutSettingsOrFileGivesDefaultsAndVideoCdValues) {
    // These values differ from the defaults, so the checks below show that Load resets the range
    // to 0 and 100.
    state.Range.StartPercent = 20;
    state.Range.EndPercent = 40;
    Loaded();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tolvane        Halvorn."));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // fixed single border
    EXPECT_FALSE(Checked("mnuSettingsPlay"));
    EXPECT_TRUE(Checked("WriteRecoveryFile"));
    EXPECT_FALSE(Checked("AddPadding"));
    EXPECT_FALSE(Checked("mnuSettingsPlayFront"));
    EXPECT_FALSE(Checked("mnuSettingsSSTP"));
    // With no Top or Left in the settings, the window sits at the top-left corner.
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(state.Range.StartPercent, 0);
    EXPECT_EQ(state.Range.EndPercent, 100);
    EXPECT_FALSE(Find<QAction>("mnuTxtOutput")->isEnabled());
    // Paired by index with texts below: with no file loaded, each field shows the Video-CD values.
    const char* names[] = {"FrameWidth",   "FrameHeight",  "AspectRatio",  "FrameRate", "VBVBuffer",
                           "VideoBitRate", "AudioBitRate", "SamplingRate", "AudioMode"};
    const char* texts[] = {"352",     "240",    "1.0950", "29.970",  "40960",
                           "1150000", "224000", "44100",  "ステレオ"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(TextOf(names[i]), texts[i]) << names[i];
    // Loading without a file sends nothing to the media service.
    EXPECT_TRUE(service.commands.empty());
}

TEST_F(MainFormTest, ButtonRowAndFramesKeepTheSameMarginOnBothSides) {
    Loaded();
    const int width = form->width();  // the client area spans the window
    for (auto [left, right] : {std::pair{"PlayFile", "ProgramEnd"}, std::pair{"Video", "Video"},
                               std::pair{"Audio", "Comment"}}) {
        const QWidget* first = Find<QWidget>(left);
        const QWidget* last = Find<QWidget>(right);
        // The right margin (the window width minus the right edge of the last widget) must match
        // the left x within one pixel. A single control, Video, is checked against itself.
        EXPECT_NEAR(width - (last->x() + last->width()), first->x(), 1) << left << " " << right;
    }
}

TEST_F(MainFormTest, UnloadWritesTheOptionsPositionAndMascotValues) {
    // Left 3000 / 15 gives x 200 and Top 1500 / 15 gives y 100, which is the position expected
    // below.
    WriteBytes(dir / "tolvane.ini", "[Main]\r\nTop=1500\r\nLeft=3000\r\n");
    state.Mascot.port = 9821;
    Loaded();
    EXPECT_EQ(form->pos(), QPoint(200, 100));  // 96 dots per inch: 15 twips a pixel
    // Each trigger flips an option from its default. The written file therefore shows
    // OpenAfterPlay and SendMessage as True and WriteRecoveryFile as False.
    Trigger("mnuSettingsPlay");
    Trigger("WriteRecoveryFile");
    Trigger("mnuSettingsSSTP");
    EXPECT_TRUE(state.Mascot.enabled);
    form->close();  // the close box: no question, no script
    EXPECT_TRUE(ui.events.empty());
    // The file is read back through the Shift-JIS decoder. The Top and Left lines stay first, and
    // the other keys follow in the order written.
    EXPECT_EQ(SjisToUtf8(ReadBytes(dir / "tolvane.ini")),
              "[Main]\r\nTop=1500\r\nLeft=3000\r\nOpenAfterPlay=True\r\nWriteRecoveryFile=False\r\n"
              "AddPadding=False\r\nPlayDialogAlwaysFront=False\r\n"
              "[Message]\r\nClass=Tmainform\r\nPort=9821\r\nSendMessage=True\r\n");
}

TEST_F(MainFormTest, CommandLineFileIsOpenedInItsLongForm) {
    std::filesystem::create_directories(dir / "Video Files");
    // On disk the folder and the name have capitals. The quoted case spells them differently, and
    // the window must show the name as stored.
    const std::string path = Copy("ffmpeg-ntsc-vcd.mpg", "Video Files/a b.MPG");
    const std::string root = dir.path().string();
    struct Case {
        std::string commandLine;
        std::string shown;
    };
    const Case cases[] = {
        {"\"" + root + "/video files/A B.mpg\"", path},  // quoted, blanks, other letter case
        {root + "/Video Files/a b.MPG", path},           // unquoted: the whole text is the path
    };
    // Each case builds a new window through Loaded, so only the command line differs between them.
    for (const Case& c : cases) {
        state.CommandLine = c.commandLine;
        Loaded();
        EXPECT_EQ(form->MpegFileName(), c.shown);
        EXPECT_EQ(state.CurrentInfo.FilePath, c.shown);
        EXPECT_TRUE(ui.messages.empty());
    }

    // A relative path is taken from the working folder.
    const auto before = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is restored right after the load that
    // needs it and before the checks.
    std::filesystem::current_path(dir.path());
    state.CommandLine = "video files/a b.mpg";
    Loaded();
    std::filesystem::current_path(before);
    EXPECT_EQ(form->MpegFileName(), path);
}

TEST_F(MainFormTest, MissingCommandLineFileIsReportedAndTheWindowStays) {
    bool played = false;
    // Turns play-after-opening on through the settings file, so the play hook is expected to fire
    // even though the file is missing.
    WriteBytes(dir / "tolvane.ini", "[Main]\r\nOpenAfterPlay=True\r\n");
    state.CommandLine = (dir / "missing.mpg").string();
    Make();
    // Installed between Make and Load, so the play that Load starts is seen.
    form->hooks.onPlayFile = [&] { played = true; };
    form->Load();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"ファイル名が不正です。"});
    EXPECT_EQ(form->MpegFileName(), "");
    // With an empty name, the recovery path reduces to the bare extension.
    EXPECT_EQ(form->RecoveryFilePath(), ".TVN");
    EXPECT_TRUE(played);  // the option plays after every command-line opening
}

TEST_F(MainFormTest, EndButtonWithTheMascotRefusesOnceInTenAndSaysFarewellOtherwise) {
    Loaded();
    form->show();
    ui.mascotAvailable = true;
    // With 0.9 the end is refused: the window stays, the mascot gets the refusal script, and no
    // settings file is written.
    random.value = 0.9f;
    Click("ProgramEnd");
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(ui.scripts.size(), 1u);
    EXPECT_TRUE(ui.scripts[0].starts_with("\\h\\s[2]ん？ 終了できないっ！"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tolvane.ini"));

    // Just under 0.9, the menu exit ends the program, sends the farewell and writes the settings
    // file.
    random.value = 0.8999f;
    Trigger("mnuFileExit");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ui.scripts.back(), scripts::kFarewell);
    EXPECT_TRUE(std::filesystem::exists(dir / "tolvane.ini"));
}

TEST_F(MainFormTest, EndButtonWithoutTheMascotEndsAtOnce) {
    Loaded();
    form->show();
    // This value would refuse with the mascot; without it the end comes at once, with no
    // interaction at all.
    random.value = 0.99f;
    Click("ProgramEnd");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(MainFormTest, OptionItemsSendTheirScriptsOnlyWhenSwitchedOn) {
    Loaded();
    std::vector<bool> front;
    form->hooks.onPlayFrontChanged = [&](bool on) { front.push_back(on); };
    ui.mascotAvailable = true;
    // Each option is switched on and then off again. Only the two switch-ons send a script, while
    // the front hook hears both states.
    Trigger("mnuSettingsPlay");
    Trigger("mnuSettingsPlay");
    Trigger("mnuSettingsPlayFront");
    Trigger("mnuSettingsPlayFront");
    EXPECT_EQ(ui.scripts,
              (std::vector<std::string>{scripts::kPlayAfterOpening, scripts::kPlayWindowFront}));
    EXPECT_EQ(front, (std::vector<bool>{true, false}));
}

TEST_F(MainFormTest, AddPaddingDisablesTheRecoveryFileOption) {
    Loaded();
    auto* recovery = Find<QAction>("WriteRecoveryFile");
    // Switching padding on greys the recovery option, and switching it off enables the option
    // again.
    Trigger("AddPadding");
    EXPECT_FALSE(recovery->isEnabled());
    Trigger("AddPadding");
    EXPECT_TRUE(recovery->isEnabled());

    // A file that already has its audio padding pack greys AddPadding, so the option counts again.
    Trigger("AddPadding");
    // Padding stays checked here; only the opened file decides whether it counts.
    Open(Copy("ffmpeg-ntsc-vcd.mpg"));
    EXPECT_FALSE(Find<QAction>("AddPadding")->isEnabled());
    EXPECT_TRUE(recovery->isEnabled());
    // This file has no padding pack, so the still-checked option counts again and greys the
    // recovery option.
    Open(Copy("video-only.mpg"));
    EXPECT_TRUE(Find<QAction>("AddPadding")->isEnabled());
    EXPECT_FALSE(recovery->isEnabled());
}

TEST_F(MainFormTest, MenuShortcutsWorkWhileATextBoxHasTheFocus) {
    Loaded();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int batches = 0;
    // Counts how often the batch window would open.
    form->hooks.onFileAll = [&] { ++batches; };
    // Ctrl+A is the batch window, not "select all", in every box that can hold the focus.
    for (const char* name : {"MpegFileName", "FrameWidth", "VideoBitRateCalc", "MpegComment"}) {
        QWidget* box = Find<QWidget>(name);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    }
    // One batch per box shows that none of the four boxes kept Ctrl+A for itself.
    EXPECT_EQ(batches, 4);
}

// ------------------------------------------------------------------ opening and showing

TEST_F(MainFormTest, ShowingAFileFillsEveryFieldLabelListAndTheReport) {
    Loaded();
    // The ffmpeg stream with aspect ratio code 15 (no entry: no selection, an empty report text),
    // grown to 10,000,000 bytes and said to play 60.00 s.
    const std::string path = Copy("ffmpeg-ntsc-vcd.mpg");
    std::string bytes = ReadBytes(path);
    bytes[2357 - 1 + 3] = static_cast<char>(0xF4);
    bytes.resize(10'000'000, '\0');
    WriteBytes(path, bytes);
    // The play time is answered under the default format and the frame count under the frames
    // format; the fallback set in SetUp picks between them.
    lengthMs = 60000;
    frames = 1798;
    Open(path);

    const std::pair<const char*, const char*> shown[] = {
        {"MpegFileName", path.c_str()},
        {"FrameWidth", "352"},
        {"FrameHeight", "240"},
        {"AspectRatio", ""},
        {"VBVBuffer", "40960"},
        {"FrameRate", "29.970"},
        {"VideoBitRate", "1150000"},
        {"NumberOfFrames", "1798"},
        {"NumberOfTimes", "60.00"},
        {"VideoPackSize", "2324"},
        {"MuxRate", "3528"},
        {"AudioBitRate", "224000"},
        {"SamplingRate", "44100"},
        {"AudioMode", "ステレオ"},
        {"AudioPackSize", "2324"},
        {"MpegComment", ""},
        {"VideoBitRateCalc", "1090000"},  // 10,000,000 bytes, 60.00 s, 224000 bit/s
    };
    for (const auto& [name, text] : shown) EXPECT_EQ(TextOf(name), text) << name;
    EXPECT_EQ(state.CurrentInfo.FilePath, path);
    // The recovery file sits beside the stream, with its .mpg replaced by .TVN.
    EXPECT_EQ(form->RecoveryFilePath(), (dir / "clip.TVN").string());
    EXPECT_TRUE(Find<QAction>("mnuTxtOutput")->isEnabled());
    // The aspect line ends empty, and the comment section has nothing after its header, because
    // the stream carries no comment.
    EXPECT_EQ(state.ReportText, "Tolvane Version 0.92\r\n\r\nファイル名 : " + path +
                                    "\r\n\r\n---ビデオ---\r\n"
                                    "フレームサイズ　: 352×240\r\n"
                                    "アスペクト比　　: \r\n"
                                    "ＶＢＶバッファ　: 40960 Bytes\r\n"
                                    "フレームレート　: 29.970 fps\r\n"
                                    "ビットレート　　: 1150000 bps\r\n"
                                    "総フレーム数　　: 1798 Frames\r\n"
                                    "再生時間　　　　: 60.00 Seconds\r\n"
                                    "パックサイズ　　: 2324 Bytes\r\n"
                                    "Ｍｕｘレート　　: 3528 Bytes\r\n"
                                    "---オーディオ---\r\n"
                                    "ビットレート　　　　: 224000 bps\r\n"
                                    "サンプリング周波数　: 44100 Hz\r\n"
                                    "チャンネルモード　　: ステレオ\r\n"
                                    "パックサイズ　　　　: 2324 Bytes\r\n"
                                    "---コメント---\r\n");
}

// The number after "Key": in the CLI's JSON object.
std::string JsonNumber(const std::string& json, const std::string& key) {
    // Finds the quoted key followed by a colon and a blank; from skips those key.size() + 4
    // characters. For "FrameCount": 60, the 10-letter key puts from 14 characters past the opening
    // quote, and the result is 60. The number ends at the first comma or line end, or else at the
    // end of the text. A missing key gives "?".
    const auto at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return "?";
    const auto from = at + key.size() + 4;
    return json.substr(from, json.find_first_of(",\n", from) - from);
}

TEST_F(MainFormTest, EachFixtureShowsWhatTheAnalysisAndTheCliSay) {
    // Here the window uses the real media service, so play times and frame counts come from the
    // fixtures themselves, not from the fixture fields.
    MpvMediaService mpv;  // the program's own media service
    MediaCommands realMedia(mpv);
    form = std::make_unique<MainForm>(state, settings, ui, realMedia, random);
    form->Load();
    for (const char* name : {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg", "film-23976-mono.mpg",
                             "pal-25.mpg", "video-only.mpg"}) {
        SCOPED_TRACE(name);
        const std::string path = test::Fixture(name).string();
        Open(path);
        // A separate interaction keeps the analysis's own output out of ui, so the final
        // empty-messages check covers the window alone.
        test::ScriptedInteraction quiet;
        const FileAnalysis a = AnalyseFile(path, realMedia, quiet);
        EXPECT_EQ(state.CurrentInfo, a.info);
        EXPECT_EQ(form->Values(), FieldValuesFromRecord(a.info));
        EXPECT_EQ(state.ReportText, a.reportText);
        EXPECT_EQ(TextOf("NumberOfTimes"), a.playTimeText);
        EXPECT_EQ(TextOf("VideoPackSize"), std::to_string(a.info.VideoPackSize));
        EXPECT_EQ(TextOf("MuxRate"), std::to_string(a.info.MuxRate));
        EXPECT_EQ(TextOf("AudioPackSize"), std::to_string(a.info.AudioPackSize));

        // The command-line tool runs once per fixture and must agree with the window on the frame
        // count, the estimate, the VBV size, the width and the recovery path.
        const test::CliResult cli = test::RunCli({"info", "--json", path});
        ASSERT_EQ(cli.exitCode, 0) << cli.err;
        EXPECT_EQ(JsonNumber(cli.out, "FrameCount"), TextOf("NumberOfFrames"));
        EXPECT_EQ(JsonNumber(cli.out, "EstimatedVideoBitRate"), TextOf("VideoBitRateCalc"));
        EXPECT_EQ(JsonNumber(cli.out, "VbvBufferSize"), TextOf("VBVBuffer"));
        EXPECT_EQ(JsonNumber(cli.out, "FrameWidth"), TextOf("FrameWidth"));
        EXPECT_NE(cli.out.find("\"RecoveryFilePath\": \"" + form->RecoveryFilePath() + "\""),
                  std::string::npos);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// A stream cut short inside a video packet's header (an interrupted download) opens with the
// program's own media service like any other file: shown as far as it goes.
TEST_F(MainFormTest, AStreamCutInsideAPacketHeaderIsShown) {
    MpvMediaService mpv;
    MediaCommands realMedia(mpv);
    form = std::make_unique<MainForm>(state, settings, ui, realMedia, random);
    form->Load();
    const std::string whole = ReadBytes(test::Fixture("mplex-vcd.mpg"));
    // The first 4-byte video packet start code in the stream.
    const std::size_t video = whole.find(test::Bytes({0x00, 0x00, 0x01, 0xE0}));
    ASSERT_NE(video, std::string::npos);
    const std::string path = (dir / "cut.mpg").string();
    // Keeps that start code and 6 bytes after it, so the file ends inside the packet's header.
    WriteBytes(path, std::string_view(whole).substr(0, video + 10));
    Open(path);
    EXPECT_EQ(form->MpegFileName(), path);
    EXPECT_EQ(state.CurrentInfo.FilePath, path);
}

TEST_F(MainFormTest, CommentBoxAndMascotReading) {
    Loaded();
    // Strings holding a NUL are built with an explicit length of 7; built from the literal alone,
    // they would stop at the NUL. The cases show four rules. A two-byte prefix starting with NUL
    // is stripped. A bare NUL cuts the comment. CR LF is shown as a line feed but reported as CR
    // LF. The script doubles backslashes, escapes % and writes the line end as \n.
    const struct {
        std::string comment;
        std::string shown;
        std::string reported;  // the comment line(s) of the report
        std::string read;      // escaped for the script
    } cases[] = {
        {std::string("\0\x05Hello", 7), "Hello", "Hello", "Hello"},
        {std::string("ab\0cdef", 7), "ab", "ab", "ab"},  // a NUL without a matching prefix
        {"a\\b%c\r\nd", "a\\b%c\nd", "a\\b%c\r\nd", "a\\\\b\\%c\\nd"},
        {"", "", "", ""},
    };
    // With the mascot on, a non-empty comment also produces the reading script.
    ui.mascotAvailable = true;
    for (const auto& c : cases) {
        // Cleared per case, so each case's single script is checked on its own.
        ui.scripts.clear();
        Open(CommentStream(c.comment));
        EXPECT_EQ(TextOf("MpegComment"), c.shown);
        EXPECT_TRUE(state.ReportText.ends_with("---コメント---\r\n" + c.reported));
        // An empty comment sends no script at all.
        if (c.comment.empty()) {
            EXPECT_TRUE(ui.scripts.empty());
        } else {
            ASSERT_EQ(ui.scripts.size(), 1u);
            EXPECT_EQ(ui.scripts[0],
                      "\\h\\s[0]んっ？・・・なにか、書いてある。\\n\\n" + c.read +
                          "\\u\\s[10]\\w8\\w8微妙にビットレートが無駄になっとるんじゃ・・・。");
        }
    }
}

TEST_F(MainFormTest, EstimateIsZeroWithoutPlayTimeOrPackSize) {
    Loaded();
    // A zero play time gives 0.00 seconds and a zero estimate.
    lengthMs = 0;
    Open(Copy("ffmpeg-ntsc-vcd.mpg"));
    EXPECT_EQ(TextOf("NumberOfTimes"), "0.00");
    EXPECT_EQ(TextOf("VideoBitRateCalc"), "0");
    // Restored so that, in the second opening, only the missing video pack zeroes the estimate.
    lengthMs = 2002;
    Open(Copy("audio-only.mpg"));  // no video pack
    EXPECT_EQ(TextOf("VideoBitRateCalc"), "0");
}

TEST_F(MainFormTest, FailedOpeningClearsTheDisplayButKeepsTheRecord) {
    Loaded();
    const std::string good = CommentStream("kept");
    Open(good);
    // The good file's report and record, which every failed opening below must leave as they are.
    const std::string report = state.ReportText;
    const MpegInfo info = state.CurrentInfo;

    const auto mpeg2 = dir / "mpeg2.mpg";
    // A 10-byte file that the analysis rejects, going by the expected message, as an invalid MPEG
    // file.
    WriteBytes(mpeg2, std::string("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01", 10));
    const auto datLike = dir / "clip.DAT";
    // A RIFF header with the CDXA form type, 19 bytes long including its NULs, so the file is
    // handled as a DAT file.
    WriteBytes(datLike, std::string("RIFF\x10\x00\x00\x00"
                                    "CDXAfmt data",
                                    19));
    // Without the mascot, an invalid stream beeps and shows a message; with the mascot, only a
    // script is sent. A folder given as the path counts as an invalid name.
    const struct {
        std::string path;
        bool mascot;
        std::vector<std::string> events;
    } cases[] = {
        {mpeg2.string(), false, {"beep", "message: ＭＰＥＧファイルが不正です。"}},
        {mpeg2.string(),
         true,
         {"script: \\h\\s[7]こんなファイル、いらないっ！\\u\\s[11]\\w8落ち着けっ！"}},
        // A DAT file asks where its conversion goes; cancelled, it clears the display.
        {datLike.string(), false, {"save: 出力するMPEGファイルの名前を指定してください。"}},
        {dir.path().string(), false, {"message: ファイル名が不正です。"}},
    };
    for (const auto& c : cases) {
        // The good file is reopened first, so every case starts from a full display.
        Open(good);
        ui.events.clear();
        ui.mascotAvailable = c.mascot;
        OpenPath(c.path);
        EXPECT_EQ(ui.events, c.events) << c.path;
        EXPECT_EQ(TextOf("MpegFileName"), "");
        EXPECT_EQ(TextOf("MpegComment"), "");
        EXPECT_EQ(TextOf("VideoBitRateCalc"), "");
        EXPECT_FALSE(Find<QAction>("mnuTxtOutput")->isEnabled());
        // The frame count is not among the cleared fields: it keeps the good file's 60.
        EXPECT_EQ(TextOf("NumberOfFrames"), "60");
        EXPECT_EQ(state.CurrentInfo, info);
        EXPECT_EQ(state.ReportText, report);
    }
}

TEST_F(MainFormTest, DiscImageAsksForItsMpegTrackAndShowsItsExtraction) {
    // Needs the external disc imager on the path; without it the test is skipped, not failed.
    if (std::system("command -v vcdimager >/dev/null 2>&1") != 0) GTEST_SKIP() << "no vcdimager";
    // Builds a disc image whose MPEG tracks hold the two fixtures, in this order.
    const std::string command = "cd '" + dir.path().string() +
                                "' && vcdimager -t vcd2 -c disc.cue -b disc.bin '" +
                                test::Fixture("ffmpeg-ntsc-vcd.mpg").string() + "' '" +
                                test::Fixture("mplex-vcd.mpg").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Loaded();
    const std::string sheet = (dir / "disc.cue").string();
    const std::string target = (dir / "third.MPG").string();

    // Cancelled at the list: nothing written, display cleared.
    Open(sheet);
    ASSERT_EQ(ui.choices.size(), 1u);
    EXPECT_EQ(ui.choices[0].title, "トラックの選択");
    EXPECT_EQ(ui.choices[0].items,
              (std::vector<std::string>{"トラック 2　再生時間 0:02", "トラック 3　再生時間 0:05"}));
    EXPECT_EQ(TextOf("MpegFileName"), "");

    // Track 3 (the second MPEG track) under a chosen name: the stream fed to the image.
    ui.choiceAnswers = {1};
    ui.fileAnswers = {target};
    Open(sheet);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, "出力するMPEGファイルの名前を指定してください。");
    EXPECT_EQ(ui.dialogs[0].fileName, (dir / "disc_track3.MPG").string());
    // The extracted track must equal the fixture fed to the image, byte for byte.
    EXPECT_EQ(ReadBytes(target), ReadBytes(test::Fixture("mplex-vcd.mpg")));
    EXPECT_EQ(form->MpegFileName(), target);
    EXPECT_EQ(TextOf("FrameWidth"), "352");
    EXPECT_EQ(TextOf("NumberOfFrames"), "60");
    EXPECT_TRUE(ui.messages.empty());

    // A sheet whose image is missing is told, and the display cleared.
    WriteBytes(dir / "lost.cue", "FILE gone.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    Open((dir / "lost.cue").string());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "ディスクイメージを読み込めません。\nits FILE \"gone.bin\" cannot be opened: No "
              "such file or directory");
    EXPECT_EQ(TextOf("MpegFileName"), "");
}

TEST_F(MainFormTest, DroppedDatFileIsConvertedUnderTheChosenNameAndThatFileShown) {
    Loaded();
    form->show();
    const std::string source = Copy("ffmpeg-ntsc-vcd.DAT", "AVSEQ01.Dat");
    const std::string target = (dir / "out.MPG").string();
    // Sends a drag-enter and then the drop, the order in which a real drag delivers them.
    const auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(source))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &event);
    };
    // One dialog answer per drop, in order: cancel, then the target, then the source itself.
    ui.fileAnswers = {std::nullopt, target, source};
    drop();  // cancelled: display cleared, nothing said, nothing written
    EXPECT_EQ(TextOf("MpegFileName"), "");
    EXPECT_FALSE(std::filesystem::exists(target));

    bool closeTried = false;
    // Runs from the event loop while the conversion is still going on; closeTried proves it ran
    // before drop() returned.
    QTimer::singleShot(0, [&] {
        // While the packs are copied the main window is disabled and refuses to close.
        closeTried = true;
        EXPECT_FALSE(form->isEnabled());
        EXPECT_FALSE(form->close());
    });
    drop();
    EXPECT_TRUE(closeTried);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].title, "出力するMPEGファイルの名前を指定してください。");
    EXPECT_EQ(ui.dialogs[1].filter, "MPEGファイル (*.MPG)|*.MPG");
    EXPECT_EQ(ui.dialogs[1].defaultExtension, ".MPG");
    // The offered name is the source's folder and stem, without its extension.
    EXPECT_EQ(ui.dialogs[1].fileName, (dir / "AVSEQ01").string());
    EXPECT_TRUE(ui.dialogs[1].overwritePrompt && ui.dialogs[1].createPrompt);
    EXPECT_EQ(ReadBytes(target), ReadBytes(test::Fixture("ffmpeg-ntsc-vcd.mpg")));
    EXPECT_EQ(form->MpegFileName(), target);
    EXPECT_EQ(state.CurrentInfo.FilePath, target);
    EXPECT_EQ(TextOf("FrameWidth"), "352");
    EXPECT_EQ(TextOf("NumberOfFrames"), "60");
    // The recovery path follows the converted target, not the DAT source.
    EXPECT_EQ(form->RecoveryFilePath(), (dir / "out.TVN").string());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tolvane        Halvorn."));
    EXPECT_TRUE(ui.messages.empty());

    // The source itself as the target is refused; the source stays whole.
    const std::string dat = ReadBytes(source);
    drop();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"変換元のDATファイルには出力できません。"});
    EXPECT_EQ(TextOf("MpegFileName"), "");
    EXPECT_EQ(ReadBytes(source), dat);
}

TEST_F(MainFormTest, DatMenuCommandAsksForTheDatFile) {
    // The DAT menu item is connected here, in addition to what Loaded sets up.
    ConnectDatConversion(Loaded(), state, ui);
    ui.mascotAvailable = true;
    Trigger("mnuDat2Mpg");  // cancelled
    // With the mascot on, the script goes out before the open dialog.
    EXPECT_EQ(ui.events, (std::vector<std::string>{
                             "script: \\h\\s[0]Video-CDのDATファイルを選択してください。",
                             "open: Video-CDのDATファイルを選択してください。"}));
}

TEST_F(MainFormTest, RecoveryFileNameFollowsTheExtension) {
    Loaded();
    // A .mpg extension in either letter case, like .dat later on, is replaced; .mpeg is kept and
    // gets .TVN appended; a name without an extension just gets .TVN.
    const std::pair<const char*, const char*> cases[] = {
        {"a.mpg", "a.TVN"}, {"a.mpeg", "a.mpeg.TVN"}, {"b.MPG", "b.TVN"}, {"noext", "noext.TVN"}};
    for (const auto& [name, recovery] : cases) {
        // Every case copies the same fixture under the listed name into the same folder.
        Open(Copy("pal-25.mpg", name));
        EXPECT_EQ(form->RecoveryFilePath(), (dir / recovery).string());
    }
}

TEST_F(MainFormTest, FileDialogRoad) {
    Loaded();
    bool played = false;
    form->hooks.onPlayFile = [&] { played = true; };
    ui.mascotAvailable = true;
    Click("FileSelectButton");  // cancelled
    // With the mascot on, the choose-file script comes before the dialog; a cancelled dialog sends
    // nothing to the media service.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"script: " + std::string(scripts::kChooseFile),
                                                   "open: MPEGファイルの選択"}));
    const FileDialogRequest& request = ui.dialogs.at(0);
    EXPECT_EQ(request.filter,
              "MPEGファイル (*.MPG *.MPEG *.DAT)|*.MPG;*.MPEG;*.DAT|ディスクイメージ (*.CUE *.BIN)|"
              "*.CUE;*.BIN|すべてのファイル (*.*)|*.*");
    EXPECT_EQ(request.defaultExtension, ".MPG");
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_TRUE(service.commands.empty());

    ui.mascotAvailable = false;
    // Play-after-opening is switched on, so the menu open must call the play hook.
    Trigger("mnuSettingsPlay");
    const std::string path = Copy("pal-25.mpg", "pick.mpg");
    // The next open dialog answers with this path.
    ui.fileAnswers = {path};
    Trigger("mnuFileOpen");
    EXPECT_EQ(form->MpegFileName(), path);
    EXPECT_TRUE(played);
    // The shared dialog starts with the name it last held.
    Click("FileSelectButton");
    EXPECT_EQ(ui.dialogs.back().fileName, path);
}

TEST_F(MainFormTest, DropsOfOneFileOpenItAndOfSeveralGoToTheBatch) {
    Loaded();
    QStringList batch;
    int batchCalls = 0;
    form->hooks.onBatch = [&](const QStringList& files) {
        batch = files;
        ++batchCalls;
    };
    const QString a = QString::fromStdString(Copy("pal-25.mpg", "a.mpg"));
    const QString b = QString::fromStdString((dir / "b.mpg").string());
    // b holds a single byte, so unlike empty.mpg it stays in the dropped list.
    WriteBytes(dir / "b.mpg", "x");
    const QString empty = QString::fromStdString((dir / "empty.mpg").string());
    WriteBytes(dir / "empty.mpg", "");

    form->HandleDroppedFiles({empty});  // ignored without a message
    EXPECT_EQ(form->MpegFileName(), "");
    // The empty file is left out of the batch list and the other two keep their drop order;
    // nothing is opened and nothing is said.
    form->HandleDroppedFiles({b, empty, a});
    EXPECT_EQ(batchCalls, 1);
    EXPECT_EQ(batch, (QStringList{b, a}));
    EXPECT_EQ(form->MpegFileName(), "");
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(service.commands.empty());
}

TEST_F(MainFormTest, TheWindowAndItsFiveDropTargetsOpenADroppedFile) {
    Loaded();
    form->show();
    const std::string path = Copy("pal-25.mpg");
    // The window itself plus the five named drop targets.
    const char* targets[] = {"MainForm", "MpegFileName", "Video",
                             "Audio",    "Comment",      "MpegComment"};
    for (const char* name : targets) {
        SCOPED_TRACE(name);
        // Emptied before each drop, so the check shows that this target's drop opened the file.
        form->SetMpegFileName("");
        QWidget* target = std::string_view(name) == "MainForm" ? form.get() : Find<QWidget>(name);
        // A plain-text edit gets drag and drop events on its viewport, so the events are sent
        // there.
        if (auto* text = qobject_cast<QPlainTextEdit*>(target)) target = text->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(form->MpegFileName(), path);
    }
    // A drop that carries no files is not handled.
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.mpg"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    form->SetMpegFileName("");
    QApplication::sendEvent(Find<QWidget>("Video"), &drop);
    EXPECT_EQ(form->MpegFileName(), "");
    // Nor is a drop of web links only: no file list, so no batch window either.
    int batches = 0;
    form->hooks.onBatch = [&](const QStringList&) { ++batches; };
    // A non-local URL gives no local file, so neither an opening nor a batch follows.
    QMimeData links;
    links.setUrls({QUrl(QStringLiteral("https://example.com/a.mpg"))});
    QDragEnterEvent linkEnter(QPoint(5, 5), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Find<QWidget>("Video"), &linkEnter);
    QDropEvent linkDrop(QPointF(5, 5), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Find<QWidget>("Video"), &linkDrop);
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(form->MpegFileName(), "");
}

// ------------------------------------------------------------------ edit fields

TEST_F(MainFormTest, FocusLossCheckPullsEachBoxIntoItsRange) {
    Loaded();
    form->show();
    QApplication::setActiveWindow(form.get());
    // Out-of-range or unreadable text is pulled to the nearest limit: an empty width becomes 16,
    // 5000 becomes 4095, and abc in the VBV box becomes 4096. The leading number is kept from
    // 240px and from " 12.50e2", which gives 1250. An in-range 352.7 stays as typed.
    const struct {
        const char* name;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"FrameWidth", "", "16"},         {"FrameWidth", "5000", "4095"},
        {"FrameWidth", "352.7", "352.7"}, {"FrameHeight", "240px", "240"},
        {"VideoBitRate", "0", "400"},     {"VideoBitRate", "200000000", "104857500"},
        {"VBVBuffer", "1000", "4096"},    {"VBVBuffer", "2000000", "1044480"},
        {"VBVBuffer", "abc", "4096"},     {"VideoBitRate", " 12.50e2", "1250"},
    };
    // Moving the focus to this button is what fires the check on the box.
    auto* other = Find<QPushButton>("VCDValue");
    for (const auto& c : cases) {
        auto* box = Find<QLineEdit>(c.name);
        box->setFocus();
        box->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(box->text().toStdString(), c.typed);  // nothing happens while typing
        other->setFocus();
        EXPECT_EQ(box->text().toStdString(), c.kept) << c.name << " " << c.typed;
    }

    // A context menu or another window taking the focus for a while is not the focus leaving the
    // box: an emptied box stays empty for the paste the user is about to make.
    auto* box = Find<QLineEdit>("FrameWidth");
    box->setFocus();
    box->clear();
    // Neither a popup nor an active-window reason counts as the focus leaving the box, so the
    // empty text survives both.
    for (const Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), QString()) << reason;
    }
}

TEST_F(MainFormTest, SpinnersStepTheirBoxWithinTheirLimits) {
    Loaded();
    struct Case {
        const char* spinner;
        const char* box;
        const char* start;
        bool up;
        const char* result;
    };
    // The width steps by 16 (352 to 368) and the VBV buffer by 2048 (40960 to 43008). The bit rate
    // reads the leading number of 1150100px and steps down by 400. At a limit (width 1280, height
    // 16, VBV 4096 and 1044480) the box does not move; the width spinner stops at 1280 even though
    // the box accepts up to 4095.
    const Case cases[] = {
        {"FrameWidthUpDown", "FrameWidth", "352", true, "368"},
        {"FrameWidthUpDown", "FrameWidth", "1280", true, "1280"},
        {"FrameHeightUpDown", "FrameHeight", "16", false, "16"},
        {"VBVBufferUpDown", "VBVBuffer", "40960", true, "43008"},
        {"VBVBufferUpDown", "VBVBuffer", "4096", false, "4096"},
        {"VBVBufferUpDown", "VBVBuffer", "1044480", true, "1044480"},
        {"VideoBitRateUpDown", "VideoBitRate", "1150100px", false, "1149700"},
    };
    for (const Case& c : cases) {
        auto* box = Find<QLineEdit>(c.box);
        box->setText(QString::fromUtf8(c.start));
        auto* spinner = Find<UpDownSpinner>(c.spinner);
        // The spinner's own child buttons are named Up and Down.
        spinner->findChild<QAbstractButton*>(c.up ? "Up" : "Down")->click();
        EXPECT_EQ(box->text().toStdString(), c.result) << c.spinner << " " << c.start;
    }
}

TEST_F(MainFormTest, VideoCdValuesKeepTheFilesVbvAndFilmRate) {
    Loaded();
    Open(Copy("film-23976-mono.mpg"));  // 176 x 120, VBV 10240, 23.976, mono
    ui.mascotAvailable = true;
    // The Video-CD values replace the size and the audio mode but keep the file's VBV buffer and
    // film frame rate.
    Click("VCDValue");
    EXPECT_EQ(TextOf("FrameWidth"), "352");
    EXPECT_EQ(TextOf("VBVBuffer"), "10240");
    EXPECT_EQ(TextOf("FrameRate"), "23.976");
    EXPECT_EQ(TextOf("AudioMode"), "ステレオ");
    EXPECT_EQ(ui.scripts.back(), scripts::kVideoCdValues);

    // 25.000 with joint stereo (mode bits 01 in the fourth byte of the audio frame header).
    const std::string pal = Copy("pal-25.mpg");
    std::string bytes = ReadBytes(pal);
    const MpegInfo palInfo = AnalyseFile(pal, media, ui).info;
    // Masking with 0x3F keeps the low six bits, and OR with 0x40 sets the top two to 01; for
    // example, 0xC4 becomes 0x44.
    bytes[palInfo.AudioHeaderPos] =
        static_cast<char>((bytes[palInfo.AudioHeaderPos] & 0x3F) | 0x40);
    WriteBytes(pal, bytes);
    Open(pal);
    Click("VCDValue");
    EXPECT_EQ(TextOf("FrameRate"), "25.000");  // a PAL stream gets the PAL values
    EXPECT_EQ(TextOf("FrameHeight"), "288");
    EXPECT_EQ(TextOf("AspectRatio"), "0.9157");
    EXPECT_EQ(TextOf("AudioMode"), "ジョイントステレオ");

    // Without a file (a failed opening empties the name) the VBV buffer gets its value too.
    OpenPath((dir / "missing.mpg").string());
    ui.mascotAvailable = false;
    ui.scripts.clear();
    Click("VCDValue");
    // With no file there is no VBV to keep, so the box gets 40960; with the mascot off, no script
    // is sent.
    EXPECT_EQ(TextOf("VBVBuffer"), "40960");
    EXPECT_EQ(TextOf("AudioMode"), "ステレオ");
    EXPECT_TRUE(ui.scripts.empty());
}

TEST_F(MainFormTest, ValuesRoundTripAndListsAreSelectionOnly) {
    Loaded();
    // Starts from the shown values, so only three fields change.
    FieldValues v = form->Values();
    v.FrameWidth = "720";
    v.AspectRatio = std::nullopt;
    v.AudioMode = 2;
    form->SetValues(v);
    EXPECT_EQ(form->Values(), v);
    EXPECT_EQ(TextOf("AspectRatio"), "");
    // Each list field is selection-only, so a value can only come from its entries.
    for (const ListFieldDef& def : ListFields())
        EXPECT_FALSE(Find<QComboBox>(def.name)->isEditable());
}

TEST_F(MainFormTest, CheckListOpensOnlyWithAFile) {
    Loaded();
    int opened = 0;
    form->hooks.onViewCheckList = [&] { ++opened; };
    // Without a file, the check-list hook is not called.
    Click("ViewCheckList");
    EXPECT_EQ(opened, 0);
    Open(Copy("ffmpeg-ntsc-vcd.mpg"));
    Click("ViewCheckList");
    EXPECT_EQ(opened, 1);
}

// ------------------------------------------------------------------ rewrite and restore

TEST_F(MainFormTest, RewriteShowsTheNewValuesAndRestoreGivesTheFileBack) {
    Loaded();
    const std::string path = Copy("mplex-vcd.mpg");
    const std::string original = ReadBytes(path);
    Open(path);
    // A frame rate of 25.000 and a new bit rate are written; after the rewrite, the record's frame
    // rate code becomes 3.
    Find<QComboBox>("FrameRate")->setCurrentText("25.000");
    Find<QLineEdit>("VideoBitRate")->setText("1000000");
    ui.events.clear();
    Click("WriteInfo");
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{
                  "復元用ファイルを書き込みました。復元ボタンで書換る前の状態に戻せます。",
                  "書換えが終了しました。\nシーケンスヘッダを4個書き換えました（値の異なる0個は"
                  "そのままです）。"}));
    EXPECT_EQ(state.CurrentInfo.FrameRateCode, 3);  // the file was read again
    EXPECT_EQ(TextOf("VideoBitRate"), "1000000");
    // The recovery file names in its trailer the stream it belongs to.
    const RecoveryReadResult saved = ReadRecoveryFile(dir / "clip.TVN");
    EXPECT_EQ(saved.status, RecoveryReadStatus::Ok);
    EXPECT_TRUE(saved.trailer && saved.trailer->streamName == "clip.mpg");
    // The rewrite works in place: the file keeps its size.
    EXPECT_EQ(ReadBytes(path).size(), original.size());

    ui.messages.clear();
    // The menu restore asks and is cancelled; the button restore asks again and, with no answer
    // queued, goes ahead. That is why the question appears twice.
    ui.okCancelAnswers = {false};  // Cancel leaves everything as it is
    Trigger("mnuFileRecovery");
    EXPECT_FALSE(ReadBytes(path) == original);
    Click("Recovery");
    EXPECT_TRUE(ReadBytes(path) == original);
    // Restoring rereads the file, so the frame rate box is back at 29.970.
    EXPECT_EQ(TextOf("FrameRate"), "29.970");
    EXPECT_EQ(ui.events.back(), "message: 復元が終了しました。");
    EXPECT_EQ(
        std::count(ui.events.begin(), ui.events.end(), "ask: ファイルを書換え前の状態に戻します。"),
        2);
}

TEST_F(MainFormTest, RestoreOfAStreamNamedDatFindsTheBatchsRecoveryFile) {
    Loaded();
    const std::string path = Copy("mplex-vcd.mpg", "clip.dat");
    const std::string original = ReadBytes(path);
    // The command-line batch rewrites the frame rate and leaves its own recovery file beside the
    // stream.
    ASSERT_EQ(test::RunCli({"batch", "--fps", "25.000", "--write-frame-rate", path}).exitCode, 0);
    ASSERT_FALSE(ReadBytes(path) == original);
    Open(path);
    // The .dat extension is replaced as well, so the window finds the batch's clip.TVN.
    EXPECT_EQ(form->RecoveryFilePath(), (dir / "clip.TVN").string());
    ui.messages.clear();
    Click("Recovery");
    EXPECT_EQ(ui.messages, std::vector<std::string>{"復元が終了しました。"});
    EXPECT_TRUE(ReadBytes(path) == original);
}

TEST_F(MainFormTest, RewriteWithoutAFileDoesNothingAndAnUncheckedValueFailsWhole) {
    Loaded();
    ui.events.clear();
    // With no file loaded, neither button shows or asks anything.
    Click("WriteInfo");
    Click("Recovery");
    EXPECT_TRUE(ui.events.empty());

    const std::string path = Copy("mplex-vcd.mpg");
    const std::string original = ReadBytes(path);
    Open(path);
    // Ctrl+W while the bit rate box still holds a value its focus-loss check would have pulled in.
    Find<QLineEdit>("VideoBitRate")->setText("104857500");
    ui.messages.clear();
    // The rewrite fails as a whole: one message, the stream unchanged byte for byte, and no
    // recovery file.
    Trigger("mnuFileWrite");
    EXPECT_EQ(ui.messages, std::vector<std::string>{"\"" + path + "\"の書き換えに失敗しました。"});
    EXPECT_TRUE(ReadBytes(path) == original);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));
}

TEST_F(MainFormTest, WithAddPaddingTheRewriteMakesAPaddedCopy) {
    Loaded();
    std::string source = ReadBytes(test::Fixture("mplex-vcd.mpg"));
    source.erase(2324, 2324);  // without its audio padding pack
    const auto path = (dir / "clip.mpg").string();
    WriteBytes(path, source);
    Open(path);
    ASSERT_TRUE(Find<QAction>("AddPadding")->isEnabled());
    Trigger("AddPadding");
    // With padding on, the recovery option is greyed, so no .TVN is written.
    EXPECT_FALSE(Find<QAction>("WriteRecoveryFile")->isEnabled());
    ui.events.clear();
    Click("WriteInfo");
    // The copy is named from the source's stem with _Tolv and an upper-case .MPG, in the same
    // folder.
    const std::string copy = (dir / "clip_Tolv.MPG").string();
    EXPECT_EQ(ui.events, (std::vector<std::string>{"ask: " + copy + " を作成します。",
                                                   "message: ファイルを作成しました。\n"
                                                   "シーケンスヘッダを4個書き換えました（値の異"
                                                   "なる0個はそのままです）。"}));
    // The copy is exactly one 2324-byte pack longer than the source, which stays untouched.
    EXPECT_EQ(std::filesystem::file_size(copy), source.size() + 2324);
    EXPECT_TRUE(ReadBytes(path) == source);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.TVN"));
    // The window keeps the source's record, which still lacks the padding pack.
    EXPECT_FALSE(state.CurrentInfo.HasAudioPaddingPack);  // the window still shows the source
}

// ------------------------------------------------------------------ text export

TEST_F(MainFormTest, TextExportWritesTheReportInShiftJisWithoutAFinalLineEnd) {
    Loaded();
    Open(Copy("ffmpeg-ntsc-vcd.mpg"));
    const auto out = dir / "report.txt";
    WriteBytes(out, std::string(20000, 'x'));  // replaced, not overwritten in part
    // The first dialog is cancelled; the second answers with the report path.
    ui.fileAnswers = {std::nullopt, out.string()};
    Trigger("mnuTxtOutput");  // cancelled: nothing written, nothing said
    EXPECT_EQ(ui.messages.size(), 0u);
    Trigger("mnuTxtOutput");
    EXPECT_EQ(ui.dialogs.back().title, "出力するテキストファイルの名前を指定してください。");
    EXPECT_EQ(ui.dialogs.back().filter, "テキストファイル (*.TXT)|*.TXT");
    // The default extension is lower case, while the filter names .TXT.
    EXPECT_EQ(ui.dialogs.back().defaultExtension, ".txt");
    // The save dialog starts with no file name.
    EXPECT_EQ(ui.dialogs.back().fileName, "");
    const std::string bytes = ReadBytes(out);
    EXPECT_EQ(bytes, Utf8ToSjis(state.ReportText));
    EXPECT_TRUE(bytes.ends_with("---\r\n"));  // "---コメント---" CR LF: no comment
    // No UTF-8 byte-order mark appears in the Shift-JIS output.
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_EQ(ui.messages,
              std::vector<std::string>{"解析結果をテキストファイルに書き出しました。"});

    // A folder that does not exist makes the write fail; with the mascot the failure goes out as a
    // script, without it as a message.
    ui.mascotAvailable = true;
    ui.fileAnswers = {(dir / "no such folder" / "r.txt").string()};
    Trigger("mnuTxtOutput");
    EXPECT_EQ(ui.scripts.back(), scripts::kReportFailed);
    ui.mascotAvailable = false;
    ui.fileAnswers = {(dir / "no such folder" / "r.txt").string()};
    Trigger("mnuTxtOutput");
    EXPECT_EQ(ui.messages.back(), "テキストファイルの書き込みに失敗しました。");
}

// ------------------------------------------------------------------ the real mascot road

TEST_F(MainFormTest, MascotScriptsReachALoopbackHostWhenSwitchedOn) {
    test::LoopbackHost host;
    state.Mascot.port = host.port();
    DesktopInteraction desktop(state.Mascot);
    form = std::make_unique<MainForm>(state, settings, desktop, media, random);
    // Set after construction, because the window takes the interaction in its constructor; the
    // window id later appears in the message as HWnd.
    desktop.SetOwner(form.get());
    form->Load();
    Click("VCDValue");  // off: nothing sent
    Trigger("mnuSettingsSSTP");
    Click("VCDValue");
    host.Stop();
    const auto received = host.Received();
    // Exactly one message arrives: the second click's script in Shift-JIS followed by \e.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find(Utf8ToSjis(scripts::kVideoCdValues) + "\\e"), std::string::npos);
    EXPECT_NE(received[0].find("HWnd:" + std::to_string(form->winId())), std::string::npos);
}

// The desktop interaction with its message boxes and remarks noted instead of shown.
struct NotingDesktop : DesktopInteraction {
    using DesktopInteraction::DesktopInteraction;
    std::vector<std::string> messages;
    std::vector<std::string> remarks;
    // Collected instead of shown, so a test can count message boxes and remarks.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void Remark(const std::string& text) override { remarks.push_back(text); }
};

// Notes when its widget is first painted.
struct FirstPaint : QObject {
    std::optional<std::chrono::steady_clock::time_point> at;
    // Records only the first paint and returns false, so the window still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !at) at = std::chrono::steady_clock::now();
        return false;
    }
};

// A commented stream on the command line with the mascot on: the load reads the comment, the
// window is drawn, and only then does the script go to the host, on the connection of the
// presence check. A host that takes one connection only and never answers (row "nc -l") gets the
// script, costs the deadline once and is remarked on; none of them brings up a message box.
TEST_F(MainFormTest, StartUpDrawsTheWindowBeforeTheCommentScriptGoesToTheHost) {
    using Behaviour = test::LoopbackHost::Behaviour;
    const struct {
        const char* name;
        Behaviour behaviour;
        std::size_t remarks;
    } cases[] = {
        {"answers and holds", Behaviour::AnswersAndHolds, 0},
        {"one connection only, never answers", Behaviour::OneConnectionOnly, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHost host(c.behaviour);
        // The mascot is on from the start, so the comment read during start-up produces a script.
        state.Mascot = MascotSettings{"Tmainform", host.port(), true};
        // The command line names a commented stream built in the test folder.
        state.CommandLine = CommentStream("made by hand");
        NotingDesktop desktop(state.Mascot);
        form = std::make_unique<MainForm>(state, settings, desktop, media, random);
        desktop.SetOwner(form.get());
        FirstPaint paint;
        form->installEventFilter(&paint);

        ShowMainFormAtStartUp(*form, desktop);
        EXPECT_EQ(TextOf("MpegComment"), "made by hand");
        // Right after start-up the comment is shown, but the host has received nothing yet.
        EXPECT_TRUE(host.Received().empty());  // read, but the script waits for the window
        // Waits up to 10000 ms for the script to reach the host.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Received().empty(); }, 10000));
        ASSERT_TRUE(paint.at.has_value());
        // The first paint must come before the moment the host received the script.
        EXPECT_LT(*paint.at, host.ReceivedAt().front());
        EXPECT_NE(host.Received().front().find(Utf8ToSjis(CommentScript("made by hand")) + "\\e"),
                  std::string::npos);
        // Lets pending events run before the connections are counted; the script must share the
        // presence check's single connection.
        QTest::qWait(0);
        EXPECT_EQ(host.Connections(), 1);
        EXPECT_TRUE(desktop.messages.empty());
        EXPECT_EQ(desktop.remarks.size(), c.remarks);
        // Destroyed here, before paint, desktop and host leave scope at the end of the iteration,
        // so the window never outlives the interaction it was built on.
        form.reset();
    }
}

// 設定 → 言語 / Language keeps the choice in the settings file for the next start and says so in
// both languages; choosing the language already kept changes nothing.
TEST_F(MainFormTest, TheLanguageMenuKeepsTheChoiceForTheNextStart) {
    Loaded();
    // Japanese is the checked choice when no language has been kept.
    auto* japanese = form->findChild<QAction*>("mnuSettingsLanguageJa");
    auto* english = form->findChild<QAction*>("mnuSettingsLanguageEn");
    ASSERT_TRUE(japanese && english);
    EXPECT_TRUE(japanese->isChecked());
    english->trigger();
    EXPECT_TRUE(english->isChecked());
    // Each switch writes the choice under Language in the Main section.
    EXPECT_EQ(settings.ReadIniString("Main", "Language", ""), "en");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages.back().find("The language changes at the next start."),
              std::string::npos);
    // Choosing the kept language again shows no second message.
    english->trigger();
    EXPECT_EQ(ui.messages.size(), 1u);
    japanese->trigger();
    EXPECT_EQ(settings.ReadIniString("Main", "Language", ""), "ja");
    // ChosenLanguage reads the kept choice back, as it will at the next start.
    EXPECT_EQ(ChosenLanguage(settings), Language::Japanese);
}

}  // namespace
}  // namespace tolvane
