#include "analysis/StreamScanner.h"

#include <algorithm>
#include <limits>

#include "analysis/FrameCount.h"
#include "common/FileReader.h"
#include "common/Numbers.h"
#include "common/Sjis.h"
#include "demux/AudioFrameSearch.h"
#include "demux/ProgramStreamReader.h"
#include "demux/SequenceHeaders.h"
#include "demux/VideoStartCodes.h"
#include "disc/TrackStream.h"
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

// The offsets behind the first of the sequence header's 8 bytes, in the video payload, where a
// comment (user data) is looked for, in this order: behind a sequence header that loads both
// quantiser matrices, two places some encoders use, and behind a header that loads one matrix.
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

// The payload bytes kept for the comment: from the first place a user-data start code is looked
// for to the end of the longest comment behind the last place, with its ending start code prefix.
constexpr std::int64_t kCommentKeptFrom = kCommentOffsets[3];
constexpr std::int64_t kCommentKeptTo =
    kCommentOffsets[0] + static_cast<std::int64_t>(syntax::kStartCodeBytes) + kLongestComment + 3;

// The one pass over the file: the video payload goes through a start-code finder (the first
// sequence header, the pictures when they are counted) and the bytes of the comment's places are
// kept; the audio payload goes to the frame-header search until it has found its header.
class ScanPass : public PayloadSink, public VideoStartCodeListener {
  public:
    explicit ScanPass(bool countPictures)
        : countPictures_(countPictures), finder_(Fields(countPictures), *this) {}

    bool Payload(const PayloadPiece& piece) override {
        if (piece.stream == kAudioStream) {
            if (!audioDone_) audioDone_ = audio_.Feed(piece);
        } else {
            const std::int64_t offset = finder_.PayloadBytes();
            finder_.Feed(piece.bytes, piece.position);
            Keep(piece.bytes, offset);
        }
        return countPictures_ || !(audioDone_ && header_ && CommentKept());
    }

    bool StartCode(const VideoStartCode& code) override {
        if (countPictures_) pictures_.StartCode(code);
        if (code.code == syntax::kSequenceHeaderCode && !header_) {
            header_ = SequenceHeaderOf(code);
            keptFrom_ = code.payloadOffset + static_cast<std::int64_t>(syntax::kStartCodeBytes) +
                        kCommentKeptFrom;
        }
        return true;
    }

    // The source has ended.
    void Finish(bool programStream) {
        finder_.Finish();
        if (!audioDone_) audio_.Finish();
        if (countPictures_) summary_ = pictures_.Finish(programStream);
    }

    const std::optional<SequenceHeaderAt>& Header() const { return header_; }
    const std::optional<FoundAudioHeader>& Audio() const { return audio_.Found(); }
    const std::optional<VideoStreamSummary>& Summary() const { return summary_; }

    // The comment by the rules above; empty when there is none.
    std::string Comment() const {
        if (!header_) return {};
        for (const std::int64_t d : kCommentOffsets) {
            const auto at = static_cast<std::size_t>(d - kCommentKeptFrom);
            if (at + syntax::kStartCodeBytes > kept_.size() ||
                kept_.compare(at, syntax::kStartCodeBytes, syntax::kUserDataStart) != 0)
                continue;
            const std::size_t text = at + syntax::kStartCodeBytes;
            const std::size_t end = kept_.find(kStartCodePrefix, text);
            if (end == std::string::npos || static_cast<std::int64_t>(end - text) > kLongestComment)
                return {};
            return SjisToUtf8(std::string_view(kept_).substr(text, end - text));
        }
        return {};
    }

  private:
    static std::array<std::int8_t, 256> Fields(bool countPictures) {
        std::array<std::int8_t, 256> fields{};
        if (countPictures) {
            fields = PictureCount::Fields();
        } else {
            fields.fill(-1);
        }
        fields[syntax::kSequenceHeaderCode] =
            static_cast<std::int8_t>(syntax::kSequenceHeaderBytes);
        return fields;
    }

    bool CommentKept() const {
        return static_cast<std::int64_t>(kept_.size()) == kCommentKeptTo - kCommentKeptFrom;
    }

