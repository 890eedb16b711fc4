// JSON documents whose arrays grow without bound (one element a picture of a long stream), written
// without holding the document in memory: each large array is written out as its elements come,
// into a spool that keeps its first bytes in memory and the rest in an unnamed temporary file,
// and the document is put together at the end, byte for byte as the library's own pretty printer
// (indent 2, UTF-8 kept, bytes that are not UTF-8 replaced by U+FFFD) prints the whole document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "common/Files.h"

namespace tolvane::cli {

using Json = nlohmann::ordered_json;

// The text of `value` as the pretty printer writes it at `depth` (each level two spaces): its
// first line is not indented, every later line is. With `compact`, the one-line text (JSON Lines).
std::string JsonText(const Json& value, int depth, bool compact = false);

// Text appended in pieces and read back once, in order. Up to `memoryBytes` stay in memory; beyond
// that they go to an unnamed temporary file in $TMPDIR (or /tmp), gone once the spool is. Where no
// temporary file can be made or written, the text stays in memory.
class TextSpool {
  public:
    static constexpr std::size_t kMemoryBytes = 1 << 20;
    explicit TextSpool(std::size_t memoryBytes = kMemoryBytes) : memoryBytes_(memoryBytes) {}
    TextSpool(const TextSpool&) = delete;
    TextSpool& operator=(const TextSpool&) = delete;

    void Append(std::string_view text);
    // Everything appended, in order. False when reading the temporary file or writing failed.
    bool CopyTo(std::FILE* out);

    std::size_t BytesInMemory() const { return buffer_.size(); }
    std::int64_t Size() const { return fileBytes_ + static_cast<std::int64_t>(buffer_.size()); }

  private:
    void Spill();

    std::size_t memoryBytes_;
    std::string buffer_;
    FileDescriptor file_{-1};
    std::int64_t fileBytes_ = 0;  // how much of the text is in the file, before buffer_
    bool fileFailed_ = false;     // no temporary file could be made or written: memory only
};

// A member of an object written without making a document of it (JsonArrayWriter::AddFlat):
// a whole number, a text, true or false, null, an object of such members, or JSON text as the
// library prints it (Raw: a number with a fraction, printed once and kept).
struct JsonFlatMember {
    enum class Kind { Number, Text, Bool, Null, Object, Raw };
    JsonFlatMember(std::string_view k, std::int64_t n) : key(k), number(n) {}
    JsonFlatMember(std::string_view k, int n) : key(k), number(n) {}
    JsonFlatMember(std::string_view k, std::string_view t) : key(k), text(t), kind(Kind::Text) {}
    JsonFlatMember(std::string_view k, const char* t) : key(k), text(t), kind(Kind::Text) {}
    JsonFlatMember(std::string_view k, bool b) : key(k), number(b ? 1 : 0), kind(Kind::Bool) {}
    JsonFlatMember(std::string_view k, std::nullptr_t) : key(k), kind(Kind::Null) {}
    JsonFlatMember(std::string_view k, std::initializer_list<JsonFlatMember> members)
        : key(k), object(members.begin()), objectSize(members.size()), kind(Kind::Object) {}
    static JsonFlatMember Raw(std::string_view k, std::string_view json) {
        JsonFlatMember m(k, json);
        m.kind = Kind::Raw;
        return m;
    }
    std::string_view key;
    std::int64_t number = 0;
    std::string_view text;
    const JsonFlatMember* object = nullptr;
    std::size_t objectSize = 0;
    Kind kind = Kind::Number;
};

// One array of a document at `depth` (the depth of the value that holds it, plus one), written
// into a spool element by element. An element may itself hold one array that is written as it
// comes (OpenElement), such as the pictures of a GOP.
class JsonArrayWriter {
  public:
    JsonArrayWriter(TextSpool& out, int depth, bool compact = false)
        : out_(out), depth_(depth), compact_(compact) {}

    void Add(const Json& element);
    // Adds an object of these members, written exactly as Add() writes the same object, without
    // making a document of it (one a picture of a long stream).
    void AddFlat(std::initializer_list<JsonFlatMember> members);
    // OpenElement() for an element of such members whose last member, `key`, is the array that
    // the returned writer fills.
    JsonArrayWriter OpenFlatElement(std::initializer_list<JsonFlatMember> members,
                                    std::string_view key);
    // Begins an element whose member `key` is an array that the returned writer fills; the
    // element's other members are written now. CloseElement() ends it.
    JsonArrayWriter OpenElement(Json element, const std::string& key);
    void CloseElement(JsonArrayWriter& inner);
    // Ends the array ("[]" when it has no element).
    void Close();

  private:
    void BeginElement();

    TextSpool& out_;
    int depth_;
    bool compact_;  // one line, no blanks: an element of a JSON Lines record
    std::size_t count_ = 0;
    std::string tail_;  // the rest of an open element, written when it is closed
    std::string flat_;  // AddFlat's text, kept for its memory
};

// A value that stands for a spooled array inside a document until it is written.
Json SpoolPlaceholder(std::size_t index);

// Writes `document` with each SpoolPlaceholder(k) replaced by the text of `spools[k]`, then (with
// `lineEnd`) a line end. The spools hold compact text exactly when `compact` is given. False when
// writing failed.
bool WriteJsonDocument(std::FILE* out, const Json& document, std::span<TextSpool* const> spools,
                       bool compact = false, bool lineEnd = true);

}  // namespace tolvane::cli
