// Every repeat of the first sequence header takes the rewrite: write, batch and the padded copy
// on real Video-CD streams, checked against the decoder, and given back whole by the restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/OpenFile.h"
#include "common/ByteSource.h"
#include "demux/SequenceHeaders.h"
#include "editing/EditFields.h"
#include "editing/HeaderRewrite.h"
#include "editing/PaddedCopy.h"
#include "editing/RecoveryFile.h"
#include "media/MediaCommands.h"
#include "support/FakeMediaService.h"
#include "support/FaultyFileIo.h"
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

std::vector<SequenceHeaderAt> Headers(const std::string& bytes) {
    MemorySource source(bytes);
    return ListSequenceHeaders(source);
}

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The checksums of the decoded pictures, one line a picture (the stream's own line heads and
// time stamps left out, so that only the pictures count).
std::vector<std::string> DecodedPictures(const std::filesystem::path& file) {
    const std::string out = Run("ffmpeg -v error -i '" + file.string() +
                                "' -map 0:v -fps_mode passthrough -f framemd5 -");
    std::vector<std::string> pictures;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line.empty() || line[0] == '#') continue;
        pictures.push_back(line.substr(line.rfind(',') + 1));
    }
    return pictures;
}

FileAnalysis Analysed(const std::filesystem::path& file) {
    test::FakeMediaService service;
    MediaCommands media{service};
    AnalyseOptions noCount;
    noCount.countFrames = false;
    return AnalyseMpegFile(file.string(), media, noCount);
}

std::string Hex(const std::array<std::uint8_t, 8>& bytes) {
    std::string s;
    char b[4];
    for (const std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        s += b;
    }
    return s;
}

// Every header that held the first one's bytes before now holds the first one's new bytes; every
// other header is as it was. Returns how many took the new bytes.
std::size_t ExpectRepeatsRewritten(const std::string& before, const std::string& after,
                                   std::int64_t shift = 0) {
    const auto old = Headers(before), now = Headers(after);
    EXPECT_EQ(old.size(), now.size());
    if (old.empty() || old.size() != now.size()) return 0;
    std::size_t rewritten = 0;
    for (std::size_t k = 0; k < old.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(now[k].position, old[k].position + shift);
        if (old[k].bytes == old[0].bytes) {
            EXPECT_EQ(Hex(now[k].bytes), Hex(now[0].bytes));
            ++rewritten;
        } else {
            EXPECT_EQ(Hex(now[k].bytes), Hex(old[k].bytes));
        }
    }
    return rewritten;
}

struct ValueCase {
    const char* name;
    std::vector<std::string> values;
    bool samePictures;  // the change keeps every decoded picture as it was
};

const std::vector<ValueCase> kValueCases{
    // 344x232 keeps the count of macroblocks, so the pictures still decode (cropped).
    {"size", {"--width", "344", "--height", "232"}, false},
    {"aspect", {"--aspect", "0.6735"}, true},
    {"rate", {"--fps", "25"}, false},
    {"vbv", {"--vbv", "20480"}, true},
    {"bit rate", {"--bitrate", "1000000"}, true},
    {"vcd", {"--vcd"}, true},
};

const char* const kStreams[] = {"ffmpeg-ntsc-vcd.mpg", "mplex-vcd.mpg"};

