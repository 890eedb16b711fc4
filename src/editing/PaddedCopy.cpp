#include "editing/PaddedCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "common/AsciiCase.h"
#include "common/Files.h"
#include "editing/HeaderBytes.h"
#include "syntax/PackHeader.h"
#include "syntax/StartCodes.h"
#include "syntax/SystemHeader.h"

namespace tolvane {
namespace {

using Fd = FileDescriptor;

// Where the copied padding pack is marked as the audio one: the first byte of its system header's
// first buffer-bound entry, behind the 12-byte pack header (E0 in the video padding pack, C0 in
// the audio one; the stream scanner tells the two apart by this byte).
constexpr std::int64_t kStreamMarkOffset =
    static_cast<std::int64_t>(syntax::kMpeg1PackHeaderBytes + syntax::kSystemHeaderFirstBoundOffset);

// Copies `size` bytes from `in` at `from` to `out` at `to`, in the kernel where it can, else
// through `buffer`.
bool CopyRange(int in, off_t from, int out, off_t to, std::size_t size, std::vector<char>& buffer) {
    while (size > 0) {
        loff_t inOff = from, outOff = to;
        const ssize_t n = ::copy_file_range(in, &inOff, out, &outOff, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // not supported here (or the source ended): copy by hand
        from += n;
        to += n;
        size -= static_cast<std::size_t>(n);
    }
    while (size > 0) {
        if (buffer.empty()) buffer.resize(kCopyBlockBytes);
        const std::size_t chunk = std::min(size, buffer.size());
        if (!PreadAll(in, buffer.data(), chunk, from) || !PwriteAll(out, buffer.data(), chunk, to))
            return false;
        from += static_cast<off_t>(chunk);
        to += static_cast<off_t>(chunk);
        size -= chunk;
    }
    return true;
}

}  // namespace

std::string PaddedCopyPath(std::string_view sourcePath) {
    if (EndsWithIgnoringAsciiCase(sourcePath, ".MPG"))
        return std::string(sourcePath.substr(0, sourcePath.size() - 4)) + "_Tolv.MPG";
    return std::string(sourcePath) + "_Tolv.MPG";
}

bool WritePaddedCopy(const PaddedCopyRequest& request) {
    Fd out(::open(request.outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) return false;
    Fd in(::open(request.sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::int64_t sourceSize = st.st_size;

    const MpegInfo& info = request.info;
    const std::int64_t s = info.VideoPaddingPackSize;
    const auto bytes = HeaderBytesFromFields(request.fields, info.SequenceHeaderBytes[7],
                                             info.AudioHeaderBytes[0], info.AudioHeaderBytes[1]);
    // Everything is checked before the first byte is copied: a video padding pack to duplicate,
    // the audio padding mark inside the copy of it, header positions inside the source.
    if (s <= 0 || s > sourceSize || s <= kStreamMarkOffset || !bytes) return false;
    if (info.SequenceHeaderPos < 1 || info.SequenceHeaderPos + 7 > sourceSize) return false;
    if (info.AudioHeaderPos < 1 || info.AudioHeaderPos + 1 > sourceSize) return false;

    std::vector<char> buffer;
    if (!CopyRange(in.get(), 0, out.get(), 0, static_cast<std::size_t>(s), buffer)) return false;
    std::int64_t done = 0;
    while (done < sourceSize) {
        const auto block = static_cast<std::size_t>(
            std::min<std::int64_t>(sourceSize - done, static_cast<std::int64_t>(kCopyBlockBytes)));
        if (!CopyRange(in.get(), done, out.get(), s + done, block, buffer)) return false;
        if (request.onBlock) request.onBlock(block);
        done += static_cast<std::int64_t>(block);
        if (!GoOn(request.progress, static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(sourceSize)))
            return false;
    }
    buffer.clear();
    buffer.shrink_to_fit();

    const std::uint8_t audioPadding = syntax::kFirstAudioStream;
    const bool patched =
        PwriteAll(out.get(), &audioPadding, 1, static_cast<off_t>(s + kStreamMarkOffset)) &&
        PwriteAll(out.get(), bytes->sequence.data(), 8,
                  static_cast<off_t>(info.SequenceHeaderPos + s - 1)) &&
        PwriteAll(out.get(), bytes->audio.data(), 2, static_cast<off_t>(info.AudioHeaderPos + s - 1));
    return patched && ::fsync(out.get()) == 0 && out.Close();
}

}  // namespace tolvane
