/*
 * Finds the further sequence headers that a rewrite of the first one also changes, then derives
 * from them the checks the write needs and the saved bytes for the recovery trailer. The fd
 * overload wraps the file in a FileReader and calls the ByteSource overload. RepeatExpectations
 * and RepeatsSaved both walk repeats.positions in the same file order.
 */
#include "editing/SequenceRepeats.h"

#include "common/FileReader.h"
#include "demux/SequenceHeaders.h"
#include "syntax/StartCodes.h"

namespace tolvane {

std::optional<SequenceRepeats> FindSequenceRepeats(ByteSource& source, std::int64_t firstPos,
                                                   const std::array<std::uint8_t, 8>& firstBytes,
                                                   std::string* reason) {
    const std::vector<SequenceHeaderAt> headers = ListSequenceHeaders(source);
    // A failed read is checked after the pass, and a partial list is then dropped rather than
    // used.
    if (!source.Ok()) {
        if (reason) *reason = source.Reason();
        return std::nullopt;
    }
    SequenceRepeats repeats;
    for (const SequenceHeaderAt& h : headers) {
        // The first header is matched by position and counted neither as a repeat nor as left.
        if (h.position == firstPos) continue;
        // For example, ten headers in all, of which seven further ones are writable and match:
        // seven positions and two left, so CountsOf gives {8, 2}.
        if (h.Writable() && h.bytes == firstBytes)
            repeats.positions.push_back(h.position);
        else
            ++repeats.left;
    }
    return repeats;
}

std::optional<SequenceRepeats> FindSequenceRepeats(int fd, std::int64_t firstPos,
                                                   const std::array<std::uint8_t, 8>& firstBytes,
                                                   std::string* reason) {
    FileReader reader(fd);
    if (!reader.Ok()) {
        if (reason) *reason = reader.Reason();
        return std::nullopt;
    }
    // The cast makes the call take the ByteSource overload.
    return FindSequenceRepeats(static_cast<ByteSource&>(reader), firstPos, firstBytes, reason);
}

std::vector<ExpectedBits> RepeatExpectations(const SequenceRepeats& repeats,
                                             const std::array<std::uint8_t, 8>& oldBytes) {
    std::vector<ExpectedBits> expected;
    const auto startCode = static_cast<std::int64_t>(syntax::kStartCodeBytes);
    for (const std::int64_t position : repeats.positions) {
        expected.push_back(
            {position - startCode, {0x00, 0x00, 0x01, syntax::kSequenceHeaderCode}, {}});
        expected.push_back({position, {oldBytes.begin(), oldBytes.end()}, {}});
    }
    return expected;
}

std::vector<SavedBytes> RepeatsSaved(const SequenceRepeats& repeats,
                                     const std::array<std::uint8_t, 8>& oldBytes) {
    std::vector<SavedBytes> saved;
    saved.reserve(repeats.positions.size());
    for (const std::int64_t position : repeats.positions)
        saved.push_back({position, {oldBytes.begin(), oldBytes.end()}});
    return saved;
}

}  // namespace tolvane
