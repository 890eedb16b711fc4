// The recovery file: the header bytes that a rewrite overwrote, with their positions, so that a
// restore can put them back.
//
// Layout (little-endian, one record, nothing else):
//   0       2  signed 16-bit L, the length of the identification text (31)
//   2       L  "Halvorn. Tolvane recovery file." (code page 932, no terminator)
//   2+L     4  signed 32-bit position of the first byte after the sequence header start code
//   6+L     8  the eight bytes that stood there
//   14+L    4  signed 32-bit position of the third byte of the first audio frame header
//   18+L    2  the two bytes that stood there
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "analysis/RecoveryPath.h"

namespace tolvane {

inline constexpr std::string_view kRecoveryIdentification = "Halvorn. Tolvane recovery file.";

struct RecoveryRecord {
    std::int32_t sequenceHeaderPos = 0;
    std::array<std::uint8_t, 8> sequenceHeaderBytes{};
    std::int32_t audioHeaderPos = 0;
    std::array<std::uint8_t, 2> audioHeaderBytes{};

    bool operator==(const RecoveryRecord&) const = default;
};

std::string EncodeRecoveryRecord(const RecoveryRecord& record);

// Writes the record as the whole file (replacing one of that name) and flushes it to disk; a
// failed write leaves an existing recovery file as it was.
bool WriteRecoveryFile(const std::filesystem::path& path, const RecoveryRecord& record);

enum class RecoveryReadStatus {
    Ok,
    MissingOrTruncated,  // no such file, unreadable, a negative length, or it ends too early
    WrongIdentification, // the text is not the identification text
};

struct RecoveryReadResult {
    RecoveryReadStatus status = RecoveryReadStatus::MissingOrTruncated;
    RecoveryRecord record;
};

RecoveryReadResult ReadRecoveryFile(const std::filesystem::path& path);
// The record from the file's bytes.
RecoveryReadResult DecodeRecoveryRecord(std::string_view bytes);

}  // namespace tolvane
