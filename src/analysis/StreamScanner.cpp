#include "analysis/StreamScanner.h"

#include <algorithm>
#include <limits>

#include "analysis/FrameCount.h"
#include "common/FileReader.h"
#include "common/Numbers.h"
#include "common/Sjis.h"
#include "demux/AudioFrameSearch.h"
#include "syntax/PackHeader.h"
#include "syntax/PacketHeader.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"
#include "syntax/SystemHeader.h"

namespace tolvane {
namespace {

using syntax::kStartCodePrefix;

// The scanner relies on the fixed layout of an MPEG-1 pack: the first start code behind a pack
// start G stands at G + 12, right behind the 12-byte pack header. Offsets from G:
constexpr auto kPackHeaderBytes = static_cast<std::int64_t>(syntax::kMpeg1PackHeaderBytes);
constexpr auto kMuxRateAt = static_cast<std::int64_t>(syntax::kMpeg1MuxRateOffset);
constexpr std::int64_t kStreamIdAt = kPackHeaderBytes + syntax::kPacketStreamIdOffset;
constexpr std::int64_t kFirstBufferBoundAt =
    kPackHeaderBytes + syntax::kSystemHeaderFirstBoundOffset;

// The offsets behind SequenceHeaderPos where a comment (user data) is looked for, in this order:
// behind a sequence header that loads both quantiser matrices, two places some encoders use, and
// behind a header that loads one matrix.
constexpr auto kHeaderAndMatrix =
    static_cast<std::int64_t>(syntax::kSequenceHeaderBytes + syntax::kQuantiserMatrixBytes);
constexpr std::int64_t kCommentOffsets[] = {
    kHeaderAndMatrix + static_cast<std::int64_t>(syntax::kQuantiserMatrixBytes), 92, 82,
    kHeaderAndMatrix};

// Positions kept by the record are 32-bit; one beyond that range is stored as "not found".
std::int32_t StoredPosition(std::int64_t pos) {
    return pos <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(pos) : 0;
}

std::int32_t StoredSize32(std::int64_t size) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

std::int16_t StoredSize16(std::int64_t size) {
    return static_cast<std::int16_t>(
        std::min<std::int64_t>(size, std::numeric_limits<std::int16_t>::max()));
}

// The bytes at `pos` into `out`; those beyond the end of the file stay 0.
template <std::size_t N>
void CopyBytes(FileReader& file, std::int64_t pos, std::array<std::uint8_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i)
        out[i] =
            static_cast<std::uint8_t>(std::max(file.At(pos + static_cast<std::int64_t>(i)), 0));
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

    // The first sequence header, wherever it stands.
    std::int64_t sequenceHeaderPos = 0;
    if (const std::int64_t p = file.Find(syntax::kSequenceHeaderStart, 1); p != 0) {
        sequenceHeaderPos = p + static_cast<std::int64_t>(syntax::kStartCodeBytes);
        CopyBytes(file, sequenceHeaderPos, info.SequenceHeaderBytes);
    }

    // The first audio frame header, read from the payload of audio stream C0 as a decoder finds
    // it; the pack that holds it is the audio pack of the walk below.
    const std::optional<FoundAudioHeader> audioHeader =
        FindFirstAudioHeader(file, /*storedBytesTogether=*/true);
    std::int64_t audioHeaderPos = 0;
    if (audioHeader) {
        audioHeaderPos = audioHeader->storedPosition;  // bytes 3 and 4 of the frame header
        info.AudioHeaderBytes = {audioHeader->bytes[2], audioHeader->bytes[3]};
    }

    // The pack walk.
    PackSpan video, audio, videoPadding, audioPadding;
    int m1 = 0, m2 = 0, m3 = 0;
    for (std::int64_t g = file.Find(syntax::kPackStart, 1); g != 0;
         g = file.Find(syntax::kPackStart, g + 1)) {
        video.EndAt(g);
        audio.EndAt(g);
        videoPadding.EndAt(g);
        audioPadding.EndAt(g);
        if (video.found && audio.found) break;

        // Skip the system clock reference (5 bytes at G + 4); the mux rate follows.
        m1 = std::max(file.At(g + kMuxRateAt), 0);
        m2 = std::max(file.At(g + kMuxRateAt + 1), 0);
        m3 = std::max(file.At(g + kMuxRateAt + 2), 0);
        if (!audio.found && audioHeader && g == audioHeader->packStart) {
            audio.found = true;
            audio.start = g;
        }
        // The first start code behind a 12-byte MPEG-1 pack header.
        if (!file.Matches(g + kPackHeaderBytes, kStartCodePrefix)) continue;
        switch (file.At(g + kStreamIdAt)) {
            case syntax::kFirstVideoStream:
                if (!video.found) {
                    video.found = true;
                    video.start = g;
                }
                break;
            case syntax::kSystemHeaderCode:
                // The tenth byte after the system header start code: the first byte of the first
                // stream's buffer-bound entry, E0 in the video padding pack of a Video-CD stream
                // and C0 in its audio padding pack.
                switch (file.At(g + kFirstBufferBoundAt)) {
                    case syntax::kFirstVideoStream:
                        if (!videoPadding.found) {
                            videoPadding.found = true;
                            videoPadding.start = g;
                        }
                        break;
                    case syntax::kFirstAudioStream:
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
    info.MuxRate =
        syntax::Mpeg1MuxRate(static_cast<std::uint8_t>(m1), static_cast<std::uint8_t>(m2),
                             static_cast<std::uint8_t>(m3));
    info.SequenceHeaderPos = StoredPosition(sequenceHeaderPos);
    info.AudioHeaderPos = StoredPosition(audioHeaderPos);

    // The comment: user data at the first of the four offsets behind the sequence header where a
    // user-data start code stands. A text that no start code ends (the file ends first) is not
    // taken.
    if (sequenceHeaderPos != 0) {
        for (const std::int64_t d : kCommentOffsets) {
            if (!file.Matches(sequenceHeaderPos + d, syntax::kUserDataStart)) continue;
            const std::int64_t t =
                sequenceHeaderPos + d + static_cast<std::int64_t>(syntax::kStartCodeBytes);
            if (const std::int64_t f = file.Find(kStartCodePrefix, t); f != 0)
                info.Comment = SjisToUtf8(file.Read(t, static_cast<std::size_t>(f - t)));
            break;
        }
    }
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }

    // The header values from the stored bytes.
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

ScanOutcome ScanStream(const std::string& path, MediaCommands& media) {
    ScanFileResult scanned = ScanStreamFile(path);
    ScanOutcome outcome;
    outcome.info = std::move(scanned.info);
    if (!scanned.readable) {
        outcome.result = ScanResult::Unreadable;
        outcome.reason = std::move(scanned.reason);
        return outcome;
    }
    outcome.result = ScanResult::Scanned;

    // Frame count and play time from the media service.
    const FrameCount count = CountFramesWithMedia(path, media);
    outcome.frameCountFailed = count.result != FrameCount::Result::Counted;
    outcome.info.FrameCount = count.frames;
    outcome.info.PlayTimeMs = count.playTimeMs;
    return outcome;
}

}  // namespace tolvane