TEST(SequenceRepeats, WriteGivesEveryRepeatTheNewBytesAndRestoreGivesTheFileBack) {
    for (const char* stream : kStreams) {
        const std::string original = ReadBytes(Fixture(stream));
        const std::size_t headers = Headers(original).size();
        ASSERT_GT(headers, 2u) << stream;  // the fixture repeats its sequence header
        const auto pictures = DecodedPictures(Fixture(stream));
        ASSERT_FALSE(pictures.empty());
        for (const ValueCase& c : kValueCases) {
            SCOPED_TRACE(std::string(stream) + ": " + c.name);
            TempDir dir;
            const auto file = dir / "clip.mpg";
            WriteBytes(file, original);
            std::vector<std::string> args{"write", "--json", file.string()};
            args.insert(args.end(), c.values.begin(), c.values.end());
            const auto r = RunCli(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const Json record = Json::parse(r.out);
            EXPECT_EQ(record["SequenceHeadersRewritten"], headers);
            EXPECT_EQ(record["SequenceHeadersLeft"], 0);
            const std::string written = ReadBytes(file);
            EXPECT_EQ(ExpectRepeatsRewritten(original, written), headers);
            EXPECT_NE(Headers(written)[0].bytes, Headers(original)[0].bytes);

            const auto decoded = DecodedPictures(file);
            if (c.samePictures)
                EXPECT_EQ(decoded, pictures);
            else
                EXPECT_EQ(decoded.size(), pictures.size());

            // The trailer lists every repeat with its old bytes.
            const RecoveryReadResult saved = ReadRecoveryFile(dir / "clip.TVN");
            ASSERT_TRUE(saved.trailer);
            EXPECT_EQ(saved.trailer->furtherPlaces.size(), headers - 1);
            ASSERT_EQ(RunCli({"restore", file.string()}).exitCode, 0);
            EXPECT_TRUE(ReadBytes(file) == original);
        }
    }
}

TEST(SequenceRepeats, BatchAndThePaddedCopyRewriteEveryRepeat) {
    for (const char* stream : kStreams) {
        SCOPED_TRACE(stream);
        const std::string original = ReadBytes(Fixture(stream));
        const std::size_t headers = Headers(original).size();
        const auto pictures = DecodedPictures(Fixture(stream));
        TempDir dir;
        const auto file = dir / "clip.mpg";
        WriteBytes(file, original);

        const auto batch = RunCli({"batch", "--json", "--aspect", "1.0000", file.string()});
        ASSERT_EQ(batch.exitCode, 0) << batch.err;
        const Json record = Json::parse(batch.out);
        EXPECT_EQ(record["Files"][0]["SequenceHeadersRewritten"], headers);
        EXPECT_EQ(ExpectRepeatsRewritten(original, ReadBytes(file)), headers);
        EXPECT_EQ(DecodedPictures(file), pictures);
        ASSERT_EQ(RunCli({"restore", file.string()}).exitCode, 0);
        EXPECT_TRUE(ReadBytes(file) == original);

        // The copy (the source's own padding packs are no hindrance to the core operation):
        // every repeat at its shifted place, the source untouched.
        const FileAnalysis analysis = Analysed(file);
        PaddedCopyRequest copy{file.string(), (dir / "clip_Tolv.MPG").string(),
                               analysis.info, FieldValuesFromRecord(analysis.info),
                               nullptr,       nullptr,
                               nullptr};
        copy.fields.AspectRatio = 1;
        const PaddedCopyOutcome padded = WritePaddedCopy(copy);
        ASSERT_TRUE(padded) << padded.reason;
        EXPECT_EQ(padded.sequenceHeaders, (SequenceHeaderCounts{headers, 0}));
        const std::string output = ReadBytes(copy.outputPath);
        const auto shift = static_cast<std::int64_t>(output.size() - original.size());
        EXPECT_EQ(
            ExpectRepeatsRewritten(original, output.substr(static_cast<std::size_t>(shift)), 0),
            headers);
        EXPECT_EQ(DecodedPictures(copy.outputPath), pictures);
        EXPECT_TRUE(ReadBytes(file) == original);
    }
}

// A joined stream whose second part has other values: its headers are left as they are and
// counted; the restore gives back the whole file.
TEST(SequenceRepeats, AJoinedPartWithOtherValuesKeepsItsHeaders) {
    const std::string first = ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg"));
    const std::string second = ReadBytes(Fixture("film-23976-mono.mpg"));
    const std::string joined = first + second;
    const std::size_t firstHeaders = Headers(first).size();
    const std::size_t secondHeaders = Headers(second).size();
    ASSERT_GT(secondHeaders, 0u);
    ASSERT_NE(Headers(second)[0].bytes, Headers(first)[0].bytes);
    for (const char* command : {"write", "batch"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        const auto file = dir / "joined.mpg";
        WriteBytes(file, joined);
        const auto r = RunCli({command, "--json", "--aspect", "1.0000", file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Json record = Json::parse(r.out);
        if (record.contains("Files")) record = record["Files"][0];
        EXPECT_EQ(record["SequenceHeadersRewritten"], firstHeaders);
        EXPECT_EQ(record["SequenceHeadersLeft"], secondHeaders);
        const std::string written = ReadBytes(file);
        EXPECT_EQ(ExpectRepeatsRewritten(joined, written), firstHeaders);
        EXPECT_TRUE(written.substr(first.size()) == second);
        ASSERT_EQ(RunCli({"restore", file.string()}).exitCode, 0);
        EXPECT_TRUE(ReadBytes(file) == joined);
    }
    // The notice says so.
    TempDir dir;
    WriteBytes(dir / "joined.mpg", joined);
    const auto r = RunCli({"write", (dir / "joined.mpg").string(), "--aspect", "1.0000"});
    EXPECT_NE(r.out.find("シーケンスヘッダを" + std::to_string(firstHeaders) +
                         "個書き換えました（値の異なる" + std::to_string(secondHeaders) +
                         "個はそのままです）。\n書換えが終了しました。\n"),
              std::string::npos)
        << r.out;
}

// All or nothing over the repeats: a write that fails at any of them puts every byte back, and a
// restore whose listed repeat no longer stands after its start code writes nothing.
TEST(SequenceRepeats, AFailureAtAnyRepeatChangesNothing) {
    const std::string original = ReadBytes(Fixture("mplex-vcd.mpg"));
    const std::size_t headers = Headers(original).size();
    // Without the recovery file the writes are the first header's, the audio header's and the
    // repeats', one each.
    for (int failing = 1; failing <= static_cast<int>(headers) + 1; ++failing) {
        SCOPED_TRACE(failing);
        TempDir dir;
        const auto file = dir / "clip.mpg";
        WriteBytes(file, original);
        const FileAnalysis analysis = Analysed(file);
        test::FaultyFileIo io;
        io.write.at = failing;
        RewriteRequest request{file.string(), (dir / "clip.TVN").string(),
                               FieldValuesFromRecord(analysis.info), false, false};
        request.fields.AspectRatio = 1;
        request.io = &io;
        const RewriteOutcome outcome = RewriteHeaderBytes(request, analysis.info);
        EXPECT_EQ(outcome.failure, RewriteFailure::WriteFailed);
        EXPECT_EQ(outcome.stream, InPlaceResult::NotWritten);
        EXPECT_TRUE(ReadBytes(file) == original);
    }

    TempDir dir;
    const auto file = dir / "clip.mpg";
    WriteBytes(file, original);
    ASSERT_EQ(RunCli({"write", file.string(), "--aspect", "1.0000"}).exitCode, 0);
    const RecoveryReadResult saved = ReadRecoveryFile(dir / "clip.TVN");
    ASSERT_TRUE(saved.trailer);
    ASSERT_FALSE(saved.trailer->furtherPlaces.empty());
    std::string broken = ReadBytes(file);
    broken[static_cast<std::size_t>(saved.trailer->furtherPlaces.back().position - 2)] = 0x00;
    WriteBytes(file, broken);
    EXPECT_EQ(RunCli({"restore", file.string()}).exitCode, 1);
    EXPECT_TRUE(ReadBytes(file) == broken);
}

}  // namespace
}  // namespace tolvane