    // Keeps the bytes of the piece (its first byte at payload offset `offset`) that lie among the
    // comment's bytes. The first sequence header is told once its last byte is fed, so the kept
    // bytes, which start well behind it, never lie in an earlier piece.
    void Keep(std::span<const std::uint8_t> bytes, std::int64_t offset) {
        if (!header_ || CommentKept()) return;
        const std::int64_t from =
            std::max(keptFrom_ + static_cast<std::int64_t>(kept_.size()), offset);
        const std::int64_t to = std::min(keptFrom_ + kCommentKeptTo - kCommentKeptFrom,
                                         offset + static_cast<std::int64_t>(bytes.size()));
        if (from >= to) return;
        const auto* first = reinterpret_cast<const char*>(bytes.data()) + (from - offset);
        kept_.append(first, static_cast<std::size_t>(to - from));
    }

    bool countPictures_;
    VideoStartCodeFinder finder_;
    PictureCount pictures_;
    AudioFrameSearch audio_{/*storedBytesTogether=*/true};
    bool audioDone_ = false;
    std::optional<SequenceHeaderAt> header_;
    std::int64_t keptFrom_ = 0;  // payload offset of kept_[0]
    std::string kept_;
    std::optional<VideoStreamSummary> summary_;
};

// What the pack walk finds: the first video and audio packs, the two padding packs and the mux
// rate bytes of the last pack header read.
struct PackWalk {
    PackSpan video, audio, videoPadding, audioPadding;
    int m1 = 0, m2 = 0, m3 = 0;
};

