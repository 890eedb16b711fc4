/*
 * Registers a read-only stream protocol with libmpv in which each opening gets its own descriptor
 * on the joined file and its own cursor. Every read passes the bytes just read through
 * ShiftTimestamps at the offset they came from, so the player sees the shifted time stamps
 * wherever it seeks.
 */
#include "media/JoinedStreamReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "media/MpvLibrary.h"

namespace tolvane {
namespace {

// The file's bytes with the time stamps of every part after the first shifted to run on. libmpv
// calls these from its own threads; each opening has its own descriptor and read position.
constexpr const char* kJoinedProtocol = "tolvane-joined";

struct JoinedReader {
    int fd = -1;
    std::int64_t position = 0;
    std::shared_ptr<const TimestampJoints> joints;
};

std::int64_t ReadJoined(void* cookie, char* buf, std::uint64_t nbytes) {
    auto* r = static_cast<JoinedReader*>(cookie);
    ssize_t got = 0;
    do {
        // pread does not use or move the descriptor's file offset, and the cursor moves only after
        // the shift, so each chunk is shifted at the position it was read from; a call interrupted
        // by a signal is retried.
        got = ::pread(r->fd, buf, nbytes, static_cast<off_t>(r->position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    ShiftTimestamps(*r->joints, r->position, reinterpret_cast<unsigned char*>(buf),
                    static_cast<std::size_t>(got));
    r->position += got;
    return got;
}

std::int64_t SeekJoined(void* cookie, std::int64_t offset) {
    auto* r = static_cast<JoinedReader*>(cookie);
    if (offset < 0) return MPV_ERROR_GENERIC;
    r->position = offset;
    return offset;
}

std::int64_t JoinedSize(void* cookie) {
    struct stat st {};
    if (::fstat(static_cast<JoinedReader*>(cookie)->fd, &st) != 0) return MPV_ERROR_UNSUPPORTED;
    return st.st_size;
}

void CloseJoined(void* cookie) {
    auto* r = static_cast<JoinedReader*>(cookie);
    ::close(r->fd);
    delete r;
}

int OpenJoined(void* userData, char*, mpv_stream_cb_info* info) {
    const auto* view = static_cast<const JoinedView*>(userData);
    const int fd = ::open(view->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return MPV_ERROR_LOADING_FAILED;
    // Each opening starts at offset 0 and shares the view's shifts through the shared_ptr;
    // CloseJoined frees the reader and its descriptor.
    info->cookie = new JoinedReader{fd, 0, view->joints};
    info->read_fn = ReadJoined;
    info->seek_fn = SeekJoined;
    info->size_fn = JoinedSize;
    info->close_fn = CloseJoined;
    return 0;
}

}  // namespace

std::string ServeJoinedStream(mpv_handle* h, JoinedView& view) {
    Mpv().stream_cb_add_ro(h, kJoinedProtocol, &view, OpenJoined);
    // The text after "://" is never read, because OpenJoined ignores its URI argument.
    return std::string(kJoinedProtocol) + "://joined";
}

}  // namespace tolvane
