#include "analysis/StreamScanner.h"

#include <algorithm>
#include <limits>

#include "analysis/PacketHeader.h"
#include "common/FileReader.h"
#include "common/Numbers.h"
#include "common/Sjis.h"

namespace tolvane {
namespace {

using namespace std::string_view_literals;

constexpr auto kSequenceHeaderCode = "\x00\x00\x01\xB3"sv;
constexpr auto kPackStartCode = "\x00\x00\x01\xBA"sv;
constexpr auto kUserDataCode = "\x00\x00\x01\xB2"sv;
constexpr auto kStartCodePrefix = "\x00\x00\x01"sv;

// The frame sync is looked for at 102 positions.
constexpr std::int64_t kSyncWindow = 102;

// Positions kept by the record are 32-bit; one beyond that range is stored as "not found".
std::int32_t StoredPosition(std::int64_t pos) {
    return pos <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(pos) : 0;
}

std::int32_t StoredSize32(std::int64_t size) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

std::int16_t StoredSize16(std::int64_t size) {
    return static_cast<std::int16_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int16_t>::max()));
}

// Where the search for the audio frame sync of the audio packet at pack start G begins: the
// packet's first payload byte. The packet header (stuffing, buffer size, time stamps) varies in
// length between multiplexers; only when it does not parse is G + 16 + H taken, H being the high
// byte of the packet length (right for a header of H - 7 bytes, as in mplex's Video-CD packets).
std::int64_t AudioSyncSearchStart(FileReader& file, std::int64_t g) {
    const std::string header = file.Read(g + 18, 32);
    const auto length = PacketHeaderLength(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    if (length) return g + 18 + static_cast<std::int64_t>(*length);
    const int h = file.At(g + 16);
    return g + 16 + std::max(h, 0);
}

// The first frame sync (FF followed by F0 or more) among the 102 positions from `start`, or 0.
std::int64_t FindFrameSync(FileReader& file, std::int64_t start) {
    for (std::int64_t i = start; i < start + kSyncWindow; ++i) {
        const int b0 = file.At(i);
        if (b0 < 0) return 0;
        if (b0 == 0xFF && file.At(i + 1) >= 0xF0) return i;
    }
    return 0;
}

// The bytes at `pos` into `out`; those beyond the end of the file stay 0.
template <std::size_t N>
void CopyBytes(FileReader& file, std::int64_t pos, std::array<std::uint8_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<std::uint8_t>(std::max(file.At(pos + static_cast<std::int64_t>(i)), 0));
}

struct PackSpan {
    bool found = false;
    std::int64_t start = 0;
    std::int64_t end = 0;

    void EndAt(std::int64_t g) {
        if (found && end == 0) end = g;
    }
    std::int64_t Size(std::int64_t endOfFile) const {
        if (!found) return 0;
        return (end != 0 ? end : endOfFile + 1) - start;
    }
};

}  // namespace

ScanFileResult ScanStreamFile(const std::string& path, std::size_t bufferSize) {
    FileReader file(path, bufferSize);
    return ScanStreamFile(file, path);
}

