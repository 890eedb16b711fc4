#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/JsonSpool.h"
#include "support/Fixtures.h"

namespace tolvane::cli {
namespace {

using namespace std::string_literals;

// What a FILE* writer wrote, as a string.
class Captured {
  public:
    Captured() : file_(::open_memstream(&data_, &size_)) {}
    ~Captured() {
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    std::FILE* file() const { return file_; }
    std::string Text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A picture-like element whose strings need escaping and replacing.
Json Element(int k) {
    return {{"Position", k},
            {"Text", "q\"\\\n\t\x01 日本 " + std::to_string(k) + (k % 3 == 0 ? "\xFF"s : ""s)},
            {"Flag", k % 2 == 0},
            {"Nothing", nullptr},
            {"Inner", {{"A", k}, {"B", Json::array({1, 2})}, {"C", Json::object()}}}};
}

// The document written array by array through spools (of `memory` bytes, so that they spill to
// their temporary files) is the library's own print of the whole document, whatever the arrays
// hold: nothing, flat elements, elements with a nested array empty or full, and an open element
// still open when the document ends.
TEST(JsonSpool, DocumentWrittenAsItGoesIsTheWholeDocumentPrinted) {
    for (const std::size_t memory : {std::size_t{1}, std::size_t{100}, TextSpool::kMemoryBytes}) {
        for (const int n : {0, 1, 7}) {
            TextSpool flatText(memory), nestedText(memory), emptyText(memory);
            JsonArrayWriter flat(flatText, 1), nested(nestedText, 1), empty(emptyText, 1);
            Json expectedFlat = Json::array(), expectedNested = Json::array();
            for (int k = 0; k < n; ++k) {
                flat.Add(Element(k));
                expectedFlat.push_back(Element(k));

                Json group = {{"Number", k}, {"Items", Json::array()}};
                JsonArrayWriter items = nested.OpenElement(group, "Items");
                for (int i = 0; i < k % 3; ++i) {
                    items.Add(Element(i));
                    group["Items"].push_back(Element(i));
                }
                nested.CloseElement(items);
                expectedNested.push_back(group);
            }
            for (JsonArrayWriter* a : {&flat, &nested, &empty}) a->Close();

            const Json head = {{"FileName", "/v/\xFE.mpg"}, {"Percent", 12.5}};
            const Json document = {{"Head", head},
                                   {"Flat", SpoolPlaceholder(0)},
                                   {"Nested", SpoolPlaceholder(1)},
                                   {"Empty", SpoolPlaceholder(2)},
                                   {"Tail", {{"Count", n}}}};
            const Json whole = {{"Head", head},
                                {"Flat", expectedFlat},
                                {"Nested", expectedNested},
                                {"Empty", Json::array()},
                                {"Tail", {{"Count", n}}}};
            Captured out;
            TextSpool* spools[] = {&flatText, &nestedText, &emptyText};
            ASSERT_TRUE(WriteJsonDocument(out.file(), document, spools));
            EXPECT_EQ(out.Text(), whole.dump(2, ' ', false, Json::error_handler_t::replace) + "\n")
                << "memory " << memory << ", " << n << " elements";
            if (memory == 100) {
                EXPECT_LT(flatText.BytesInMemory(), 100u);
            }
        }
    }
}

// Objects written member by member (a picture, a sequence header, a GOP with its pictures) are
// byte for byte the same objects printed by the library, in pretty and compact text, at every
// depth: texts that stand as they are and texts the printer escapes or replaces, numbers at the
// ends of their range, true, false, null, a nested object (empty or not), a number with a
// fraction, and an element whose last member is an array written as it comes.
TEST(JsonSpool, FlatObjectsAreWrittenAsTheLibraryWritesThem) {
    const std::string texts[] = {"I", "Reserved", "", "q\"\\", "tab\t", "\x7F", "日本", "\xFF"};
    const std::int64_t numbers[] = {0, -1, 1, 1023, INT64_MIN, INT64_MAX};
    const std::string fps = Json(30000.0 / 1001).dump();
    for (const bool compact : {false, true}) {
        for (const int depth : {1, 3}) {
            TextSpool flatText, libraryText;
            JsonArrayWriter flat(flatText, depth, compact), library(libraryText, depth, compact);
            for (const std::string& text : texts) {
                for (const std::int64_t number : numbers) {
                    flat.AddFlat({{"Position", number}, {"Type", text}, {"Size", 7}});
                    library.Add({{"Position", number}, {"Type", text}, {"Size", 7}});
                }
            }
            flat.AddFlat({});
            library.Add(Json::object());
            flat.AddFlat({{"A", true},
                          {"B", nullptr},
                          {"C", {{"D", false}, {"E", {}}, {"F", "x"}}},
                          JsonFlatMember::Raw("Fps", fps)});
            library.Add({{"A", true},
                         {"B", nullptr},
                         {"C", {{"D", false}, {"E", Json::object()}, {"F", "x"}}},
                         {"Fps", 30000.0 / 1001}});
            for (const int pictures : {0, 2}) {
                JsonArrayWriter inner =
                    flat.OpenFlatElement({{"Number", pictures}, {"T", {{"H", 1}}}}, "Pictures");
                Json element = {
                    {"Number", pictures}, {"T", {{"H", 1}}}, {"Pictures", Json::array()}};
                JsonArrayWriter libraryInner = library.OpenElement(element, "Pictures");
                for (int k = 0; k < pictures; ++k) {
                    inner.AddFlat({{"Position", k}});
                    libraryInner.Add({{"Position", k}});
                }
                flat.CloseElement(inner);
                library.CloseElement(libraryInner);
            }
            flat.Close();
            library.Close();
            Captured a, b;
            ASSERT_TRUE(flatText.CopyTo(a.file()));
            ASSERT_TRUE(libraryText.CopyTo(b.file()));
            EXPECT_EQ(a.Text(), b.Text()) << "compact " << compact << ", depth " << depth;
        }
    }
}

// A spool holds at most its memory (plus the last piece) and gives back every byte in order; where
// no temporary file can be made it keeps everything in memory and still gives it all back.
TEST(JsonSpool, SpoolKeepsLittleInMemoryAndGivesEverythingBack) {
    test::TempDir dir;
    for (const bool withFolder : {true, false}) {
        const ScopedEnv tmp("TMPDIR", (withFolder ? dir.path() : dir / "missing").string());
        TextSpool spool(4096);
        std::string expected;
        std::size_t most = 0;
        for (int k = 0; k < 5000; ++k) {
            const std::string piece = std::to_string(k) + std::string(k % 50, 'x') + "\n";
            spool.Append(piece);
            expected += piece;
            most = std::max(most, spool.BytesInMemory());
        }
        EXPECT_EQ(spool.Size(), static_cast<std::int64_t>(expected.size()));
        if (withFolder) {
            EXPECT_LT(most, 4096u + 64u);
        } else {
            EXPECT_EQ(spool.BytesInMemory(), expected.size());
        }
        Captured out;
        ASSERT_TRUE(spool.CopyTo(out.file()));
        EXPECT_TRUE(out.Text() == expected) << (withFolder ? "spilled" : "in memory");
        // The temporary file has no name: nothing is left in the folder.
        EXPECT_TRUE(test::FolderListing(dir.path()).empty());
    }
}

}  // namespace
}  // namespace tolvane::cli
