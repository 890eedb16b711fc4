/*
 * Tests the gop subcommand against the core's own report code and against stored JSON documents.
 * The text report is rebuilt in process with ScanGopFile, GopReportBody and WriteGopSummary and
 * must equal stdout; with -o the same text is written to a file with CR LF line ends. The JSON
 * output is compared with golden files once the stream's folder has been put in, and is parsed
 * with nlohmann::json to check how the range is converted and to check single fields of the scan.
 * Failures and usage errors are matched on the start of stderr.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "gop/GopReport.h"
#include "gop/GopScanner.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"
#include "support/StreamBuilder.h"

namespace tolvane {
namespace {

using namespace test;

// Inserts a CR before each LF without looking at the byte before it, so "a\nb" becomes "a\r\nb".
std::string WithCrLf(const std::string& lf) {
    std::string out;
    for (const char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(GopCommand, PrintsTheReportOrWritesTheReportFile) {
    TempDir dir;
    const auto file = Fixture("mpeg2-bframes.mpg");
    const CliResult printed = RunCli({"gop", file.string()});
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.err, "");
    // The same text as the core's report over the whole file.
    RunToEnd toEnd;
    GopReportText expected;
    GopReportBody body(expected);
    // The bounds 0 and 100 cover the whole file, the same range the command uses when neither
    // --start nor --end is given.
    const GopScanResult scan = ScanGopFile(file.string(), 0, 100, body, toEnd);
    WriteGopSummary(scan.state, file.string(), expected);
    EXPECT_EQ(printed.out, expected.text);

    // The report file is the same text in Shift_JIS with CR LF; a relative FILE is reported by
    // its absolute path.
    const auto report = dir / "日本語" / "report.txt";
    std::filesystem::create_directory(report.parent_path());
    const auto relative = std::filesystem::relative(file);
    // "--" ends the options, so the relative path after it is taken as FILE.
    const CliResult written = RunCli({"gop", "-o", report.string(), "--", relative.string()});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(ReadBytes(report), WithCrLf(expected.text));
}

// The document as the command printed it when it built the whole document in memory (captured
// then, tests/fixtures/gop-json/, with the keys added since), with the folder of the stream
// written as @DIR@: MPEG-2 with
// display extensions and drop-frame time codes, a range that begins inside a GOP, 25 fps time
// codes, streams without audio and without video, and a bare video stream with a picture before the
// first GOP header, a GOP without pictures and a file name that needs escaping and replacing.
TEST(GopCommand, JsonIsTheDocumentItAlwaysWas) {
    TempDir dir;
    // The name holds a double quote, a backslash and the byte 0xFF, which on its own is never
    // valid UTF-8.
    WriteBytes(dir / "dq\"bs\\\xFF.mpg", SequenceHeader() + PictureStart() +
                                             std::string(20, '\x55') + GopHeader() + GopHeader() +
                                             PictureStart() + std::string(120, '\x55'));
    const struct {
        std::filesystem::path file;
        std::vector<std::string> options;
        const char* golden;
    } cases[] = {
        {Fixture("mpeg2-bframes.mpg"), {}, "mpeg2-bframes.mpg.json"},
        {Fixture("ffmpeg-bframes-vcd.mpg"),
         {"--start", "40", "--end", "90"},
         "ffmpeg-bframes-vcd.mpg.json"},
        {Fixture("pal-25.mpg"), {}, "pal-25.mpg.json"},
        {Fixture("video-only.mpg"), {}, "video-only.mpg.json"},
        {Fixture("audio-only.mpg"), {}, "audio-only.mpg.json"},
        {dir / "dq\"bs\\\xFF.mpg", {}, "synthetic.json"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"gop", "--json", c.file.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string expected = ReadBytes(Fixture(std::string("gop-json/") + c.golden));
        ASSERT_FALSE(expected.empty()) << c.golden;
        const std::string folder = c.file.parent_path().lexically_normal().string();
        // Replaces each five-character @DIR@ with the folder, searching again from the front after
        // each replacement.
        for (std::size_t at; (at = expected.find("@DIR@")) != std::string::npos;)
            expected.replace(at, 5, folder);
        // On a mismatch the golden file's name and the whole output are printed.
        EXPECT_TRUE(r.out == expected) << c.golden << ":\n" << r.out;
    }
}

TEST(GopCommand, RangeIsPulledToItsBoundsAndRounded) {
    TempDir dir;
    const auto file = dir / "filler.mpg";
    // No header to report, but a start code (the program end code) at the end: an MPEG file.
    WriteBytes(file, std::string(996, '\x55') + std::string("\x00\x00\x01\xB9", 4));
    // first and last are the FirstPosition and LastPosition the document must hold.
    struct Case {
        std::vector<std::string> range;
        std::int64_t first, last;
    } cases[] = {
        {{}, 1, 1000},
        {{"--start", "50"}, 500, 1000},
        {{"--start", "120", "--end", "150"}, 990, 1000},
        {{"--start", "-3", "--end", "-3"}, 1, 10},
        {{"--start", "12.5", "--end", "13.5"}, 120, 140},
        {{"--start", "60", "--end", "40"}, 600, 400},  // no order rule: the summary only
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"gop", "--json", file.string()};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto json = nlohmann::json::parse(r.out);
        EXPECT_EQ(json["FirstPosition"], c.first) << args[3];
        EXPECT_EQ(json["LastPosition"], c.last) << args[3];
    }
}

TEST(GopCommand, JsonHoldsTheScan) {
    const CliResult r = RunCli({"gop", "--json", Fixture("mpeg2-bframes.mpg").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["End"], "Completed");
    EXPECT_EQ(json["SequenceHeaders"].size(), 5u);
    EXPECT_EQ(json["SequenceHeaders"][0]["VideoStreamType"], "MPEG-1");
    EXPECT_EQ(json["SequenceHeaders"][1]["AspectRatio"], "VGA(1:1)");
    EXPECT_EQ(json["DisplayExtensions"][0]["DisplayWidth"], 176);
    ASSERT_EQ(json["Gops"].size(), 5u);
    const auto& first = json["Gops"][0];
    EXPECT_EQ(first["Number"], 0);
    EXPECT_EQ(first["TimeCode"]["Hours"], 0);
    EXPECT_EQ(first["TimeCode"]["Minutes"], 59);
    EXPECT_EQ(first["TimeCode"]["DropFrame"], true);
    EXPECT_EQ(first["TimeCode"]["Frame"], 107891);
    EXPECT_TRUE(first["TimeCode"]["Elapsed"].is_null());
    EXPECT_EQ(first["ClosedGop"], true);
    EXPECT_EQ(first["Pictures"][0]["Type"], "I");
    EXPECT_EQ(first["Pictures"][1]["Type"], "P");
    EXPECT_EQ(first["Pictures"][1]["TemporalReference"], 3);
    // Pictures before the first GOP header are listed apart under LeadingPictures, so they are
    // added to the per-GOP counts to make the file's 60 pictures.
    std::size_t pictures = json["LeadingPictures"].size();
    for (const auto& gop : json["Gops"]) pictures += gop["Pictures"].size();
    EXPECT_EQ(pictures, 60u);
    const auto& summary = json["Summary"];
    EXPECT_EQ(summary["VideoStreamType"], "MPEG-2");
    EXPECT_EQ(summary["GopHeaderCount"], 5);
    EXPECT_EQ(summary["MaxFrameCountInGop"], 15);
    EXPECT_EQ(summary["Audio"]["AudioBitRate"], "128 kbps");
    EXPECT_EQ(summary["TimeCode"], "Drop Frame");
}

TEST(GopCommand, RefusalsAndFailures) {
    TempDir dir;
    const auto file = dir / "a.mpg";
    WriteBytes(file, std::string(500, '\x55'));
    WriteBytes(dir / "old.txt", "old report");
    // The FIFO serves both as a source and as a report target, to show that a file that is not
    // regular is refused in either role.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;  // the start of stderr
    } cases[] = {
        {{"gop", (dir / "missing.mpg").string()},
         1,
         FailureLine((dir / "missing.mpg").string(),
                     "ファイル名が不正です。: No such file or directory\n")},
        {{"gop", (dir / "fifo").string()},
         1,
         FailureLine((dir / "fifo").string(), "ファイル名が不正です。: not a regular file\n")},
        {{"gop", "-o", file.string(), file.string()},
         1,
         FailureLine(file.string(), "ファイル名が不正です。")},
        {{"gop", "-o", (dir / "fifo").string(), file.string()},
         1,
         FailureLine((dir / "fifo").string(), "ファイル名が不正です。")},
        {{"gop", "-o", (dir / "no" / "such" / "x.txt").string(), (dir / "missing.mpg").string()},
         1,
         FailureLine((dir / "missing.mpg").string(), "ファイル名が不正です。")},
        {{"gop", "--start", "abc", file.string()}, 2, "tolvane-cli gop: --start"},
        {{"gop", file.string(), "--end"}, 2, "tolvane-cli gop: "},
        {{"gop", "--json", "-o", (dir / "r.txt").string(), file.string()},
         2,
         "tolvane-cli gop: -o and --json"},
        {{"gop", "-o", (dir / "r.txt").string(), file.string(), file.string()},
         2,
         "tolvane-cli gop: -o writes the report of one FILE"},
        {{"gop", "--frames", file.string()}, 2, "tolvane-cli gop: unknown option"},
        {{"gop"}, 2, "Usage"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << r.err;
        // rfind at 0 gives 0 only when stderr begins with the expected text.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    EXPECT_EQ(ReadBytes(file), std::string(500, '\x55'));  // never replaced by its own report
    // r.txt was named only in refused runs, so none of them may have created it.
    EXPECT_FALSE(std::filesystem::exists(dir / "r.txt"));
    EXPECT_EQ(RunCli({"gop", "--help"}).exitCode, 0);
}

}  // namespace
}  // namespace tolvane
