/*
 * Registers a read-only libmpv stream protocol whose one address serves a TrackView. Each time
 * libmpv opens that address, OpenTrack makes a TrackReader cookie with its own position, and the
 * read, seek, size and close callbacks below work through it; reads take the view's lock, since
 * all openings share one stream.
 */
#include "media/TrackStreamReader.h"

#include <algorithm>
#include <cstring>

#include "media/MpvLibrary.h"

namespace tolvane {
namespace {

constexpr const char* kTrackProtocol = "tolvane-track";

// Each opening keeps its own read position (from 0) in the shared track.
struct TrackReader {
    TrackView* view;
    std::int64_t position = 0;
};

std::int64_t ReadTrack(void* cookie, char* buf, std::uint64_t nbytes) {
    auto* r = static_cast<TrackReader*>(cookie);
    TrackView& view = *r->view;
    const std::lock_guard<std::mutex> hold(view.lock);
    std::uint64_t done = 0;
    while (done < nbytes && r->position < view.size) {
        // The reader counts from 0 while View is handed position + 1; one call may give fewer
        // bytes than wanted, hence the loop.
        const auto bytes = view.stream->View(r->position + 1, 1);
        // A short read returns the bytes already copied; -1 only when nothing was.
        if (bytes.empty()) return done > 0 ? static_cast<std::int64_t>(done) : -1;
        const auto take = std::min<std::uint64_t>(bytes.size(), nbytes - done);
        std::memcpy(buf + done, bytes.data(), take);
        done += take;
        r->position += static_cast<std::int64_t>(take);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t SeekTrack(void* cookie, std::int64_t offset) {
    auto* r = static_cast<TrackReader*>(cookie);
    // Offsets past the size are kept; the next read then returns 0.
    if (offset < 0) return MPV_ERROR_GENERIC;
    r->position = offset;
    return offset;
}

std::int64_t TrackSize(void* cookie) { return static_cast<TrackReader*>(cookie)->view->size; }

void CloseTrack(void* cookie) { delete static_cast<TrackReader*>(cookie); }

int OpenTrack(void* userData, char*, mpv_stream_cb_info* info) {
    auto* view = static_cast<TrackView*>(userData);
    if (!view->stream || !view->stream->Ok()) return MPV_ERROR_LOADING_FAILED;
    info->cookie = new TrackReader{view, 0};
    info->read_fn = ReadTrack;
    info->seek_fn = SeekTrack;
    info->size_fn = TrackSize;
    info->close_fn = CloseTrack;
    return 0;
}

}  // namespace

std::string ServeTrackStream(mpv_handle* h, TrackView& view) {
    Mpv().stream_cb_add_ro(h, kTrackProtocol, &view, OpenTrack);
    return std::string(kTrackProtocol) + "://track";
}

}  // namespace tolvane
