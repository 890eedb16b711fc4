#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "common/Files.h"
#include "gop/GopReport.h"
#include "gop/GopScanner.h"
#include "gop/GopTexts.h"
#include "support/Fixtures.h"
#include "support/StreamBuilder.h"
#include "syntax/GopHeader.h"

namespace tolvane {
namespace {

using namespace test;
using namespace std::string_literals;

// Start codes with their fields, as an encoder writes them.
std::string Gop(syntax::GopHeader header) {
    const auto b = *syntax::WriteGopHeader(header);
    return Bytes({0x00, 0x00, 0x01, 0xB8, b[0], b[1], b[2], b[3]});
}
std::string Picture(int temporalReference, int codingType) {
    return Bytes({0x00, 0x00, 0x01, 0x00, temporalReference >> 2,
                  ((temporalReference & 3) << 6) | (codingType << 3), 0xFF, 0xF8});
}
// A stretch of bytes that holds no 00 00 01.
std::string Filler(std::size_t n) { return std::string(n, '\x55'); }

// The Video-CD stream's headers in video packets: a sequence header, two GOPs with pictures, and
// an audio packet between them.
std::string CraftedStream() {
    return Pack(Packet(0xE0, BufferAndPts(),
                       SequenceHeader() + Filler(20) + Gop({false, 0, 1, 0, 0, true, false}) +
                           Picture(0, 1) + Filler(30) + Picture(3, 2) + Picture(1, 3) + Filler(7) +
                           Picture(2, 3) + Picture(5, 0) + Filler(40)),
                0) +
           Pack(Packet(0xC0, PtsOnly(), AudioFrameHeader() + Filler(50)), 0) +
           Pack(Packet(0xE0, BufferAndPts(),
                       Gop({true, 0, 1, 0, 2, false, true}) + Picture(0, 1) + Picture(1, 7)),
                0) +
           Filler(100);
}

const std::string kCraftedBody =
    "SH----------------B3----------------\n"
    "  Video Stream Type : MPEG-1\n"
    "  Frame Width : 352\n"
    "  Frame Height : 240\n"
    "  Aspect Ratio : 1.0950\n"
    "  Frame Rate : 29.97 fps\n"
    "  Video Bit Rate : 1150000 bit/sec\n"
    "  VBV Buffer Size : 40960 Bytes\n"
    "GOPH--------------B8----------------\n"
    "  GOP No.0\n"
    "  Time Code 0:1:0:0 -> 0:1:0:1 = 1800\n"
    "  Closed GOP True\n"
    "  Broken Link False\n"
    "     I : 0\n"
    "     P : 3\n"
    "     B : 1\n"
    "     B : 2\n"
    "     Reserved(0) : 5\n"
    "GOPH--------------B8----------------\n"
    "  GOP No.1\n"
    "  Time Code 0:1:0:2 = 1801\n"
    "  Closed GOP False\n"
    "  Broken Link True\n"
    "     I : 0\n"
    "     Reserved(7) : 1\n";

std::string Summary(const std::string& path, const std::string& values, const std::string& tail) {
    return "\n\nFile Name : " + path + "\n\n" + values + tail;
}

const std::string kCraftedSummaryValues =
    "Video Stream Type : MPEG-1\n"
    "Frame Width : 352\n"
    "Frame Height : 240\n"
    "Aspect Ratio : 1.0950\n"
    "Frame Rate : 29.97 fps\n"
    "Video Bit Rate : 1150000 bit/sec\n"
    "VBV Buffer Size : 40960 Bytes\n"
    "Audio Stream Type : MPEG1 Audio Layer 2\n"
    "Audio Bit Rate : 224 kbps\n"
    "Sampling Rate : 44.1 kHz\n"
    "Mode : Stereo\n";

const std::string kEmptySummaryValues =
    "Video Stream Type : MPEG-1\n"
    "Frame Width : 0\n"
    "Frame Height : 0\n"
    "Aspect Ratio : Forbidden(0)\n"
    "Frame Rate : Forbidden(0)\n"
    "Video Bit Rate : 0 bit/sec\n"
    "VBV Buffer Size : 0 Bytes\n"
    "\n"
    "\n"
    "Time Code : Non Drop Frame\n"
    "\n"
    "GOP Header Count : 0\n"
    "Sequence Header Count : 0\n"
    "Max Frame Count in GOP : 0\n";

// Stops at a chosen GOP header or before a chosen window, and records the progress fractions.
class Recorder : public GopScanObserver {
  public:
    int stopAfterGop = -1;      // 1-based count of GOP headers
    int stopBeforeWindow = -1;  // 0-based window
    std::vector<double> fractions;
    bool BeforeWindow() override { return windows_++ != stopBeforeWindow; }
    void WindowRead(double fraction) override { fractions.push_back(fraction); }
    bool AfterGopHeader() override { return ++gops_ != stopAfterGop; }

