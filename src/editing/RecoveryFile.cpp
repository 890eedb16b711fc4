#include "editing/RecoveryFile.h"

#include <unistd.h>

#include "common/Files.h"

namespace tolvane {
namespace {

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLe(std::string_view in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

std::string EncodeRecoveryRecord(const RecoveryRecord& r) {
    std::string out;
    PutLe(out, static_cast<std::uint32_t>(kRecoveryIdentification.size()), 2);
    out.append(kRecoveryIdentification);
    PutLe(out, static_cast<std::uint32_t>(r.sequenceHeaderPos), 4);
    out.append(reinterpret_cast<const char*>(r.sequenceHeaderBytes.data()), 8);
    PutLe(out, static_cast<std::uint32_t>(r.audioHeaderPos), 4);
    out.append(reinterpret_cast<const char*>(r.audioHeaderBytes.data()), 2);
    return out;
}

bool WriteRecoveryFile(const std::filesystem::path& path, const RecoveryRecord& record) {
    const std::string bytes = EncodeRecoveryRecord(record);
    // Written beside and renamed over the old one, so a write that fails half-way keeps the
    // previous generation whole. A folder that takes no new files but holds a writable recovery
    // file gets it replaced in place.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (::access(folder.c_str(), W_OK) != 0 && ::access(path.c_str(), W_OK) == 0)
        return WriteNewFile(path, bytes);
    return WriteFileAtomically(path, bytes);
}

RecoveryReadResult DecodeRecoveryRecord(std::string_view bytes) {
    RecoveryReadResult result;
    if (bytes.size() < 2) return result;
    const auto length = static_cast<std::int16_t>(GetLe(bytes, 0, 2));
    if (length < 0) return result;
    const std::size_t textEnd = 2 + static_cast<std::size_t>(length);
    if (bytes.size() < textEnd) return result;
    if (bytes.substr(2, static_cast<std::size_t>(length)) != kRecoveryIdentification) {
        result.status = RecoveryReadStatus::WrongIdentification;
        return result;
    }
    if (bytes.size() < textEnd + 18) return result;
    RecoveryRecord& r = result.record;
    r.sequenceHeaderPos = static_cast<std::int32_t>(GetLe(bytes, textEnd, 4));
    for (std::size_t i = 0; i < 8; ++i)
        r.sequenceHeaderBytes[i] = static_cast<std::uint8_t>(bytes[textEnd + 4 + i]);
    r.audioHeaderPos = static_cast<std::int32_t>(GetLe(bytes, textEnd + 12, 4));
    for (std::size_t i = 0; i < 2; ++i)
        r.audioHeaderBytes[i] = static_cast<std::uint8_t>(bytes[textEnd + 16 + i]);
    result.status = RecoveryReadStatus::Ok;
    return result;
}

RecoveryReadResult ReadRecoveryFile(const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return {};
    return DecodeRecoveryRecord(*bytes);
}

}  // namespace tolvane
