// Changing a few bytes of an existing file in place, all or nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tolvane {

struct BytePatch {
    std::int64_t position;                 // 1-based position of the first byte
    std::span<const std::uint8_t> bytes;
};

enum class InPlaceResult {
    Written,     // every patch is on disk
    NotWritten,  // the file is byte for byte as it was (it could not be opened, a position lies
                 // outside it, or a write failed and the old bytes were put back)
    Damaged,     // a write failed and the old bytes could not all be put back
};

// How the in-place writer puts bytes into the open file: the system's positioned write, or a
// stand-in of a test that makes a write fail part-way.
class PositionedWriter {
public:
    virtual ~PositionedWriter() = default;
    // Writes all of `bytes` at the 0-based `offset` of `fd`; false when that failed.
    virtual bool WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) = 0;
};

// The system's positioned write (pwrite, continued after short writes).
PositionedWriter& SystemWriter();

// Opens the existing file for reading and writing (never creating or truncating it), checks that
// every patch lies inside the file, and only then writes the patches in order, flushes them to
// disk and closes the file. Position 0 or below is outside the file. A write that fails puts back
// the old bytes of every patch already written.
InPlaceResult WriteBytesInPlace(const std::filesystem::path& path,
                                std::span<const BytePatch> patches,
                                PositionedWriter& writer = SystemWriter());

// True when the file can be opened for writing and every patch lies inside it; writes nothing.
bool CanWriteBytesInPlace(const std::filesystem::path& path, std::span<const BytePatch> patches);

}  // namespace tolvane
