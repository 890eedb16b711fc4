/*
 * Finds a track's packs one at a time: Next() asks the reader for the next pack start code from
 * Position() on, returns that pack's bytes as a view and resumes right behind it, stopping after
 * the end code, a cut-off pack or the last position worth testing. End() then records whether the
 * file fell short of `last`.
 */
#include "disc/PackSearch.h"

#include <algorithm>
#include <cstring>

#include "syntax/StartCodes.h"
#include "syntax/VideoCd.h"

namespace tolvane {

PackSearch::PackSearch(FileReader& reader, std::int64_t first, std::int64_t last)
    : reader_(reader),
      next_(std::max<std::int64_t>(first, 1)),
      last_(last),
      lastTested_(last - kPackSearchMinimumLeft + 1) {}

std::string PackSearch::Reason() const {
    if (!failed_) return "";
    return reader_.Ok() ? std::string(std::strerror(EIO)) : reader_.Reason();
}

std::optional<FoundPack> PackSearch::End() {
    done_ = true;
    // No further pack start is tested; the file must still reach the track's end.
    if (!reader_.Ok() || (last_ >= next_ && reader_.View(last_, 1).empty())) failed_ = true;
    return std::nullopt;
}

std::optional<FoundPack> PackSearch::Next() {
    constexpr std::int64_t kPack = syntax::vcd::kPackBytes;
    if (done_) return std::nullopt;
    if (next_ > lastTested_) return End();
    const std::int64_t found = reader_.Find(syntax::kPackStart, next_);
    if (!reader_.Ok() || found == 0 || found > lastTested_) return End();
    FoundPack pack;
    pack.start = found;
    pack.bytes = std::min(kPack, last_ - found + 1);
    pack.data = reader_.View(found, static_cast<std::size_t>(pack.bytes));
    if (static_cast<std::int64_t>(pack.data.size()) < pack.bytes) {
        done_ = failed_ = true;
        return std::nullopt;
    }
    pack.data = pack.data.first(static_cast<std::size_t>(pack.bytes));
    next_ = found + pack.bytes;
    pack.last = pack.bytes < kPack ||
                std::memcmp(pack.data.data() + kPack - 4, syntax::kProgramEnd.data(), 4) == 0;
    done_ = pack.last;
    return pack;
}

}  // namespace tolvane
