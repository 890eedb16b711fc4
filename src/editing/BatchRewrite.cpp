#include "editing/BatchRewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/Files.h"
#include "editing/HeaderBytes.h"
#include "editing/InPlaceWrite.h"
#include "editing/RecoveryFile.h"
#include "syntax/AudioFrameHeader.h"
#include "syntax/PackHeader.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"
#include "syntax/VideoCd.h"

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
        if (id == syntax::kSequenceHeaderCode && !haveSequence) {
            const std::int64_t p = j + static_cast<std::int64_t>(syntax::kStartCodeBytes);
            if (p + 7 > m) return std::nullopt;
            found.sequenceHeaderPos = p;
            for (int i = 0; i < 8; ++i) found.sequenceBytes[static_cast<std::size_t>(i)] = at(p + i);
            haveSequence = true;
        }
        if (id == syntax::kFirstAudioStream && !haveAudio) {
            // The frame sync is looked for in a window behind the packet header, whose length the
            // high byte of the packet length stands in for.
            const std::int64_t g = at(j + 4);
            for (std::int64_t k = 1; k <= 100; ++k) {
                if (j + k + g + 3 > m) return std::nullopt;
                if (syntax::IsAudioFrameSync(at(j + k + g + 2), at(j + k + g + 3))) {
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
    if (!std::string_view(buffer).starts_with(syntax::kMpeg1FileStart)) return fail();
    const auto headers = FindBatchHeaders(buffer);
    if (!headers) return fail();

    auto codes = HeaderCodesFromFields(mainFields);
    if (!codes) return fail();
    const auto& s = headers->sequenceBytes;
    const auto& a = headers->audioBytes;
    const syntax::SequenceHeader ownVideo = syntax::ReadSequenceHeader(s);
    const syntax::AudioHeaderTail ownAudio = syntax::ReadAudioHeaderTail(a);
    if (options.keepFrameRate) {
        codes->frameRate = syntax::vcd::IsVideoCdFrameRate(ownVideo.frameRateCode)
                               ? ownVideo.frameRateCode
                               : syntax::vcd::kFrameRateCode;
    }
    if (options.keepVbv) codes->vbvUnits = ownVideo.vbvUnits;
    if (options.keepAudioMode) {
        codes->audioMode = syntax::vcd::IsVideoCdAudioMode(ownAudio.mode)
                               ? ownAudio.mode
                               : static_cast<int>(syntax::vcd::kAudioMode);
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
