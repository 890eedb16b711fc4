// The one JSON schema of every command: each command's record for one fixture, checked key by key
// against a table of the types the schema gives (integers as integers, decoded values beside
// their codes, units in the key names), with the keys every record shares.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "support/RunCli.h"

namespace tolvane {
namespace {

using nlohmann::json;
using test::Fixture;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteBytes;

// The types a schema key may have; the two OrNull kinds also accept null, for values such as
// DiscFileSizeMB that a record may leave empty.
enum class Type { Integer, Number, String, Boolean, Array, Object, StringOrNull, NumberOrNull };

// Maps each Type to the matching nlohmann predicate; Integer uses is_number_integer, which holds
// for signed and unsigned integers but not for floats, so 2.0 passes Number and fails Integer.
bool Is(const json& value, Type type) {
    switch (type) {
        case Type::Integer:
            return value.is_number_integer();
        case Type::Number:
            return value.is_number();
        case Type::String:
            return value.is_string();
        case Type::Boolean:
            return value.is_boolean();
        case Type::Array:
            return value.is_array();
        case Type::Object:
            return value.is_object();
        case Type::StringOrNull:
            return value.is_string() || value.is_null();
        case Type::NumberOrNull:
            return value.is_number() || value.is_null();
    }
    // Reached only for a value outside the enumerators, since the switch covers every one.
    return false;
}

// One expected key: the pointer string, such as "/Rules/0/Name", lets nested keys and first array
// elements go through the same check as top-level ones.
struct Key {
    const char* pointer;  // a JSON pointer into the record
    Type type;
};

// Checks the keys of `record` against `keys`, and those every record shares.
void ExpectKeys(const json& record, const std::vector<Key>& keys, bool aboutAFile = true) {
    // The keys every record shares come first; FilePath is added only for records about one file,
    // which is why batch and calc pass false.
    std::vector<Key> all{{"/SchemaVersion", Type::Integer},
                         {"/ExitStatus", Type::Integer},
                         {"/Failures", Type::Array}};
    if (aboutAFile) all.push_back({"/FilePath", Type::String});
    all.insert(all.end(), keys.begin(), keys.end());
    // The version is pinned to 1 here, not only typed as an integer.
    EXPECT_EQ(record["SchemaVersion"], 1);
    for (const Key& k : all) {
        const json::json_pointer pointer(k.pointer);
        // ASSERT rather than EXPECT returns from this helper on a missing key, so the type check
        // never reads a key that is not there; the record is dumped indented so the failure shows
        // the keys it does have.
        ASSERT_TRUE(record.contains(pointer)) << k.pointer << "\n" << record.dump(2);
        // The message gives the pointer and the value actually found, for example "/FrameWidth is
        // 352.0" when a width came out as a float.
        EXPECT_TRUE(Is(record[pointer], k.type))
            << k.pointer << " is " << record[pointer].dump() << "\n";
    }
}

// Exit status 0 or 1 means the command ran and reported; any other status is flagged with its
// stderr, yet stdout is still parsed, so output that is not JSON makes json::parse throw and fails
// the test.
json Parsed(const test::CliResult& r) {
    EXPECT_EQ(r.exitCode == 0 || r.exitCode == 1, true) << r.err;
    return json::parse(r.out);
}

TEST(JsonSchema, InfoGivesDecodedValuesBesideTheCodes) {
    const std::string file = Fixture("ffmpeg-ntsc-vcd.mpg").string();
    const json info = Parsed(RunCli({"info", "--json", file}));
    ExpectKeys(info, {
                         {"/PositionsCountFrom", Type::Integer},
                         {"/Comment", Type::String},
                         {"/FrameWidth", Type::Integer},
                         {"/AspectRatioCode", Type::Integer},
                         {"/AspectRatio", Type::NumberOrNull},
                         {"/FrameRateCode", Type::Integer},
                         {"/FrameRateFps", Type::Number},
                         {"/FrameRateFraction", Type::String},
                         {"/VideoBitRate", Type::Integer},
                         {"/FrameCount", Type::Integer},
                         {"/PlayTimeMs", Type::Integer},
                         {"/PlayTimeSeconds", Type::Number},
                         {"/HasVideoPaddingPack", Type::Boolean},
                         {"/AudioBitRateIndex", Type::Integer},
                         {"/AudioBitRateBps", Type::Integer},
                         {"/SamplingRateIndex", Type::Integer},
                         {"/SamplingRateHz", Type::Integer},
                         {"/AudioModeIndex", Type::Integer},
                         {"/AudioMode", Type::String},
                         {"/SequenceHeaderPos", Type::Integer},
                         {"/SequenceHeaderBytes", Type::String},
                         {"/EstimatedVideoBitRate", Type::Integer},
                         {"/RecoveryFilePath", Type::String},
                     });
    EXPECT_EQ(info["FilePath"], file);
    // Frame rate code 4 is given beside its decoded forms: the fraction 30000/1001 and the rate
    // 30000 / 1001 = 29.970029..., within 1e-5 of 29.97003.
    EXPECT_EQ(info["FrameRateCode"], 4);
    EXPECT_EQ(info["FrameRateFraction"], "30000/1001");
    EXPECT_NEAR(info["FrameRateFps"].get<double>(), 29.97003, 1e-5);
    // The audio bit rate index 11 comes with its decoded value, 224000 bits per second.
    EXPECT_EQ(info["AudioBitRateIndex"], 11);
    EXPECT_EQ(info["AudioBitRateBps"], 224000);
    EXPECT_EQ(info["SamplingRateHz"], 44100);
    EXPECT_EQ(info["AudioMode"], "stereo");
    // nlohmann compares numbers across integer and float kinds, so this holds whether 2 seconds is
    // stored as 2 or 2.0; the schema above requires Number only.
    EXPECT_EQ(info["PlayTimeSeconds"], 2.0);
    EXPECT_EQ(info["ExitStatus"], 0);
}

TEST(JsonSchema, CheckAndGopRecords) {
    const std::string file = Fixture("ffmpeg-ntsc-vcd.mpg").string();
    const json check = Parsed(RunCli({"check", "--json", file}));
    ExpectKeys(check, {{"/Passed", Type::Boolean},
                       {"/Rules", Type::Array},
                       {"/Rules/0/Number", Type::Integer},
                       {"/Rules/0/Name", Type::String},
                       {"/Rules/0/Caption", Type::String},
                       {"/Rules/0/Passed", Type::Boolean},
                       {"/Rules/0/Result", Type::String},
                       {"/Rules/0/Explanation", Type::String}});
    // The fixture yields twelve rules; the third, the aspect ratio, fails, and one failed rule
    // makes Passed false and ExitStatus 1.
    ASSERT_EQ(check["Rules"].size(), 12u);
    EXPECT_EQ(check["Rules"][0]["Number"], 1);  // counted from 1, as the list shows them
    EXPECT_EQ(check["Rules"][2]["Caption"], "アスペクト比");
    EXPECT_EQ(check["Rules"][2]["Passed"], false);
    EXPECT_EQ(check["Passed"], false);
    EXPECT_EQ(check["ExitStatus"], 1);

    // The /Gops/0 and /Pictures/0 pointers below require this run, starting at 12 percent, to list
    // at least one GOP with at least one picture.
    const json gop = Parsed(RunCli({"gop", "--json", "--start", "12", file}));
    ExpectKeys(gop, {{"/PositionsCountFrom", Type::Integer},
                     {"/FileName", Type::String},
                     {"/StartPercent", Type::Integer},
                     {"/EndPercent", Type::Integer},
                     {"/FirstPosition", Type::Integer},
                     {"/Gops/0/Position", Type::Integer},
                     {"/Gops/0/TimeCode/Elapsed", Type::StringOrNull},
                     {"/Gops/0/TimeCode/ElapsedNotGivenBecause", Type::StringOrNull},
                     {"/Gops/0/Pictures/0/TemporalReference", Type::Integer},
                     {"/Summary/FrameRate", Type::String},
                     {"/Summary/FrameRateFps", Type::Number},
                     {"/Summary/FrameRateFraction", Type::String},
                     {"/Summary/Audio/AudioBitRate", Type::String},
                     {"/Summary/Audio/AudioBitRateBps", Type::Integer},
                     {"/Summary/Audio/SamplingRateHz", Type::Integer},
                     {"/Summary/Audio/AudioMode", Type::String}});
    // The summary gives the frame rate three ways: display text, a number and a fraction.
    EXPECT_EQ(gop["FilePath"], file);  // as given; FileName is the absolute path
    EXPECT_EQ(gop["StartPercent"], 12);
    EXPECT_EQ(gop["Summary"]["FrameRate"], "29.97 fps");
    EXPECT_EQ(gop["Summary"]["Audio"]["AudioBitRateBps"], 224000);
}

// The writing commands run on copies inside a TempDir, so the fixtures are never changed.
TEST(JsonSchema, WritingCommandsAndTheCalculator) {
    TempDir dir;
    const auto clip = dir / "clip.mpg";
    WriteBytes(clip, ReadBytes(Fixture("ffmpeg-ntsc-vcd.mpg")));
    const json write = Parsed(RunCli({"write", "--json", clip.string(), "--vcd"}));
    ExpectKeys(write, {{"/RecoveryFilePath", Type::String}, {"/Notices", Type::Array}});
    EXPECT_EQ(write["ExitStatus"], 0);
    EXPECT_EQ(write["Notices"].back(), "書換えが終了しました。");

    // restore runs after write, on the same copy.
    const json restore = Parsed(RunCli({"restore", "--json", clip.string()}));
    ExpectKeys(restore, {{"/RecoveryFilePath", Type::String}});
    EXPECT_EQ(restore["ExitStatus"], 0);

    std::string source = ReadBytes(Fixture("mplex-vcd.mpg"));
    source.erase(2324, 2324);  // without its audio padding pack
    WriteBytes(dir / "p.mpg", source);
    const json pad = Parsed(RunCli({"pad", "--json", (dir / "p.mpg").string()}));
    ExpectKeys(pad, {{"/OutputPath", Type::String}});
    // pad writes beside its input, naming the output from the input's stem plus "_Tolv.MPG": p.mpg
    // gives p_Tolv.MPG.
    EXPECT_EQ(pad["OutputPath"], (dir / "p_Tolv.MPG").string());

    const json dat = Parsed(RunCli(
        {"dat2mpg", "--json", Fixture("ffmpeg-ntsc-vcd.DAT").string(), (dir / "d.mpg").string()}));
    ExpectKeys(dat, {{"/OutputPath", Type::String}});

    // A file that is not MPEG gives batch one failing entry beside the good clip.
    WriteBytes(dir / "bad.mpg", "not an mpeg file");
    const json batch =
        Parsed(RunCli({"batch", "--json", clip.string(), (dir / "bad.mpg").string()}));
    // batch reports on many files, so its record has no top-level FilePath and each file's keys
    // sit under Files.
    ExpectKeys(batch,
               {{"/Files/0/FilePath", Type::String},
                {"/Files/0/Rewritten", Type::Boolean},
                {"/Files/0/RecoveryFilePath", Type::String},
                {"/Files/0/RecoveryFileWritten", Type::Boolean},
                {"/Files/0/FileChanged", Type::Boolean},
                {"/Log", Type::Array}},
               /*aboutAFile=*/false);
    EXPECT_EQ(batch["Files"][0]["Rewritten"], true);
    EXPECT_EQ(batch["Files"][1]["Rewritten"], false);
    EXPECT_EQ(batch["Log"].size(), 1u);
    // One rewritten file and one failed file give one Log entry and exit status 1.
    EXPECT_EQ(batch["ExitStatus"], 1);

    // calc with no options works from its defaults, which give a play time of 3000 seconds.
    const json calc = Parsed(RunCli({"calc", "--json"}));
    ExpectKeys(calc,
               {{"/AudioBitRateKbps", Type::Integer},
                {"/VideoBitRateKbps", Type::Number},
                {"/MpegFileSizeMB", Type::Number},
                {"/DiscFileSizeMB", Type::NumberOrNull},
                {"/PlayTimeSeconds", Type::Integer},
                {"/PlayTime", Type::String}},
               /*aboutAFile=*/false);
    EXPECT_EQ(calc["PlayTimeSeconds"], 3000);
    // With --disc data there is no disc file size, hence the NumberOrNull type of DiscFileSizeMB.
    EXPECT_TRUE(Parsed(RunCli({"calc", "--json", "--disc", "data"}))["DiscFileSizeMB"].is_null());
}

}  // namespace
}  // namespace tolvane
