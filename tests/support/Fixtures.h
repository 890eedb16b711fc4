// Helpers shared by the tests: fixture paths and temporary folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::test {

// A committed fixture file by name (tests/fixtures/NAME).
std::filesystem::path Fixture(std::string_view name);

// A fresh empty folder, removed with everything in it when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / std::string(name);
    }

  private:
    std::filesystem::path path_;
};

// The names in a folder, sorted.
std::vector<std::string> FolderListing(const std::filesystem::path& folder);

// Whole file as bytes ("" when missing) and writing bytes to a file.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvane::test
