// PAL Video-CDs (352×288 at 25 frames/s, pel aspect ratio 0.9157): judged against their own
// values, and kept PAL by the Video-CD values, the rewrite, the padded copy and the batch (ffmpeg
// decodes every picture afterwards); a stream of one system becomes the other only by values the
// user sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/OpenFile.h"
#include "editing/EditFields.h"
#include "editing/PaddedCopy.h"
#include "editing/notices/CheckListReport.h"
#include "media/MediaCommands.h"
#include "support/FakeMediaService.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;
using Json = nlohmann::json;

const char* const kPalStreams[] = {"ffmpeg-pal-vcd.mpg", "mplex-pal-vcd.mpg"};

Json Info(const std::filesystem::path& file) {
    const auto r = RunCli({"info", "--json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Json::parse(r.out);
}

// The frame values as the headers state them: width, height, aspect ratio and frame rate codes.
std::string FrameValues(const std::filesystem::path& file) {
    const Json info = Info(file);
    return std::to_string(info["FrameWidth"].get<int>()) + "x" +
           std::to_string(info["FrameHeight"].get<int>()) + " aspect " +
           std::to_string(info["AspectRatioCode"].get<int>()) + " rate " +
           std::to_string(info["FrameRateCode"].get<int>());
}

const std::string kPal = "352x288 aspect 8 rate 3";
const std::string kNtsc = "352x240 aspect 12 rate 4";

// What ffmpeg says while decoding every picture, and how many pictures it gave.
struct Decoded {
    std::string errors;
    int pictures = 0;
};
Decoded Decode(const std::filesystem::path& file) {
    Decoded d;
    const std::string command = "ffmpeg -v error -i '" + file.string() +
                                "' -map 0:v -fps_mode passthrough -f framemd5 - 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, pipe)) {
            if (line[0] == '#') continue;
            if (std::string(line).find(", ") != std::string::npos && line[0] == '0')
                ++d.pictures;
            else
                d.errors += line;
        }
        ::pclose(pipe);
    }
    return d;
}

TEST(PalVideoCd, FixturesPassTheCheckListJudgedAsPal) {
    for (const char* name : kPalStreams) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FrameValues(Fixture(name)), kPal);
        const auto r = RunCli({"check", Fixture(name).string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const auto json = RunCli({"check", "--json", Fixture(name).string()});
        EXPECT_EQ(Json::parse(json.out)["System"], "PAL");
    }
    const auto ntsc = RunCli({"check", "--json", Fixture("ffmpeg-ntsc-vcd.mpg").string()});
    EXPECT_EQ(Json::parse(ntsc.out)["System"], "NTSC");
}

TEST(PalVideoCd, CheckListExplainsThePalValues) {
    MpegInfo info;
    info.FrameWidth = 352;
    info.FrameHeight = 240;  // a PAL stream with the NTSC frame size and aspect ratio
    info.AspectRatioCode = 12;
    info.VbvBufferSize = 40960;
    info.FrameRateCode = 3;
    info.VideoBitRate = 1150000;
    info.AudioBitRateIndex = 11;
    const CheckListResult r =
        JudgeCheckList(FieldValuesFromRecord(info), CheckListFileValues{true, true, 2324, 2324});
    EXPECT_EQ(r.system, syntax::vcd::VideoSystem::Pal);
    EXPECT_EQ(CheckListTitle(r.system), "ＶＣＤ適応性リスト(PAL)");
    EXPECT_FALSE(r.allPassed);
    EXPECT_EQ(r.rows[1].explanation, "Video-CDの規格では解像度は352*288です。");
    EXPECT_EQ(r.rows[2].explanation, "Video-CDの規格ではアスペクト比は0.9157です。");
    EXPECT_TRUE(r.rows[4].passed);  // 25 frames/s
    EXPECT_EQ(r.pendingScript.rfind("\\h\\s[0]Video-CD(PAL)への適合性を判定します。\\w8\\n", 0),
              0u);
    EXPECT_NE(r.pendingScript.find("352×288に書き換えちゃえば？"), std::string::npos);
}

TEST(PalVideoCd, VideoCdValuesFollowTheFieldsRate) {
    FieldValues f;
    f.SelectText(CodeList::FrameRate, "25.000");
    f.FrameWidth = "176";
    f.FrameHeight = "144";
    SetVideoCdValues(f, /*fileOpen=*/true);
    EXPECT_EQ(f.FrameWidth + "x" + f.FrameHeight, "352x288");
    EXPECT_EQ(f.ListText(CodeList::AspectRatio), "0.9157");
    EXPECT_EQ(f.ListText(CodeList::FrameRate), "25.000");
    // Any other rate: the NTSC values, a rate other than 23.976 becoming 29.97.
    f.SelectText(CodeList::FrameRate, "30.000");
    SetVideoCdValues(f, /*fileOpen=*/true);
    EXPECT_EQ(f.FrameWidth + "x" + f.FrameHeight, "352x240");
    EXPECT_EQ(f.ListText(CodeList::AspectRatio), "1.0950");
    EXPECT_EQ(f.ListText(CodeList::FrameRate), "29.970");
}

