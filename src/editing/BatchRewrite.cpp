#include "editing/BatchRewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/Files.h"
#include "editing/HeaderBytes.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane {
namespace {

// Reads up to `limit` bytes from the start of the file into `buffer`; false when it cannot be read.
bool ReadHead(const std::string& path, std::size_t limit, std::string& buffer) {
    buffer.resize(limit);
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::size_t got = 0;
    bool ok = true;
    while (got < limit) {
        const ssize_t n = ::read(fd.get(), buffer.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    buffer.resize(got);
    return ok;
}

}  // namespace

std::string BatchRewriteFailedEntry(std::string_view path) {
    return "\"" + std::string(path) + "\"の書換に失敗しました。";
}

std::string BatchRecoveryFailedEntry(std::string_view recoveryPath) {
    return "\"" + std::string(recoveryPath) + "\"の書き込みに失敗しました。";
}

std::optional<BatchHeaders> FindBatchHeaders(std::string_view head) {
    // Positions below are 1-based as in the file; at(p) is the byte at position p.
    const auto m = static_cast<std::int64_t>(head.size());
    auto at = [&](std::int64_t p) { return static_cast<std::uint8_t>(head[static_cast<std::size_t>(p - 1)]); };
    BatchHeaders found;
    bool haveSequence = false, haveAudio = false;
    for (std::int64_t j = 1; j <= m - 4 && !(haveSequence && haveAudio); ++j) {
        if (at(j) != 0x00 || at(j + 1) != 0x00 || at(j + 2) != 0x01) continue;
        const std::uint8_t id = at(j + 3);
        if (id == 0xB3 && !haveSequence) {
            const std::int64_t p = j + 4;
            if (p + 7 > m) return std::nullopt;
            found.sequenceHeaderPos = p;
            for (int i = 0; i < 8; ++i) found.sequenceBytes[static_cast<std::size_t>(i)] = at(p + i);
            haveSequence = true;
        }
        if (id == 0xC0 && !haveAudio) {
            // The frame sync is looked for in a window behind the packet header, whose length the
            // high byte of the packet length stands in for.
            const std::int64_t g = at(j + 4);
            for (std::int64_t k = 1; k <= 100; ++k) {
                if (j + k + g + 3 > m) return std::nullopt;
                if (at(j + k + g + 2) == 0xFF && at(j + k + g + 3) >= 0xF0) {
                    const std::int64_t q = j + k + g + 4;
                    if (q + 1 > m) return std::nullopt;
                    found.audioHeaderPos = q;
                    found.audioBytes = {at(q), at(q + 1)};
                    haveAudio = true;
                    break;
                }
            }
        }
    }
    if (!haveSequence || !haveAudio) return std::nullopt;
    return found;
}

void BatchRewriteFile(const std::string& path, const FieldValues& mainFields,
                      const BatchOptions& options, std::string& buffer,
                      std::vector<std::string>& log) {
    auto fail = [&] { log.push_back(BatchRewriteFailedEntry(path)); };
    if (!ReadHead(path, kBatchReadBytes, buffer) || buffer.empty()) return fail();
    static constexpr unsigned char kPackStart[] = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00};
    if (buffer.size() < 6 || buffer.compare(0, 6, reinterpret_cast<const char*>(kPackStart), 6) != 0)
        return fail();
    const auto headers = FindBatchHeaders(buffer);
    if (!headers) return fail();

    auto codes = HeaderCodesFromFields(mainFields);
    if (!codes) return fail();
    const auto& s = headers->sequenceBytes;
    const auto& a = headers->audioBytes;
    if (options.keepFrameRate) {
        const int own = s[3] % 16;
        codes->frameRate = (own == 1 || own == 4) ? own : 4;
    }
    if (options.keepVbv) codes->vbvUnits = (s[6] % 32) * 32 + s[7] / 8;
    if (options.keepAudioMode) {
        const int own = a[1] / 64;
        codes->audioMode = own == 3 ? 0 : own;
    }
    const auto bytes = PackHeaderBytes(*codes, s[7], a[0], a[1]);
    if (!bytes) return fail();
    const std::array<BytePatch, 2> patches{BytePatch{headers->sequenceHeaderPos, bytes->sequence},
                                           BytePatch{headers->audioHeaderPos, bytes->audio}};
    // A file that cannot be rewritten keeps its recovery file as it was.
    if (!CanWriteBytesInPlace(path, patches)) return fail();

    if (options.writeRecoveryFile) {
        const std::string recoveryPath = RecoveryPathFor(path, /*replaceDat=*/false);
        const RecoveryRecord record{static_cast<std::int32_t>(headers->sequenceHeaderPos), s,
                                    static_cast<std::int32_t>(headers->audioHeaderPos), a};
        if (!WriteRecoveryFile(recoveryPath, record))
            log.push_back(BatchRecoveryFailedEntry(recoveryPath));
    }
    if (WriteBytesInPlace(path, patches) != InPlaceResult::Written) fail();
}

std::vector<std::string> RunBatch(const std::vector<std::string>& files,
                                  const std::function<FieldValues()>& fields,
                                  const BatchOptions& options,
                                  const std::function<void(std::size_t)>& onFile) {
    std::vector<std::string> log;
    std::string buffer;
    buffer.reserve(kBatchReadBytes);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (onFile) onFile(i);
        BatchRewriteFile(files[i], fields(), options, buffer, log);
    }
    return log;
}

}  // namespace tolvane