// The pack walk, until the video pack and the audio pack (the one holding `audioHeader`) have
// been found and ended.
template <class Reader>
PackWalk WalkPacks(Reader& file, const FoundAudioHeader* audioHeader) {
    PackWalk w;
    for (std::int64_t g = file.Find(syntax::kPackStart, 1); g != 0;
         g = file.Find(syntax::kPackStart, g + 1)) {
        w.video.EndAt(g);
        w.audio.EndAt(g);
        w.videoPadding.EndAt(g);
        w.audioPadding.EndAt(g);
        if (w.video.found && w.audio.found) break;

        // Skip the system clock reference (5 bytes at G + 4); the mux rate follows.
        w.m1 = std::max(file.At(g + kMuxRateAt), 0);
        w.m2 = std::max(file.At(g + kMuxRateAt + 1), 0);
        w.m3 = std::max(file.At(g + kMuxRateAt + 2), 0);
        if (!w.audio.found && audioHeader && g == audioHeader->packStart) {
            w.audio.found = true;
            w.audio.start = g;
        }
        // The first start code behind a 12-byte MPEG-1 pack header.
        if (!file.Matches(g + kPackHeaderBytes, kStartCodePrefix)) continue;
        switch (file.At(g + kStreamIdAt)) {
            case syntax::kFirstVideoStream:
                if (!w.video.found) {
                    w.video.found = true;
                    w.video.start = g;
                }
                break;
            case syntax::kSystemHeaderCode:
                // The tenth byte after the system header start code: the first byte of the first
                // stream's buffer-bound entry, E0 in the video padding pack of a Video-CD stream
                // and C0 in its audio padding pack.
                switch (file.At(g + kFirstBufferBoundAt)) {
                    case syntax::kFirstVideoStream:
                        if (!w.videoPadding.found) {
                            w.videoPadding.found = true;
                            w.videoPadding.start = g;
                        }
                        break;
                    case syntax::kFirstAudioStream:
                        if (!w.audioPadding.found) {
                            w.audioPadding.found = true;
                            w.audioPadding.start = g;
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
    return w;
}

void StorePackValues(MpegInfo& info, const PackWalk& w, std::int64_t size) {
    info.VideoPackSize = StoredSize16(w.video.Size(size));
    info.AudioPackSize = StoredSize16(w.audio.Size(size));
    info.HasVideoPaddingPack = w.videoPadding.found;
    info.VideoPaddingPackPos = StoredPosition(w.videoPadding.start);
    info.VideoPaddingPackSize = StoredSize32(w.videoPadding.Size(size));
    info.HasAudioPaddingPack = w.audioPadding.found;
    info.AudioPaddingPackPos = StoredPosition(w.audioPadding.start);
    info.AudioPaddingPackSize = StoredSize32(w.audioPadding.Size(size));
    info.MuxRate =
        syntax::Mpeg1MuxRate(static_cast<std::uint8_t>(w.m1), static_cast<std::uint8_t>(w.m2),
                             static_cast<std::uint8_t>(w.m3));
}

void DecodeHeaderValues(MpegInfo& info) {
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
}

// True when a pack the walk found was not seen to end: its size needs the length of the file.
bool NeedsLength(const PackWalk& w) {
    for (const PackSpan* span : {&w.video, &w.audio, &w.videoPadding, &w.audioPadding})
        if (span->found && span->end == 0) return true;
    return false;
}

// The scan over a file or a track read in place (the same calls on either).
template <class Reader>
ScanFileResult ScanReader(Reader& file, const std::string& path, bool countPictures) {
    ScanFileResult result;
    MpegInfo& info = result.info;
    info.FilePath = path;
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }
    result.stamp = file.Stamp();

    // The one pass over the streams.
    ScanPass pass(countPictures);
    const StreamLayout layout = ReadStreams(file, pass, {.video = true, .audio = true});
    pass.Finish(layout == StreamLayout::Program);
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }
    result.pictures = pass.Summary();

    // The first sequence header: its values wherever its bytes stand, its position only when they
    // can be rewritten as one piece.
    std::int64_t sequenceHeaderPos = 0;
    if (const auto& header = pass.Header()) {
        info.SequenceHeaderBytes = header->bytes;
        if (header->Writable()) sequenceHeaderPos = header->position;
    }

    // The first audio frame header, read from the payload of audio stream C0 as a decoder finds
    // it; the pack that holds it is the audio pack of the walk below.
    const std::optional<FoundAudioHeader>& audioHeader = pass.Audio();
    std::int64_t audioHeaderPos = 0;
    if (audioHeader) {
        audioHeaderPos = audioHeader->storedPosition;  // bytes 3 and 4 of the frame header
        info.AudioHeaderBytes = {audioHeader->bytes[2], audioHeader->bytes[3]};
    }
    info.Comment = pass.Comment();

    const PackWalk packs = WalkPacks(file, audioHeader ? &*audioHeader : nullptr);
    if (!file.Ok()) {
        result.reason = file.Reason();
        return result;
    }

    // A track read in place learns its length by finding all of its packs: only when needed.
    StorePackValues(info, packs, NeedsLength(packs) ? file.Size() : 0);
    info.SequenceHeaderPos = StoredPosition(sequenceHeaderPos);
    info.AudioHeaderPos = StoredPosition(audioHeaderPos);
    DecodeHeaderValues(info);

    result.readable = true;
    return result;
}

}  // namespace

ScanFileResult ScanStreamFile(const std::string& path, std::size_t bufferSize, bool countPictures) {
    FileReader file(path, bufferSize);
    return ScanStreamFile(file, path, countPictures);
}

ScanFileResult ScanStreamFile(FileReader& file, const std::string& path, bool countPictures) {
    return ScanReader(file, path, countPictures);
}

ScanFileResult ScanStreamFile(TrackStream& track, const std::string& path, bool countPictures) {
    return ScanReader(track, path, countPictures);
}

ScanOutcome ScanStream(const std::string& path, MediaCommands& media) {
    ScanFileResult scanned = ScanStreamFile(path, kDefaultWalkBlockSize, /*countPictures=*/true);
    ScanOutcome outcome;
    outcome.info = std::move(scanned.info);
    if (!scanned.readable) {
        outcome.result = ScanResult::Unreadable;
        outcome.reason = std::move(scanned.reason);
        return outcome;
    }
    outcome.result = ScanResult::Scanned;

    // Frame count and play time from the media service, which takes the count of the pass above
    // instead of reading the file again.
    if (scanned.pictures) HandOverWalk(scanned.stamp, *scanned.pictures);
    const FrameCount count = CountFramesWithMedia(path, media);
    outcome.frameCountFailed = count.result != FrameCount::Result::Counted;
    outcome.info.FrameCount = count.frames;
    outcome.info.PlayTimeMs = count.playTimeMs;
    return outcome;
}

}  // namespace tolvane
