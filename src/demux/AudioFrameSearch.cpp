#include "demux/AudioFrameSearch.h"

#include <algorithm>

#include "syntax/AudioFrameHeader.h"

namespace tolvane {
namespace {

// The longest frame there is (Layer II or III at 384 or 320 kbit/s and 32 kHz, padded) and the
// header's four bytes: a candidate is judged once this much of the payload behind it is known.
constexpr std::size_t kLongestFrame = 1729;
constexpr std::size_t kJudgedBytes = 2 * kLongestFrame + 4;
// Judged bytes are dropped from the front of the buffer once this many have collected.
constexpr std::size_t kKeptBytes = 1 << 14;

std::optional<syntax::AudioFrameHeader> HeaderAt(const std::vector<std::uint8_t>& b,
                                                 std::size_t i) {
    if (i + 4 > b.size()) return std::nullopt;
    return syntax::ReadAudioFrameHeader({b[i], b[i + 1], b[i + 2], b[i + 3]});
}

}  // namespace

bool AudioFrameSearch::UsableAt(std::size_t i) const {
    const auto h = HeaderAt(bytes_, i);
    return h && syntax::IsUsableAudioFrameHeader(*h);
}

// The frame at `i` is `length` bytes long: is a usable header there, or has the payload ended?
AudioFrameSearch::Verdict AudioFrameSearch::FrameFollows(std::size_t i, std::size_t length,
                                                         bool atEnd) const {
    const std::size_t j = i + length;
    if (j + 4 > bytes_.size()) return atEnd ? Verdict::Yes : Verdict::NeedMore;
    return UsableAt(j) ? Verdict::Yes : Verdict::No;
}

AudioFrameSearch::Verdict AudioFrameSearch::Candidate(std::size_t i, bool atEnd) const {
    const auto h = HeaderAt(bytes_, i);
    if (!h || !syntax::IsUsableAudioFrameHeader(*h)) return Verdict::No;
    if (together_ && positions_[i + 3] != positions_[i + 2] + 1) return Verdict::No;
    const auto length = syntax::AudioFrameLength(*h);
    if (!length) return Verdict::Yes;  // free format: its frames say no length
    const Verdict own = FrameFollows(i, *length, atEnd);
    if (own != Verdict::No) return own;
    if (!atEnd && bytes_.size() < i + kJudgedBytes) return Verdict::NeedMore;
    // A header whose rate fields were rewritten: the next frame at a length of its own layer.
    syntax::AudioFrameHeader other = *h;
    for (int rate = 1; rate <= 14; ++rate) {
        for (int sampling = 0; sampling <= 2; ++sampling) {
            for (const bool padding : {false, true}) {
                other.tail.bitRateIndex = rate;
                other.tail.samplingRateIndex = sampling;
                other.tail.padding = padding;
                const std::size_t j = i + *syntax::AudioFrameLength(other);
                const auto next = HeaderAt(bytes_, j);
                if (!next || !syntax::IsUsableAudioFrameHeader(*next)) continue;
                const auto nextLength = syntax::AudioFrameLength(*next);
                if (!nextLength || FrameFollows(j, *nextLength, atEnd) == Verdict::Yes)
                    return Verdict::Yes;
            }
        }
    }
    return Verdict::No;
}

void AudioFrameSearch::Scan(bool atEnd) {
    while (!found_ && next_ < bytes_.size()) {
        const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(next_);
        const auto ff = std::find(from, bytes_.end(), std::uint8_t{0xFF});
        next_ = static_cast<std::size_t>(ff - bytes_.begin());
        if (next_ + 4 > bytes_.size()) {
            if (atEnd) next_ = bytes_.size();
            break;
        }
        const Verdict v = Candidate(next_, atEnd);
        if (v == Verdict::NeedMore) break;
        if (v == Verdict::Yes) {
            FoundAudioHeader f;
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), 4, f.bytes.begin());
            f.syncPosition = positions_[next_];
            f.storedPosition = positions_[next_ + 2];
            f.packStart = packs_[next_ + 2];
            found_ = f;
            return;
        }
        ++next_;
    }
    if (next_ > kKeptBytes) {
        const auto drop = static_cast<std::ptrdiff_t>(next_);
        bytes_.erase(bytes_.begin(), bytes_.begin() + drop);
        positions_.erase(positions_.begin(), positions_.begin() + drop);
        packs_.erase(packs_.begin(), packs_.begin() + drop);
        next_ = 0;
    }
}

bool AudioFrameSearch::Feed(const PayloadPiece& piece) {
    if (found_) return true;
    bytes_.insert(bytes_.end(), piece.bytes.begin(), piece.bytes.end());
    for (std::size_t k = 0; k < piece.bytes.size(); ++k) {
        positions_.push_back(piece.position + static_cast<std::int64_t>(k));
        packs_.push_back(piece.packStart);
    }
    Scan(false);
    return found_.has_value();
}

bool AudioFrameSearch::Finish() {
    if (!found_) Scan(true);
    return found_.has_value();
}

std::optional<FoundAudioHeader> FindFirstAudioHeader(ByteSource& source, bool storedBytesTogether) {
    class Sink : public PayloadSink {
      public:
        explicit Sink(bool together) : search(together) {}
        bool Payload(const PayloadPiece& piece) override { return !search.Feed(piece); }
        AudioFrameSearch search;
    } sink(storedBytesTogether);
    if (ReadStreams(source, sink, {.video = false, .audio = true}) != StreamLayout::Program)
        return std::nullopt;
    sink.search.Finish();
    return sink.search.Found();
}

}  // namespace tolvane