// write --vcd and batch (with and without its keep options) keep a PAL stream PAL, and
// it still decodes to all its pictures without an error.
TEST(PalVideoCd, RewritesKeepThePalSystemAndTheStreamDecodes) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // FILE is appended
    } cases[] = {
        {"write --vcd", {"write", "--vcd", "--no-recovery"}},
        {"batch", {"batch", "--no-recovery"}},
        {"batch writing every value",
         {"batch", "--no-recovery", "--write-vbv", "--write-frame-rate", "--write-mode"}},
        {"batch --vcd --bitrate", {"batch", "--no-recovery", "--vcd", "--bitrate", "1000000"}},
    };
    for (const char* name : kPalStreams) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            TempDir dir;
            const auto file = dir / "pal.mpg";
            WriteBytes(file, ReadBytes(Fixture(name)));
            std::vector<std::string> args = c.args;
            args.push_back(file.string());
            const auto r = RunCli(args);
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
            const auto result = file;
            EXPECT_EQ(FrameValues(result), kPal);
            EXPECT_EQ(RunCli({"check", result.string()}).exitCode, 0);
            const Decoded d = Decode(result);
            EXPECT_EQ(d.errors, "");
            EXPECT_EQ(d.pictures, 25);
        }
    }
}

// The padded copy with the Video-CD values, as pad --vcd makes it (the command refuses these
// streams, which have their audio padding pack already; the copy itself does not mind).
TEST(PalVideoCd, ThePaddedCopyWithTheVideoCdValuesStaysPal) {
    for (const char* name : kPalStreams) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto file = dir / "pal.mpg";
        WriteBytes(file, ReadBytes(Fixture(name)));
        test::FakeMediaService service;
        MediaCommands media{service};
        AnalyseOptions noCount;
        noCount.countFrames = false;
        const FileAnalysis analysis = AnalyseMpegFile(file.string(), media, noCount);
        PaddedCopyRequest copy{file.string(), (dir / "pal_Tolv.MPG").string(),
                               analysis.info, FieldValuesFromRecord(analysis.info),
                               nullptr,       nullptr,
                               nullptr};
        SetVideoCdValues(copy.fields, /*fileOpen=*/true);
        copy.fields.VBVBuffer = "40960";
        const PaddedCopyOutcome padded = WritePaddedCopy(copy);
        ASSERT_TRUE(padded) << padded.reason;
        EXPECT_EQ(FrameValues(copy.outputPath), kPal);
        const Decoded d = Decode(copy.outputPath);
        EXPECT_EQ(d.errors, "");
        EXPECT_EQ(d.pictures, 25);
    }
}

// The values set on purpose turn one system into the other; the other system's Video-CD values
// that the batch starts from do not.
TEST(PalVideoCd, BatchChangesTheSystemOnlyByValuesTheUserSets) {
    struct Case {
        const char* fixture;
        std::vector<std::string> values;
        std::string expected;
    } cases[] = {
        {"ffmpeg-ntsc-vcd.mpg", {}, kNtsc},
        {"ffmpeg-ntsc-vcd.mpg", {"--write-frame-rate"}, kNtsc},
        {"ffmpeg-pal-vcd.mpg", {"--write-frame-rate"}, kPal},
        {"ffmpeg-pal-vcd.mpg", {"--aspect", "1.095"}, "352x288 aspect 12 rate 3"},
        {"ffmpeg-pal-vcd.mpg",
         {"--write-frame-rate", "--fps", "29.97"},
         "352x240 aspect 12 rate 4"},
        {"ffmpeg-pal-vcd.mpg", {"--width", "352", "--height", "240"}, "352x240 aspect 12 rate 3"},
        {"ffmpeg-ntsc-vcd.mpg",
         {"--write-frame-rate", "--fps", "25", "--height", "288", "--aspect", "0.9157"},
         kPal},
    };
    for (const Case& c : cases) {
        std::string trace = c.fixture;
        for (const auto& v : c.values) trace += " " + v;
        SCOPED_TRACE(trace);
        TempDir dir;
        const auto file = dir / "a.mpg";
        WriteBytes(file, ReadBytes(Fixture(c.fixture)));
        std::vector<std::string> args{"batch", "--no-recovery"};
        args.insert(args.end(), c.values.begin(), c.values.end());
        args.push_back(file.string());
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(FrameValues(file), c.expected);
    }
}

}  // namespace
}  // namespace tolvane