  private:
    int windows_ = 0;
    int gops_ = 0;
};

struct Report {
    GopScanResult result;
    std::string text;  // body and summary, LF
};

Report ReportOf(const std::filesystem::path& file, double start, double end,
                std::size_t window = kGopWindowBytes, GopScanObserver* observer = nullptr) {
    RunToEnd toEnd;
    GopReportText out;
    GopReportBody body(out);
    Report r;
    r.result = ScanGopFile(file.string(), start, end, body, observer ? *observer : toEnd, window);
    WriteGopSummary(r.result.state, file.string(), out);
    r.text = out.text;
    return r;
}

TEST(GopTexts, TimeCodesAsPictureNumbers) {
    struct Case {
        int h, m, s, p;
        double rate;
        bool drop;
        const char* text;
    } cases[] = {
        {0, 1, 0, 0, 29.97, false, " -> 0:1:0:1 = 1800"},
        {0, 1, 0, 2, 29.97, true, " = 1801"},
        {1, 0, 0, 0, 23.976, false, " -> 1:0:3:14 = 86400"},
        {0, 0, 1, 0, 25, false, " -> 0:0:1:0 = 25"},
        {0, 0, 2, 8, 25, false, " -> 0:0:2:8 = 58"},  // 57.99… in binary floating point
        {0, 59, 59, 28, 29.97, true, " = 107891"},
        {31, 63, 63, 63, 60, false, " -> 32:4:4:3 = 6926643"},
        // No frame rate known yet: no division by zero, the pictures as they are counted.
        {0, 0, 10, 5, 0, false, " = 5"},
        {0, 0, 10, 5, 0, true, " = 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeCodeFrameText(c.h, c.m, c.s, c.p, c.rate, c.drop), c.text) << c.text;
}

// A fraction of whole numbers, kept in lowest terms with a positive denominator.
struct Fraction {
    std::int64_t num = 0, den = 1;
    Fraction(std::int64_t n = 0, std::int64_t d = 1) : num(n), den(d) {
        const std::int64_t g = std::gcd(num, den);
        num /= g;
        den /= g;
    }
    friend Fraction operator+(Fraction a, Fraction b) {
        return {a.num * b.den + b.num * a.den, a.den * b.den};
    }
    friend Fraction operator-(Fraction a, Fraction b) { return a + Fraction(-b.num, b.den); }
    friend Fraction operator*(Fraction a, Fraction b) { return {a.num * b.num, a.den * b.den}; }
    friend Fraction operator/(Fraction a, Fraction b) { return {a.num * b.den, a.den * b.num}; }
    std::int64_t Truncated() const { return num / den; }
    std::int64_t Raised() const { return num % den > 0 ? num / den + 1 : num / den; }
};

// The time-code rule step by step in exact fractions, the rate written as the decimal the frame
// rate table shows.
std::string ExactTimeCodeText(int hours, int minutes, int seconds, int pictures, Fraction rate,
                              std::int64_t nominal, bool drop) {
    const Fraction t = Fraction(Fraction(hours) * 60 * 60 * rate + Fraction(minutes) * 60 * rate +
                                seconds * rate + pictures)
                           .Raised();
    if (drop) return " = " + std::to_string(t.num);
    const std::int64_t n = (t / rate * nominal).Truncated();
    const std::int64_t h = (Fraction(n) / rate / 3600).Truncated();
    const std::int64_t m = (Fraction(n) / rate / 60).Truncated() - h * 60;
    const std::int64_t s = (Fraction(n) / rate).Truncated() - (m * 60 + h * 3600);
    const std::int64_t f = (Fraction(n) - Fraction(m * 60 + h * 3600 + s) * rate).Truncated();
    return " -> " + std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + ":" +
           std::to_string(f) + " = " + std::to_string(n);
}

// Every frame rate of the table, over every minute and second of three hours and the pictures
// at both ends and in the middle of a second, against the exact fractions.
TEST(GopTexts, TimeCodesAreExactAtEveryFrameRate) {
    const struct {
        int code;
        Fraction rate;
        std::int64_t nominal;
    } rates[] = {{1, {23976, 1000}, 24}, {2, {24}, 24}, {3, {25}, 25},        {4, {2997, 100}, 30},
                 {5, {30}, 30},          {6, {50}, 50}, {7, {5994, 100}, 60}, {8, {60}, 60}};
    for (const auto& r : rates) {
        const double rate = GopFrameRateValue(r.code);
        int checked = 0;
        for (const int h : {0, 1, 23})
            for (int m = 0; m < 60; ++m)
                for (int s = 0; s < 60; ++s)
                    for (const int p :
                         {0, 1, static_cast<int>(r.nominal / 2), static_cast<int>(r.nominal - 1)})
                        for (const bool drop : {false, true}) {
                            const std::string exact =
                                ExactTimeCodeText(h, m, s, p, r.rate, r.nominal, drop);
                            const std::string text = TimeCodeFrameText(h, m, s, p, rate, drop);
                            if (text != exact) {
                                ADD_FAILURE() << GopFrameRateText(r.code) << " " << h << ":" << m
                                              << ":" << s << ":" << p << (drop ? " drop" : "")
                                              << ": " << text << ", exactly" << exact;
                                return;
                            }
                            ++checked;
                        }
        EXPECT_EQ(checked, 3 * 3600 * 4 * 2);
    }
}

TEST(GopTexts, TablesOfTheReport) {
    EXPECT_STREQ(GopAspectRatioText(12), "1.0950");
    EXPECT_STREQ(GopAspectRatioText(kMpeg2AspectTableOffset + 3), "16:9");
    EXPECT_STREQ(GopAspectRatioText(31), "Reserved(15)");
    EXPECT_STREQ(GopFrameRateText(1), "23.976 fps");
    EXPECT_EQ(GopFrameRateValue(1), 23.976);
    EXPECT_EQ(GopFrameRateValue(7), 59.94);
    EXPECT_EQ(GopFrameRateValue(0), 0);
    EXPECT_EQ(GopFrameRateValue(9), 0);
    EXPECT_EQ(AudioBitRateText(1, 1), "32 kbps");
    EXPECT_EQ(AudioBitRateText(3, 13), "416 kbps");
    EXPECT_EQ(AudioBitRateText(2, 0), "Free");
    EXPECT_EQ(AudioBitRateText(2, 15), "Forbidden(15)");
    EXPECT_STREQ(AudioLayerText(0), "Reserved(0)");
    EXPECT_STREQ(AudioSamplingRateText(3), "Reserved(3)");
    EXPECT_STREQ(AudioModeText(1), "Joint Stereo");
    EXPECT_STREQ(GopPictureTypeText(4), "D : ");
}

TEST(GopScan, RangeInBytePositions) {
    struct Case {
        std::int64_t length;
        double start, end;
        std::int64_t first, last;
    } cases[] = {
        {1000, 0, 100, 1, 1000},
        {1000, 50, 100, 500, 1000},
        {1000, 60, 40, 600, 400},
        {1000, 50, 50, 500, 500},
        {0, 0, 100, 1, 0},
        {5, 50, 100, 2, 5},  // 2.5 -> 2
        {7, 50, 100, 4, 7},  // 3.5 -> 4
        {3'000'000'000LL, 99, 100, 2'970'000'000LL, 3'000'000'000LL},
    };
    for (const Case& c : cases) {
        const GopRange r = GopRangeOf(c.length, c.start, c.end);
        EXPECT_EQ(r.first, c.first) << c.length << " " << c.start;
        EXPECT_EQ(r.last, c.last) << c.length << " " << c.end;
    }
}

TEST(GopScan, CraftedStreamGivesEveryLineOfTheReport) {
    TempDir dir;
    const auto file = dir / "crafted.mpg";
    WriteBytes(file, CraftedStream());
    const Report r = ReportOf(file, 0, 100);
    EXPECT_EQ(r.result.end, GopScanEnd::Completed);
    EXPECT_EQ(r.text, kCraftedBody + Summary(file.string(), kCraftedSummaryValues,
                                             "\nTime Code : Drop Frame\n\n"
                                             "GOP Header Count : 2\n"
                                             "Sequence Header Count : 1\n"
                                             "Max Frame Count in GOP : 4\n"));
}

TEST(GopScan, SmallOrEmptyRangesGiveTheSummaryOnly) {
    TempDir dir;
    const auto small = dir / "small.mpg";
    // 100 bytes holding start codes: none is tested.
    WriteBytes(small, (SequenceHeader() + Gop({}) + Picture(0, 1) + Filler(100)).substr(0, 100));
    const auto crafted = dir / "crafted.mpg";
    WriteBytes(crafted, CraftedStream());
    const auto empty = dir / "empty.mpg";
    WriteBytes(empty, "");
    struct Case {
        std::filesystem::path file;
        double start, end;
    } cases[] = {
        {small, 0, 100}, {empty, 0, 100}, {crafted, 60, 40}, {crafted, 50, 50}, {crafted, 99, 1}};
    for (const Case& c : cases) {
        const Report r = ReportOf(c.file, c.start, c.end);
        EXPECT_EQ(r.result.end, GopScanEnd::Completed);
        EXPECT_EQ(r.text, Summary(c.file.string(), kEmptySummaryValues, ""))
            << c.file << " " << c.start;
    }
}

TEST(GopScan, EveryWindowSizeGivesTheSameReport) {
    // Small windows put each start code across a window boundary somewhere in this loop: it must
    // be reported exactly once, with its fields read from the window that found it.
    TempDir dir;
    const auto file = dir / "crafted.mpg";
    const std::string stream = CraftedStream();
    WriteBytes(file, stream);
    const std::string whole = ReportOf(file, 0, 100).text;
    for (std::size_t window = kGopMinimumWindowBytes; window <= stream.size() + 1; ++window)
        ASSERT_EQ(ReportOf(file, 0, 100, window).text, whole) << window;
}

TEST(GopScan, StartCodesInTheLastHundredBytesAreNotReported) {
    TempDir dir;
    const auto file = dir / "tail.mpg";
    for (const std::size_t after : {std::size_t{99}, std::size_t{100}, std::size_t{92}}) {
        // The GOP header's 8 bytes, then `after` - 8 bytes: its start code stands `after` bytes
        // before the end.
        WriteBytes(file, Filler(300) + Gop({}) + Filler(after - 8));
        for (const std::size_t window : {kGopWindowBytes, std::size_t{150}}) {
            const Report r = ReportOf(file, 0, 100, window);
            EXPECT_EQ(r.result.state.gopHeaderCount, after > 100 ? 1 : 0) << after << " " << window;
        }
    }
    WriteBytes(file, Filler(300) + Gop({}) + Filler(93));  // 101 bytes from its start to the end
    EXPECT_EQ(ReportOf(file, 0, 100).result.state.gopHeaderCount, 1);
}

TEST(GopScan, RangeStartsAtItsPercentOfTheFile) {
    // 1,000 bytes, a GOP header at position 499 (not in 50-100 %) and one at 500 (in it).
    TempDir dir;
    const auto file = dir / "half.mpg";
    std::string bytes = Filler(1000);
    bytes.replace(498, 8, Gop({false, 1, 0, 0, 0, false, false}));
    WriteBytes(file, bytes);
    EXPECT_EQ(ReportOf(file, 50, 100).result.state.gopHeaderCount, 0);
    bytes = Filler(1000);
    bytes.replace(499, 8, Gop({false, 1, 0, 0, 0, false, false}));
    WriteBytes(file, bytes);
    const Report r = ReportOf(file, 50, 100);
    EXPECT_EQ(r.result.range.first, 500);
    EXPECT_EQ(r.result.range.last, 1000);
    EXPECT_EQ(r.result.state.gopHeaderCount, 1);
    // No frame rate met in the range: the time code is not converted.
    EXPECT_NE(r.text.find("  Time Code 1:0:0:0 = 0\n"), std::string::npos);
}

TEST(GopScan, AudioHeaderIsTheFirstFrameOfTheAudioPayload) {
    // A false sync in a video packet and one in the audio data before the first real frame; the
    // frames that follow (384 kbit/s, 48 kHz, mono) give the header.
    TempDir dir;
    const auto file = dir / "audio.mpg";
    const std::string frames = Layer2Frames(0xE4, 0xC0, 2);
    WriteBytes(file,
               Pack(Packet(0xE0, BufferAndPts(), SequenceHeader() + AudioFrameHeader()), 0) +
                   Pack(Packet(0xC0, PtsOnly(), Bytes({0xFF, 0xFD, 0x10, 0x00}) + frames), 0) +
                   Filler(200));
    const Report r = ReportOf(file, 0, 100);
    ASSERT_TRUE(r.result.state.audio);
    EXPECT_EQ(r.result.state.audio->bitRateIndex, 14);
    EXPECT_EQ(r.result.state.audio->layerCode, 2);
    EXPECT_EQ(r.result.state.audio->mode, 3);
    EXPECT_NE(r.text.find("Audio Bit Rate : 384 kbps\nSampling Rate : 48 kHz\nMode : Mono\n"),
              std::string::npos);

    // Only usable headers count: layer 0 is passed over and no audio block is written.
    WriteBytes(file,
               Pack(Packet(0xC0, PtsOnly(), Bytes({0xFF, 0xF9, 0x50, 0x40})), 0) + Filler(200));
    EXPECT_FALSE(ReportOf(file, 0, 100).result.state.audio);
}

// Start codes are read from the video payload only: a pack header (with a packet header) that
// cuts a start code or a header's fields at any byte changes nothing, and start codes inside
// audio, padding and another video stream's packets are not reported.
TEST(GopScan, ReadsTheVideoPayloadAcrossPackHeaders) {
    const std::string video = SequenceHeader() + Gop({false, 0, 1, 0, 0, true, false}) +
                              Picture(0, 1) + Filler(30) + Picture(3, 2) + Filler(10) +
                              Picture(1, 3) + Filler(20);
    const std::string decoy = Picture(7, 1) + SequenceHeader() + Gop({});
    TempDir dir;
    const auto file = dir / "split.mpg";
    WriteBytes(file, Pack(Packet(0xE0, BufferAndPts(), video), 0) + Filler(100));
    const Report whole = ReportOf(file, 0, 100);
    ASSERT_NE(whole.text.find("  Video Bit Rate : 1150000 bit/sec\n"), std::string::npos);
    ASSERT_NE(whole.text.find("     B : 1\n"), std::string::npos);
    for (std::size_t cut = 1; cut < video.size(); ++cut) {
        const std::string s = Pack(Packet(0xE0, BufferAndPts(), video.substr(0, cut)), 0) +
                              Pack(Packet(0xC0, PtsOnly(), decoy) + Packet(0xBE, "", decoy) +
                                       Packet(0xE1, PtsOnly(), decoy),
                                   0) +
                              Pack(Packet(0xE0, Bytes({0xFF, 0x0F}), video.substr(cut)), 0) +
                              Filler(100);
        WriteBytes(file, s);
        for (const std::size_t window : {kGopWindowBytes, std::size_t{150}}) {
            const Report r = ReportOf(file, 0, 100, window);
            ASSERT_EQ(r.result.end, GopScanEnd::Completed);
            ASSERT_EQ(r.text, whole.text) << "cut " << cut << " window " << window;
        }
    }
}

// Positions are the file positions of the start codes' first bytes, and a picture's size counts
// its payload bytes up to the next picture, GOP or sequence header (or sequence end) start code.
class PictureRecords : public GopScanListener {
  public:
    std::vector<std::pair<std::int64_t, std::int64_t>> pictures;  // position, size
    std::vector<std::int64_t> gops;
    void Picture(std::int64_t position, const syntax::PictureHeader&, std::int64_t size) override {
        pictures.emplace_back(position, size);
    }
    void SequenceHeader(const GopSequenceHeaderEvent&) override {}
    void DisplayExtension(const GopDisplayExtensionEvent&) override {}
    void GopHeader(const GopHeaderEvent& e) override { gops.push_back(e.position); }
};

TEST(GopScan, PositionsAndPictureSizes) {
    // The second picture's start code is cut after its first byte by a pack: 12 + 6 + 2 bytes.
    const std::string first =
        SequenceHeader() + Gop({}) + Picture(0, 1) + Filler(10) + Bytes({0x00});
    const std::string second = Bytes({0x00, 0x01, 0x00, 0x00, 0x08}) + Filler(5) +
                               Bytes({0x00, 0x00, 0x01, 0x01}) + Filler(6) + Gop({}) +
                               Picture(0, 1) + Filler(3) + Bytes({0x00, 0x00, 0x01, 0xB7});
    TempDir dir;
    const auto file = dir / "sizes.mpg";
    WriteBytes(file, Pack(Packet(0xE0, BufferAndPts(), first), 0) +
                         Pack(Packet(0xE0, Bytes({0x0F}), second), 0) + Filler(100));
    PictureRecords records;
    RunToEnd toEnd;
    ASSERT_EQ(ScanGopFile(file.string(), 0, 100, records, toEnd).end, GopScanEnd::Completed);
    const std::int64_t payload1 = 12 + 6 + 7 + 1;  // position of the first payload byte
    const std::int64_t payload2 = payload1 + static_cast<std::int64_t>(first.size()) + 12 + 6 + 1;
    ASSERT_EQ(records.pictures.size(), 3u);
    EXPECT_EQ(records.pictures[0],
              (std::pair<std::int64_t, std::int64_t>{payload1 + 12 + 8, 8 + 10}));
    // Its first 00 is the last byte of the first packet; the slice start code stays inside it.
    EXPECT_EQ(records.pictures[1],
              (std::pair<std::int64_t, std::int64_t>{payload2 - 19 - 1, 1 + 5 + 5 + 4 + 6}));
    EXPECT_EQ(records.gops[1], payload2 + 5 + 5 + 4 + 6);
    EXPECT_EQ(records.pictures[2],
              (std::pair<std::int64_t, std::int64_t>{payload2 + 5 + 5 + 4 + 6 + 8, 8 + 3}));
}

TEST(GopScan, SequenceHeadersCountPicturesAndKeepTheirFrameRate) {
    TempDir dir;
    const auto file = dir / "rates.mpg";
    // 23.976 fps, then a sequence header with the reserved rate 9: time codes stay at 23.976.
    const std::string film =
        Bytes({0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0xC1, 0x02, 0xCE, 0xE0, 0xA0});
    const std::string reserved =
        Bytes({0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0xC9, 0x02, 0xCE, 0xE0, 0xA0});
    WriteBytes(file, film + Picture(0, 1) + Picture(1, 2) + Picture(2, 2) + reserved +
                         Gop({false, 1, 0, 0, 0, false, false}) + Picture(0, 1) + Picture(1, 4) +
                         Picture(2, 5) + Picture(3, 6) + Filler(100));
    const Report r = ReportOf(file, 0, 100);
    EXPECT_NE(r.text.find("  Frame Rate : Reserved(9)\n"), std::string::npos);
    EXPECT_NE(r.text.find("  Time Code 1:0:0:0 -> 1:0:3:14 = 86400\n"), std::string::npos);
    EXPECT_NE(r.text.find("     D : 1\n     Reserved(5) : 2\n     Reserved(6) : 3\n"),
              std::string::npos);
    // Three pictures before the second sequence header; the two after the GOP header follow the
    // last header of the range and are not counted.
    EXPECT_EQ(r.result.state.maxPictureCount, 3);
    EXPECT_EQ(r.result.state.sequenceHeaderCount, 2);
    EXPECT_NE(r.text.find("Frame Rate : Reserved(9)\nVideo Bit Rate"), std::string::npos);
}

TEST(GopScan, StopLeavesACompleteReport) {
    TempDir dir;
    const auto file = dir / "crafted.mpg";
    WriteBytes(file, CraftedStream());
    Recorder afterFirstGop;
    afterFirstGop.stopAfterGop = 1;
    const Report stopped = ReportOf(file, 0, 100, kGopWindowBytes, &afterFirstGop);
    EXPECT_EQ(stopped.result.end, GopScanEnd::Stopped);
    const std::string firstGop = kCraftedBody.substr(0, kCraftedBody.find("     I : 0\n"));
    EXPECT_EQ(stopped.text, firstGop + Summary(file.string(),
                                               kCraftedSummaryValues.substr(
                                                   0, kCraftedSummaryValues.find("Audio")),
                                               "\n\nTime Code : Non Drop Frame\n\n"
                                               "GOP Header Count : 1\n"
                                               "Sequence Header Count : 1\n"
                                               "Max Frame Count in GOP : 0\n"));

    Recorder beforeFirstWindow;
    beforeFirstWindow.stopBeforeWindow = 0;
    const Report none = ReportOf(file, 0, 100, kGopWindowBytes, &beforeFirstWindow);
    EXPECT_EQ(none.result.end, GopScanEnd::Stopped);
    EXPECT_EQ(none.text, Summary(file.string(), kEmptySummaryValues, ""));
}

TEST(GopScan, ProgressFractionsOfTheWindows) {
    TempDir dir;
    const auto file = dir / "filler.mpg";
    WriteBytes(file, Filler(1000));
    Recorder windows;
    ReportOf(file, 0, 100, 300, &windows);  // steps of 200 bytes; the last window holds 200
    EXPECT_EQ(windows.fractions, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 0.8}));
    Recorder one;
    ReportOf(file, 0, 100, kGopWindowBytes, &one);
    EXPECT_EQ(one.fractions, std::vector<double>{0});
}

TEST(GopScan, UnreadableFilesAndReadsThatFail) {
    TempDir dir;
    RunToEnd toEnd;
    GopReportText out;
    GopReportBody body(out);
    EXPECT_EQ(ScanGopFile((dir / "missing.mpg").string(), 0, 100, body, toEnd).end,
              GopScanEnd::Unreadable);
    EXPECT_EQ(ScanGopFile(dir.path().string(), 0, 100, body, toEnd).end, GopScanEnd::Unreadable);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const GopScanResult fifo =
        ScanGopFile((dir / "fifo").string(), 0, 100, body, toEnd);  // no wait
    EXPECT_EQ(fifo.end, GopScanEnd::Unreadable);
    EXPECT_EQ(out.text, "");

    // The file ends before the range does (it got shorter after its length was taken): the scan
    // ends with what the windows read before.
    const auto file = dir / "crafted.mpg";
    const std::string stream = CraftedStream() + Filler(300);
    WriteBytes(file, stream);
    FileDescriptor fd(::open(file.c_str(), O_RDONLY));
    const GopScanResult cut =
        ScanGops(fd.get(), {1, static_cast<std::int64_t>(stream.size()) + 500}, body, toEnd, 200);
    EXPECT_EQ(cut.end, GopScanEnd::ReadFailed);
    EXPECT_FALSE(cut.reason.empty());
    EXPECT_EQ(cut.state.gopHeaderCount, 2);
}

// The pictures of an ffmpeg stream with B-frames, put in display order by their GOP and temporal
// reference, are the frames ffprobe -show_frames lists: the same coding types in the same order,
// and each one the picture of its place in the file.
class PictureList : public GopScanListener {
  public:
    struct Entry {
        int gop;
        int temporalReference;
        char type;
        int coded;  // place in the file, from 0
    };
    std::vector<Entry> pictures;
    void Picture(std::int64_t, const syntax::PictureHeader& h, std::int64_t) override {
        pictures.push_back({gop_, h.temporalReference,
                            *syntax::PictureCodingTypeLetter(h.codingType),
                            static_cast<int>(pictures.size())});
    }
    void SequenceHeader(const GopSequenceHeaderEvent&) override {}
    void DisplayExtension(const GopDisplayExtensionEvent&) override {}
    void GopHeader(const GopHeaderEvent&) override { ++gop_; }

  private:
    int gop_ = -1;
};

TEST(GopScan, PicturesAgreeWithFfprobe) {
    // ffmpeg's Video-CD stream cuts a picture start code with a pack header; its DVD stream
    // carries AC-3 data that holds picture start codes; mplex's stream has B pictures.
    struct Case {
        const char* file;
        std::size_t pictures;
    } cases[] = {{"mpeg2-bframes", 60},
                 {"ffmpeg-ntsc-vcd", 60},
                 {"mplex-vcd", 60},
                 {"ffmpeg-bframes-vcd", 30},
                 {"dvd-ac3", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PictureList list;
        RunToEnd toEnd;
        const GopScanResult r =
            ScanGopFile(Fixture(std::string(c.file) + ".mpg").string(), 0, 100, list, toEnd);
        ASSERT_EQ(r.end, GopScanEnd::Completed);
        // Display order: GOP by GOP, within a GOP by temporal reference.
        std::map<std::pair<int, int>, PictureList::Entry> shown;
        for (const auto& p : list.pictures) shown.emplace(std::pair{p.gop, p.temporalReference}, p);
        std::ifstream csv(Fixture(std::string(c.file) + ".ffprobe.csv"));
        std::string line;
        auto it = shown.begin();
        std::size_t frames = 0;
        while (std::getline(csv, line)) {
            ASSERT_NE(it, shown.end()) << line;
            EXPECT_EQ(std::string(1, it->second.type) + "," + std::to_string(it->second.coded),
                      line);
            ++it;
            ++frames;
        }
        EXPECT_EQ(frames, c.pictures);
        EXPECT_EQ(it, shown.end());
        EXPECT_EQ(list.pictures.size(), c.pictures);
    }
}

TEST(GopScan, Mpeg2StreamReadsMpeg1UntilItsFirstExtension) {
    const auto file = Fixture("mpeg2-bframes.mpg");
    const Report r = ReportOf(file, 0, 100);
    const std::string first =
        "SH----------------B3----------------\n"
        "  Video Stream Type : MPEG-1\n"
        "  Frame Width : 176\n"
        "  Frame Height : 120\n"
        "  Aspect Ratio : 1.0000\n"
        "  Frame Rate : 29.97 fps\n";
    EXPECT_EQ(r.text.rfind(first, 0), 0u);
    EXPECT_NE(r.text.find("  Display Width : 176\n  Display Height : 120\nGOPH"),
              std::string::npos);
    EXPECT_NE(r.text.find("  GOP No.0\n  Time Code 0:59:59:28 = 107891\n  Closed GOP True\n"),
              std::string::npos);
    const std::string later =
        "SH----------------B3----------------\n"
        "  Video Stream Type : MPEG-2\n"
        "  Frame Width : 176\n"
        "  Frame Height : 120\n"
        "  Aspect Ratio : VGA(1:1)\n";
    EXPECT_NE(r.text.find(later), std::string::npos);
    const std::string summary =
        "Video Stream Type : MPEG-2\nFrame Width : 176\nFrame Height : 120\n"
        "Aspect Ratio : VGA(1:1)\n";
    EXPECT_NE(r.text.find(summary), std::string::npos);
    EXPECT_NE(
        r.text.find(
            "Display Width : 176\nDisplay Height : 120\nAudio Stream Type : MPEG1 Audio Layer 2\n"
            "Audio Bit Rate : 128 kbps\nSampling Rate : 48 kHz\nMode : Mono\n\n"
            "Time Code : Drop Frame\n\nGOP Header Count : 5\nSequence Header Count : 5\n"
            "Max Frame Count in GOP : 15\n"),
        std::string::npos);
}

TEST(GopReportFile, ShiftJisWithCrLfPutInPlaceWhole) {
    TempDir dir;
    const auto target = GopReportPath(dir / "config" / "tolvane");
    EXPECT_EQ(target.filename(), "GopViewTmp.txt");
    // The report makes no folder (the window makes the program's own folder first).
    EXPECT_FALSE(GopReportFile(target).Ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
    std::filesystem::create_directories(target.parent_path());
    {
        GopReportFile report(target);
        ASSERT_TRUE(report.Ok());
        report.Line("File Name : /動画/テスト.mpg");
        report.Line("");
        ASSERT_TRUE(report.Commit());
    }
    const std::string written =
        "File Name : /\x93\xae\x89\xe6/\x83\x65\x83\x58\x83\x67.mpg\r\n\r\n"s;
    EXPECT_EQ(ReadBytes(target), written);

    // The earlier report stays whole until the new one is put in place, and no temporary file
    // is left behind when it never is.
    {
        GopReportFile unfinished(target);
        unfinished.Line(std::string(200000, 'x'));
        EXPECT_EQ(ReadBytes(target), written);
    }
    EXPECT_EQ(ReadBytes(target), written);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(target.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);

    // A folder that takes no new file.
    if (::geteuid() != 0) {
        std::filesystem::create_directory(dir / "locked");
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
        EXPECT_FALSE(GopReportFile(GopReportPath(dir / "locked")).Ok());
    }
}

}  // namespace
}  // namespace tolvane
