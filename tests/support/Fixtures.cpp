/*
 * Helpers for tests: fixture paths under a folder fixed at build time, temporary folders made by
 * mkdtemp and removed with their contents, and whole-file reads and writes of raw bytes.
 */
#include "support/Fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tolvane::test {

std::filesystem::path Fixture(std::string_view name) {
    // The name is appended without checking that the file exists.
    return std::filesystem::path(TOLVANE_FIXTURES_DIR) / std::string(name);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the buffer must be writable. A failure throws.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are added back first, so a folder a test left unreadable or unwritable can
    // still be removed; errors are ignored through ec.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string, because the stream fails to open and reads nothing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Throws if opening or writing failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tolvane::test