ScanFileResult ScanStreamFile(FileReader& file, const std::string& path) {
    ScanFileResult result;
    MpegInfo& info = result.info;
    info.FilePath = path;
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }
    const std::int64_t size = file.Size();

    // 1. The first sequence header, wherever it stands.
    std::int64_t sequenceHeaderPos = 0;
    if (const std::int64_t p = file.Find(kSequenceHeaderCode, 1); p != 0) {
        sequenceHeaderPos = p + 4;
        CopyBytes(file, sequenceHeaderPos, info.SequenceHeaderBytes);
    }

    // 2. The pack walk.
    PackSpan video, audio, videoPadding, audioPadding;
    std::int64_t audioHeaderPos = 0;
    int m1 = 0, m2 = 0, m3 = 0;
    for (std::int64_t g = file.Find(kPackStartCode, 1); g != 0; g = file.Find(kPackStartCode, g + 1)) {
        video.EndAt(g);
        audio.EndAt(g);
        videoPadding.EndAt(g);
        audioPadding.EndAt(g);
        if (video.found && audio.found) break;

        // Skip the system clock reference (5 bytes at G + 4); the mux rate follows.
        m1 = std::max(file.At(g + 9), 0);
        m2 = std::max(file.At(g + 10), 0);
        m3 = std::max(file.At(g + 11), 0);
        // The first start code behind a 12-byte MPEG-1 pack header.
        if (!file.Matches(g + 12, kStartCodePrefix)) continue;
        switch (file.At(g + 15)) {
            case 0xE0:
                if (!video.found) {
                    video.found = true;
                    video.start = g;
                }
                break;
            case 0xC0:
                if (!audio.found) {
                    if (const std::int64_t sync = FindFrameSync(file, AudioSyncSearchStart(file, g)); sync != 0) {
                        audioHeaderPos = sync + 2;
                        CopyBytes(file, audioHeaderPos, info.AudioHeaderBytes);
                        audio.found = true;
                        audio.start = g;
                    }
                }
                break;
            case 0xBB:
                // The tenth byte after the system header start code: the first byte of the first
                // stream's buffer-bound entry, E0 in the video padding pack of a Video-CD stream
                // and C0 in its audio padding pack.
                switch (file.At(g + 25)) {
                    case 0xE0:
                        if (!videoPadding.found) {
                            videoPadding.found = true;
                            videoPadding.start = g;
                        }
                        break;
                    case 0xC0:
                        if (!audioPadding.found) {
                            audioPadding.found = true;
                            audioPadding.start = g;
                        }
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }

    info.VideoPackSize = StoredSize16(video.Size(size));
    info.AudioPackSize = StoredSize16(audio.Size(size));
    info.HasVideoPaddingPack = videoPadding.found;
    info.VideoPaddingPackPos = StoredPosition(videoPadding.start);
    info.VideoPaddingPackSize = StoredSize32(videoPadding.Size(size));
    info.HasAudioPaddingPack = audioPadding.found;
    info.AudioPaddingPackPos = StoredPosition(audioPadding.start);
    info.AudioPaddingPackSize = StoredSize32(audioPadding.Size(size));
    info.MuxRate = (m1 & 0x7F) * 32768 + m2 * 128 + (m3 >> 1);
    info.SequenceHeaderPos = StoredPosition(sequenceHeaderPos);
    info.AudioHeaderPos = StoredPosition(audioHeaderPos);

    // 3. The comment: user data at the first of four offsets behind the sequence header where a
    // user-data start code stands. 136 and 72 are where it lies behind a sequence header that
    // loads both quantiser matrices or one of them. A text that no start code ends (the file
    // ends first) is not taken.
    if (sequenceHeaderPos != 0) {
        for (const std::int64_t d : {136, 92, 82, 72}) {
            if (!file.Matches(sequenceHeaderPos + d, kUserDataCode)) continue;
            const std::int64_t t = sequenceHeaderPos + d + 4;
            if (const std::int64_t f = file.Find(kStartCodePrefix, t); f != 0)
                info.Comment = SjisToUtf8(file.Read(t, static_cast<std::size_t>(f - t)));
            break;
        }
    }
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }

    // 5. The header values from the stored bytes.
    const SequenceHeaderFields v = DecodeSequenceHeader(info.SequenceHeaderBytes);
    info.FrameWidth = v.frameWidth;
    info.FrameHeight = v.frameHeight;
    info.AspectRatioCode = v.aspectRatioCode;
    info.FrameRateCode = v.frameRateCode;
    info.VideoBitRate = v.videoBitRate;
    info.VbvBufferSize = v.vbvBufferSize;
    const AudioHeaderFields a = DecodeAudioHeader(info.AudioHeaderBytes);
    info.AudioBitRateIndex = a.bitRateIndex;
    info.SamplingRateIndex = a.samplingRateIndex;
    info.AudioModeIndex = a.modeIndex;

    result.readable = true;
    return result;
}

ScanOutcome ScanStream(const std::string& path, MediaCommands& media, Interaction& interaction) {
    ScanFileResult scanned = ScanStreamFile(path);
    ScanOutcome outcome;
    outcome.info = std::move(scanned.info);
    if (!scanned.readable) {
        outcome.result = ScanResult::Unreadable;
        outcome.reason = std::move(scanned.reason);
        return outcome;
    }
    outcome.result = ScanResult::Scanned;

    // 6. Frame count and play time from the media service.
    media.MediaClose("mpeg");
    if (media.MediaOpen(path, "mpeg") != 0) {
        interaction.ShowMessage("フレーム数・再生時間の取得に失敗しました。");
        if (interaction.MascotAvailable())
            interaction.SendScript("\\h\\s[4]・・・・フレーム数が分からないよ。\\u\\s[10]\\w8ファイル腐ってるな。");
        outcome.info.FrameCount = 0;
        outcome.info.PlayTimeMs = 0;
        return outcome;
    }
    media.MediaSetTimeFormat("milliseconds", "mpeg");
    outcome.info.PlayTimeMs = RoundToInt32(ReadLeadingNumber(media.MediaStatusLength("mpeg"))).value_or(0);
    media.MediaSetTimeFormat("frames", "mpeg");
    outcome.info.FrameCount = RoundToInt32(ReadLeadingNumber(media.MediaStatusLength("mpeg"))).value_or(0);
    media.MediaClose("mpeg");
    return outcome;
}

}  // namespace tolvane
