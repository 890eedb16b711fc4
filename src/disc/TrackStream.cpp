/*
 * Presents the packs PackSearch finds as one stream counted from 1: stream position p lies in pack
 * (p - 1) / 2,324 at offset (p - 1) % 2,324. Reach() pulls packs from the search only as far as a
 * read needs. It keeps their file starts as runs of equal stride, which PackStart() turns back
 * into positions. View() returns the reader's buffer directly when one pack holds the request, and
 * otherwise copies pieces of several packs into joined_. The first failure is kept in ok_ and
 * reason_.
 */
#include "disc/TrackStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "syntax/VideoCd.h"

namespace tolvane {
namespace {

constexpr std::int64_t kPack = syntax::vcd::kPackBytes;

}  // namespace

TrackStream::TrackStream(const std::string& path)
    : reader_(path, kBufferBytes), search_(reader_, 1, reader_.Size()) {
    ok_ = reader_.Ok();
    reason_ = reader_.Reason();
}

TrackStream::TrackStream(const std::string& path, const FileExtent& extent)
    : reader_(path, kBufferBytes), search_(reader_, extent.first, extent.last) {
    ok_ = reader_.Ok();
    reason_ = reader_.Reason();
}

void TrackStream::Failed(std::string reason) {
    // Only the first failure's reason is kept.
    if (!ok_) return;
    ok_ = false;
    reason_ = std::move(reason);
}

bool TrackStream::Reach(std::int64_t index) {
    while (index >= packs_) {
        if (complete_ || !ok_) return false;
        const auto pack = search_.Next();
        if (!pack) {
            complete_ = true;
            if (search_.Failed()) Failed(search_.Reason());
            return false;
        }
        if (pack->bytes < kPack) shortBytes_ = pack->bytes;
        if (pack->last) complete_ = true;
        if (!runs_.empty()) {
            Run& run = runs_.back();
            // A run of one pack gets its stride from the second pack. Example: for a run at 1,
            // packs at 2,325 and 4,649 join it with stride 2,324, and one at 4,700 starts a new
            // run.
            if (run.count == 1) run.stride = pack->start - run.firstStart;
            if (run.firstStart + run.stride * run.count == pack->start) {
                ++run.count;
                ++packs_;
                continue;
            }
        }
        runs_.push_back({packs_, pack->start, 0, 1});
        ++packs_;
    }
    return true;
}

std::int64_t TrackStream::PackStart(std::int64_t index) const {
    // Finds the last run whose first index is not above `index`. Callers Reach() the index first,
    // so the first run, at index 0, always precedes it.
    const auto run =
        std::upper_bound(runs_.begin(), runs_.end(), index,
                         [](std::int64_t k, const Run& r) { return k < r.firstIndex; });
    const Run& r = *(run - 1);
    return r.firstStart + (index - r.firstIndex) * r.stride;
}

std::int64_t TrackStream::PackBytes(std::int64_t index) const {
    // Only the final pack can be short, since a short pack ends the search.
    return index == packs_ - 1 && shortBytes_ != 0 ? shortBytes_ : kPack;
}

std::int64_t TrackStream::Size() {
    Reach(std::numeric_limits<std::int64_t>::max());
    if (packs_ == 0) return 0;
    // Example: three packs, the last cut to 2,322 bytes, give 2 × 2,324 + 2,322 = 6,970.
    return (packs_ - 1) * kPack + PackBytes(packs_ - 1);
}

std::int64_t TrackStream::FilePosition(std::int64_t pos) {
    if (pos < 1) return 0;
    const std::int64_t index = (pos - 1) / kPack;
    const std::int64_t offset = (pos - 1) % kPack;
    if (!Reach(index) || offset >= PackBytes(index)) return 0;
    return PackStart(index) + offset;
}

std::span<const std::uint8_t> TrackStream::View(std::int64_t pos, std::size_t want) {
    if (pos < 1) return {};
    std::int64_t index = (pos - 1) / kPack;
    std::int64_t offset = (pos - 1) % kPack;
    if (!Reach(index) || offset >= PackBytes(index)) return {};
    // The rest of the pack, straight from the file's buffer, when it is enough.
    auto rest = static_cast<std::size_t>(PackBytes(index) - offset);
    auto bytes = reader_.View(PackStart(index) + offset, rest);
    if (bytes.size() < rest) {
        Failed(reader_.Ok() ? "the file ended before the track" : reader_.Reason());
        return {};
    }
    if (rest >= want) return bytes.first(rest);
    // Too few: the following packs' bytes are joined behind them.
    joined_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(rest));
    // Stops at the stream's end, so fewer than `want` bytes may be returned; joined_ stays valid
    // until the next View().
    while (joined_.size() < want && Reach(++index)) {
        rest = static_cast<std::size_t>(PackBytes(index));
        bytes = reader_.View(PackStart(index), rest);
        if (bytes.size() < rest) {
            Failed(reader_.Ok() ? "the file ended before the track" : reader_.Reason());
            return {};
        }
        joined_.insert(joined_.end(), bytes.begin(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(rest));
    }
    if (!ok_) return {};
    return joined_;
}

int TrackStream::At(std::int64_t pos) {
    const auto bytes = View(pos, 1);
    return bytes.empty() ? -1 : bytes[0];
}

bool TrackStream::Matches(std::int64_t pos, std::string_view bytes) {
    const auto view = View(pos, bytes.size());
    return view.size() >= bytes.size() && std::memcmp(view.data(), bytes.data(), bytes.size()) == 0;
}

std::string TrackStream::Read(std::int64_t pos, std::size_t count) {
    return ReadFrom(*this, pos, count);
}

std::int64_t TrackStream::Find(std::string_view pattern, std::int64_t from) {
    if (pattern.empty()) return 0;
    std::int64_t pos = std::max<std::int64_t>(from, 1);
    for (;;) {
        const auto view = View(pos, pattern.size());
        if (view.size() < pattern.size()) return 0;
        const auto* data = reinterpret_cast<const char*>(view.data());
        const std::string_view text(data, view.size());
        const std::size_t at = text.find(pattern);
        if (at != std::string_view::npos) return pos + static_cast<std::int64_t>(at);
        // Steps on so that the view's last pattern.size() - 1 bytes are searched again, which
        // catches a match across its end: a 10-byte view and a 4-byte pattern advance by 7.
        pos += static_cast<std::int64_t>(view.size() - pattern.size() + 1);
    }
}

}  // namespace tolvane
