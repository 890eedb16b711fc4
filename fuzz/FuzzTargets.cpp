/*
 * Fuzzing entry points, each feeding one input buffer to one part of the program. Each aborts when
 * two ways of getting the same result disagree: small and large read windows, memory and file
 * sources, encoding and decoding, conversion and in-place reading. Inputs that need a file go
 * through one memory file rewritten for each input. Targets that write files share one scratch
 * folder removed at exit. Every target returns 0; std::abort is the only failure signal.
 */
#include "FuzzTargets.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/OpenFile.h"
#include "analysis/RecoveryPath.h"
#include "analysis/StreamScanner.h"
#include "analysis/notices/OpenNotices.h"
#include "bitrate/CodedPictures.h"
#include "bitrate/RateIntervals.h"
#include "bitrate/VbvModel.h"
#include "common/FileReader.h"
#include "common/Files.h"
#include "common/Numbers.h"
#include "common/Sjis.h"
#include "dat/DatConversion.h"
#include "demux/ProgramStreamReader.h"
#include "demux/SequenceHeaders.h"
#include "demux/VideoStreamWalk.h"
#include "disc/CueSheet.h"
#include "disc/DiscImage.h"
#include "disc/TrackStream.h"
#include "editing/BatchRewrite.h"
#include "editing/RecoveryFile.h"
#include "gop/GopReport.h"
#include "gop/GopScanner.h"
#include "media/ContinuousTimestamps.h"
#include "settings/SettingsFile.h"

namespace tolvane::fuzz {
namespace {

// Only a view: it is valid as long as the fuzzer's buffer.
std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input as the content of an open regular file (a memory file, written anew each time).
int MemoryFileWith(const std::uint8_t* data, std::size_t size) {
    // One descriptor for the whole process, made on the first call. It is truncated and refilled
    // for each input, so descriptors do not pile up. Every caller gets the same fd, so one input's
    // content replaces the last.
    static const int fd = ::memfd_create("tolvane-fuzz", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        // pwrite may write less than asked, so the loop resumes at the offset reached. Zero or an
        // error aborts, since the harness cannot go on without the file.
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

// A scratch folder, memory-backed when possible (the conversion flushes its target to disk every
// time), removed when the process ends.
const std::filesystem::path& Scratch() {
    // Made on first use as a function-local static. Its destructor runs at normal exit and removes
    // the folder with everything the targets wrote, ignoring errors.
    struct ScratchFolder {
        std::filesystem::path path;
        ScratchFolder() {
            // mkdtemp replaces the XXXXXX in place, so the patterns must be writable arrays, not
            // string literals.
            char pattern[] = "/dev/shm/tolvane-fuzz-dat-XXXXXX";
            char fallback[] = "/tmp/tolvane-fuzz-dat-XXXXXX";
            const char* made = ::mkdtemp(pattern);
            if (made == nullptr) made = ::mkdtemp(fallback);
            if (made == nullptr) std::abort();
            path = made;
        }
        ~ScratchFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const ScratchFolder scratch;
    return scratch.path;
}

// Splits the input at its first two NUL bytes into three parts (missing parts are empty).
void SplitThree(std::string_view in, std::string_view& a, std::string_view& b,
                std::string_view& c) {
    // Parts that are not found are left as passed in; FuzzSettingsText passes empty views. For
    // example, "a\0b\0c\0d" gives "a", "b" and "c\0d", since only the first two NULs split.
    const std::size_t first = in.find('\0');
    a = in.substr(0, first);
    if (first == std::string_view::npos) return;
    const std::size_t second = in.find('\0', first + 1);
    // With no second NUL, b runs to the end of the input and c is not touched.
    b = in.substr(first + 1,
                  second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    if (second != std::string_view::npos) c = in.substr(second + 1);
}

}  // namespace

// Scans the input with the smallest and the default reader windows, running the comment and report
// code on each result. The first pass also counts pictures, and both walks must match that count.
int FuzzStreamAnalysis(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFileWith(data, size);
    // At most 15 bytes, so a shorter input is passed whole.
    static_cast<void>(KindOfFileHead(AsText(data, size < 15 ? size : 15)));
    std::optional<VideoStreamSummary> counted;
    for (const std::size_t window :
         {FileReader::kMinimumBufferSize, FileReader::kDefaultBufferSize}) {
        FileReader reader(fd, window);
        const bool countPictures = window == FileReader::kMinimumBufferSize;
        const ScanFileResult scan = ScanStreamFile(reader, "fuzz.mpg", countPictures);
        if (!scan.readable) std::abort();  // a memory file is always readable
        // Only the minimum-window pass counts pictures, so `counted` comes from it alone.
        if (countPictures) counted = scan.pictures;
        const std::string shown = DisplayedComment(scan.info.Comment);
        static_cast<void>(CommentScript(shown));
        static_cast<void>(BuildReportText("fuzz.mpg", scan.info, shown));
        static_cast<void>(EstimatedVideoBitRateText(size, scan.info));
    }
    // Inputs are at most 64 KiB (scripts/fuzz.sh), so a 64 KiB block reads each in one go.
    for (const std::size_t block : {kMinimumWalkBlockSize, std::size_t{1} << 16}) {
        // The minimum block size cuts the input into many blocks, while 64 KiB reads it in one.
        // Both walks must match the scanner's pictures, play time and longest GOP, and an empty
        // count from the scanner also aborts.
        const auto walk = WalkVideoStream(fd, block);
        if (!walk) std::abort();
        // The scanner's own pass counts what the walk counts.
        if (!counted || counted->pictures != walk->pictures ||
            counted->playTimeMs != walk->playTimeMs || counted->longestGop != walk->longestGop)
            std::abort();
    }
    return 0;
}

// Reads the input from memory and from a file in minimum windows, and requires the same payload
// pieces from both. It then checks each writable sequence header against the bytes, and checks
// that shifting time stamps in 7-byte slices equals shifting the whole input.
int FuzzStreamReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = AsText(data, size);
    // What the reader hands on: pieces of the input itself, in file order, none overlapping.
    struct Piece {
        std::uint8_t stream;
        std::int64_t position;
        std::string bytes;
        bool operator==(const Piece&) const = default;
    };
    class Collect : public PayloadSink {
      public:
        explicit Collect(std::string_view source) : source_(source) {}
        // Positions are 1-based: position 1 is data[0]. A piece must be non-empty, lie inside the
        // input, start no earlier than the previous one ended and equal the input at its place.
        // Merging adjacent runs of one stream makes the two readers comparable even when small
        // windows split a payload into several calls.
        bool Payload(const PayloadPiece& piece) override {
            const auto at = static_cast<std::size_t>(piece.position - 1);
            if (piece.position < 1 || piece.bytes.empty() ||
                at + piece.bytes.size() > source_.size() || piece.position < end_)
                std::abort();
            const std::string_view got(reinterpret_cast<const char*>(piece.bytes.data()),
                                       piece.bytes.size());
            if (source_.substr(at, got.size()) != got) std::abort();
            end_ = piece.position + static_cast<std::int64_t>(got.size());
            // Pieces of one stream that follow each other in the file are one run of payload.
            if (!pieces.empty() && pieces.back().stream == piece.stream &&
                pieces.back().position + static_cast<std::int64_t>(pieces.back().bytes.size()) ==
                    piece.position)
                pieces.back().bytes += got;
            else
                pieces.push_back({piece.stream, piece.position, std::string(got)});
            return true;
        }
        std::vector<Piece> pieces;

      private:
        std::string_view source_;
        std::int64_t end_ = 0;
    };
    // Both video and audio are wanted, so every payload piece reaches the sink.
    const WantedStreams both{.video = true, .audio = true};
    MemorySource memory(bytes);
    Collect whole(bytes);
    ReadStreams(memory, whole, both);
    // The same pieces through a file read in the smallest windows.
    const int fd = MemoryFileWith(data, size);
    FileReader file(fd, FileReader::kMinimumBufferSize);
    Collect windowed(bytes);
    ReadStreams(file, windowed, both);
    // The windowed file must stay readable and give the same merged pieces as the memory source.
    if (!file.Ok() || windowed.pieces != whole.pieces) std::abort();
    // A sequence header that can be rewritten stands in the file as listed.
    MemorySource again(bytes);
    for (const SequenceHeaderAt& h : ListSequenceHeaders(again)) {
        // At most 8 bytes are kept, and a header has a position exactly when it has bytes.
        if (h.length > 8 || (h.position == 0) != (h.length == 0)) std::abort();
        if (!h.Writable()) continue;
        const auto at = static_cast<std::size_t>(h.startCodePosition - 1);
        // A writable header's bytes start 4 past its start code. The 4 bytes there must be the
        // sequence start code, and the 8 that follow must equal the bytes recorded.
        if (h.position != h.startCodePosition + 4 ||
            bytes.substr(at, 4) != std::string_view("\x00\x00\x01\xB3", 4) ||
            bytes.substr(at + 4, 8) !=
                std::string_view(reinterpret_cast<const char*>(h.bytes.data()), 8))
            std::abort();
    }
    // The joints of a stream joined by cat, and the player's view of it read in small pieces (time
    // stamp fields cut at every place): the same bytes as the whole input shifted at once.
    if (const auto joints = FindTimestampJoints(fd, 3003)) {
        // The whole input is shifted in one call as the reference.
        std::string shifted(AsText(data, size));
        ShiftTimestamps(*joints, 0, reinterpret_cast<unsigned char*>(shifted.data()),
                        shifted.size());
        std::string pieces(AsText(data, size));
        // Each call is given its slice's offset in the whole, so a time stamp field split between
        // two slices must come out as if shifted whole.
        for (std::size_t at = 0; at < size; at += 7)
            ShiftTimestamps(*joints, static_cast<std::int64_t>(at),
                            reinterpret_cast<unsigned char*>(pieces.data()) + at,
                            std::min<std::size_t>(7, size - at));
        if (pieces != shifted) std::abort();
    }
    return 0;
}

// Only input that decodes is checked for a round trip; other input just must not crash.
int FuzzRecoveryRecord(const std::uint8_t* data, std::size_t size) {
    const RecoveryReadResult r = DecodeRecoveryRecord(AsText(data, size));
    // A record that reads back must encode to the bytes it came from, and a trailer that reads
    // back must read back the same once encoded again.
    if (r.status == RecoveryReadStatus::Ok) {
        const std::string encoded = EncodeRecoveryRecord(r.record);
        // The record must re-encode to a prefix of the input; what follows it there, such as a
        // trailer, is not part of it.
        if (AsText(data, size).substr(0, encoded.size()) != encoded) std::abort();
        if (r.trailer) {
            // Encoding the record and trailer again and decoding them must give back the same
            // trailer.
            const RecoveryReadResult again =
                DecodeRecoveryRecord(encoded + EncodeRecoveryTrailer(*r.trailer));
            if (again.status != RecoveryReadStatus::Ok || again.trailer != r.trailer) std::abort();
        }
    }
    static_cast<void>(RecoveryPathFor(AsText(data, size), true));
    return 0;
}

int FuzzBatchHeaders(const std::uint8_t* data, std::size_t size) {
    const auto headers = FindBatchHeaders(AsText(data, size));
    // Positions are 1-based. The sequence header needs 8 bytes from its position (pos + 7 ≤ size),
    // and the audio header needs 2 (pos + 1 ≤ size).
    if (headers && (headers->sequenceHeaderPos < 1 || headers->audioHeaderPos < 1 ||
                    static_cast<std::size_t>(headers->sequenceHeaderPos) + 7 > size ||
                    static_cast<std::size_t>(headers->audioHeaderPos) + 1 > size))
        std::abort();
    return 0;
}

int FuzzSettingsText(const std::uint8_t* data, std::size_t size) {
    std::string_view text, section, key;
    // With fewer than two NULs, the section or key is empty.
    SplitThree(AsText(data, size), text, section, key);
    static_cast<void>(ini::Find(text, section, key));
    // Only crashes are looked for; Find's answer after Set is not compared with the value set.
    const std::string updated = ini::Set(text, section, key, "Value1");
    static_cast<void>(ini::Find(updated, section, key));
    return 0;
}

int FuzzShiftJis(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = AsText(data, size);
    // Conversion round trips are exercised, not compared.
    const std::string utf8 = SjisToUtf8(in);
    static_cast<void>(Utf8ToSjis(utf8));
    // Raw input that need not be UTF-8 is given to the UTF-8 decoder as well.
    static_cast<void>(Utf8ToUtf16(in));
    static_cast<void>(Utf16ToUtf8(Utf8ToUtf16(utf8)));
    // Every byte is asked for its length, including lead bytes at the very end.
    for (const std::uint8_t b : in) static_cast<void>(SjisCharLength(b));
    static_cast<void>(DisplayedComment(in));
    return 0;
}

int FuzzNumbers(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = AsText(data, size);
    // Whatever number arbitrary text reads as, large values included, goes through the rounding
    // and formatting calls; only crashes count.
    const double v = ReadLeadingNumber(in);
    static_cast<void>(IsWholeNumber(in));
    const double r = RoundHalfEven(v);
    static_cast<void>(RoundToInt16(r));
    static_cast<void>(RoundToInt32(r));
    static_cast<void>(RoundToInt64(r));
    static_cast<void>(FormatFixed(v, 2));
    static_cast<void>(FormatFixed(v, 0));
    static_cast<void>(FormatShortest(v));
    static_cast<void>(ParseTruth(in));
    return 0;
}

// Converts the input as a .DAT file and checks the output. Its size must be full 2324-byte packs
// plus any short tail, and each 2324-byte step must begin with the pack start code. For example, 3
// packs and a 100-byte tail give 7072 bytes, checked at 0, 2324, 4648 and 6972.
int FuzzDatConversion(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFileWith(data, size);
    const std::filesystem::path& folder = Scratch();
    const std::string target = (folder / "out.mpg").string();
    DatConversionOptions options;
    options.blockBytes = 4096;
    // A source without any pack replaces nothing; the target of an earlier input goes first.
    std::error_code ignored;
    // Removing the last output first lets NoPack be checked by the target's absence.
    std::filesystem::remove(target, ignored);
    // The /proc/self/fd path gives the memory file a name for an API that takes paths. The
    // progress callback always answers true, so the conversion is never stopped.
    const DatConversion result = ConvertDatFile(
        "/proc/self/fd/" + std::to_string(fd), target,
        [](std::int64_t, std::int64_t) { return true; }, options);
    if (result.outcome == DatOutcome::NoPack) {
        if (result.packs != 0 || result.shortPackBytes != 0 ||
            std::filesystem::exists(target, ignored))
            std::abort();
        return 0;
    }
    // Any outcome other than NoPack or Converted aborts.
    if (result.outcome != DatOutcome::Converted) std::abort();
    const auto written = ReadWholeFile(target);
    if (!written || written->size() != static_cast<std::size_t>(result.packs) * 2324 +
                                           static_cast<std::size_t>(result.shortPackBytes))
        std::abort();
    // The check at the tail's start means a short tail must itself begin with the start code.
    for (std::size_t at = 0; at < written->size(); at += 2324)
        if (written->compare(at, 4, std::string("\x00\x00\x01\xBA", 4)) != 0) std::abort();
    return 0;
}

int FuzzGopScan(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFileWith(data, size);
    // The first two bytes, low byte first, choose 0 to 1023 extra window bytes. For example, 0x10
    // 0x04 gives 0x0410 = 1040, and 1040 % 1024 = 16, so the window is the minimum plus 16.
    const std::size_t window =
        kGopMinimumWindowBytes + (size >= 2 ? (data[0] | data[1] << 8) % 1024 : 0);
    std::string bodies[2];
    // Pass 0 uses the input-chosen window and pass 1 the standard one. Their report bodies must be
    // identical, so window edges must not change the result.
    for (int k = 0; k < 2; ++k) {
        RunToEnd toEnd;
        GopReportText out;
        GopReportBody body(out);
        const GopRange range{1, static_cast<std::int64_t>(size)};
        const GopScanResult scan =
            ScanGops(fd, range, body, toEnd, k == 0 ? window : kGopWindowBytes);
        if (scan.end != GopScanEnd::Completed) std::abort();  // a memory file is always readable
        bodies[k] = out.text;
        // The summary is written after the body was saved, so it is exercised but not compared.
        WriteGopSummary(scan.state, "fuzz.mpg", out);
    }
    if (bodies[0] != bodies[1]) std::abort();
    return 0;
}

int FuzzBitrateModel(const std::uint8_t* data, std::size_t size) {
    MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    const PictureReadResult read = ReadCodedPictures(source);
    if (read.end != PictureReadEnd::Completed) std::abort();
    const CodedPictures& stream = read.stream;
    std::int64_t bytes = 0;
    for (const CodedPicture& p : stream.pictures) {
        // A picture must have at least one byte and no negative header size.
        if (p.size < 1 || p.headerBytes < 0) std::abort();  // start codes may overlap
        bytes += p.Bytes();
    }
    // The pictures' bytes cannot exceed the payload they came from.
    if (bytes > stream.payloadBytes) std::abort();
    // Each interval kind divides the same bits. For example, 3 pictures of 1000 bytes give 24000
    // bits, whether spans are per second, per GOP or per picture.
    for (RateInterval kind : {RateInterval::Second, RateInterval::Gop, RateInterval::Picture}) {
        std::int64_t bits = 0;
        for (const RateSpan& span : RateSpans(stream, kind)) bits += span.bits;
        if (bits != bytes * 8) std::abort();
    }
    const VbvResult vbv = ModelVbv(stream);
    // The VBV model keeps one part per stream part.
    if (vbv.parts.size() != stream.parts.size()) std::abort();
    for (const VbvViolation& v : vbv.violations)
        if (!std::isfinite(v.bits) || v.bits <= 0 || !std::isfinite(v.time)) std::abort();
    return 0;
}

int FuzzCueSheet(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = AsText(data, size);
    const CueParse sheet = ParseCueSheet(text);
    // A parse is Ok exactly when it has tracks; Ok with none, or failing with some, aborts.
    if (sheet.Ok() == sheet.tracks.empty()) std::abort();
    int last = 0;
    for (const CueTrack& t : sheet.tracks) {
        // Track numbers rise strictly and INDEX 01 is never negative. A non-negative index0 may
        // not come after INDEX 01.
        if (t.number <= last || t.index1 < 0 || (t.index0 >= 0 && t.index0 > t.index1))
            std::abort();
        last = t.number;
    }
    // The sheet beside an image file of four raw Mode 2 sectors, the last holding a pack: every
    // track read lies within its file.
    const std::filesystem::path& folder = Scratch();
    // The image is written once per process, on first use, by the static's initialiser.
    static const bool imageWritten = [&folder] {
        std::string sector(2352, '\0');
        // Each sector gets the 12-byte sync field and mode byte 2 at offset 15.
        sector.replace(0, 12, "\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
        sector[15] = 2;
        std::string pack = sector;
        // Byte 24 is where a Mode 2 sector's data begins after its header and subheader, so only
        // the fourth sector holds a pack.
        pack.replace(24, 4, "\x00\x00\x01\xBA", 4);
        FILE* out = std::fopen((folder / "x.bin").c_str(), "wb");
        if (!out) return false;
        const std::string image = sector + sector + sector + pack;
        const bool ok = std::fwrite(image.data(), 1, image.size(), out) == image.size();
        return std::fclose(out) == 0 && ok;
    }();
    if (!imageWritten) std::abort();
    // The sheet is rewritten for each input beside x.bin, so a FILE line naming x.bin finds the
    // image.
    const std::string sheetPath = (folder / "x.cue").string();
    FILE* out = std::fopen(sheetPath.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0)
        std::abort();
    const DiscImage image = ReadDiscImage(sheetPath);
    if (image.Ok() == image.tracks.empty()) std::abort();
    for (const DiscTrack& t : image.tracks) {
        // Extents are 1-based byte positions within the 9408-byte image (4 × 2352).
        if (t.extent.first < 1 || t.extent.last > 4 * 2352 || t.Sectors() < 0) std::abort();
        if (t.kind == DiscTrackKind::Mpeg) {
            TrackStream stream(t.file, t.extent);
            if (stream.Size() < 0 || !stream.Ok()) std::abort();
        }
    }
    return 0;
}

// Reads the input as a .DAT file in place, in views of a size the first byte picks, and requires
// the same bytes the conversion writes. Then it reads the input as a lone disc image and requires
// every track to lie within it.
int FuzzDiscTrack(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFileWith(data, size);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The input as a .DAT file: the stream read in place, in views of a size the first byte
    // chooses, is what the conversion writes.
    const std::string target = (Scratch() / "track.mpg").string();
    // The last input's output is removed first, so a NoPack input leaves `expected` empty.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    const DatConversion converted = ConvertDatFile(path, target, nullptr);
    std::string expected;
    if (converted.outcome == DatOutcome::Converted) {
        const auto written = ReadWholeFile(target);
        if (!written) std::abort();
        expected = *written;
    } else if (converted.outcome != DatOutcome::NoPack) {
        std::abort();
    }
    TrackStream track(path);
    // The view size is 1 to 300; for example, a first byte of 42 gives 43.
    const std::size_t want = size > 0 ? 1 + data[0] % 300 : 1;
    std::string read;
    // Views are read back to back from position 1 until one comes back empty.
    for (std::int64_t pos = 1;;) {
        const auto view = track.View(pos, want);
        if (view.empty()) break;
        // Only the last view may be shorter than asked, so a short view must end exactly at the
        // converted size.
        if (view.size() < want && read.size() + view.size() != expected.size()) std::abort();
        read.append(reinterpret_cast<const char*>(view.data()), view.size());
        pos += static_cast<std::int64_t>(view.size());
    }
    // The reader must stay healthy, and its size must agree with the bytes read.
    if (!track.Ok() || read != expected ||
        track.Size() != static_cast<std::int64_t>(expected.size()))
        std::abort();
    // The input as a lone disc image: its tracks lie within it and read without a fault.
    const DiscImage image = ReadDiscImage(path);
    for (const DiscTrack& t : image.tracks) {
        // Extents are 1-based byte positions and must not pass the input's size.
        if (t.extent.first < 1 || t.extent.last > static_cast<std::int64_t>(size)) std::abort();
        if (t.kind != DiscTrackKind::Mpeg) continue;
        TrackStream stream(t.file, t.extent);
        if (stream.Size() < 0 || !stream.Ok()) std::abort();
    }
    return 0;
}

}  // namespace tolvane::fuzz
