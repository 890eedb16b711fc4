#include "JsonSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace tolvane::cli {
namespace {

constexpr int kIndentStep = 2;

std::string Dump(const Json& value, bool compact = false) {
    return value.dump(compact ? -1 : kIndentStep, ' ', /*ensure_ascii=*/false,
                      Json::error_handler_t::replace);
}

// A line end followed by the indentation of `depth`; nothing in compact text.
std::string NewLine(int depth, bool compact = false) {
    if (compact) return {};
    return "\n" + std::string(static_cast<std::size_t>(depth * kIndentStep), ' ');
}

// Appends a line end and the indentation of `depth`; nothing in compact text.
void AppendNewLine(std::string& out, int depth, bool compact) {
    if (compact) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth * kIndentStep), ' ');
}

// The text of a string value that no real value of ours holds (a control character leads it).
std::string Sentinel(std::string_view name) { return "\x01" + std::string(name); }

// An unnamed file for reading and writing in the folder of temporary files; -1 when none can be
// made there.
int UnnamedTemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a name of our own, removed at once.
    std::string pattern = dir + "/.tolvjsonXXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

// Appends `text` as a JSON string: as it stands when it is printable ASCII without quotes or
// backslashes (every key and text of ours), otherwise as the library prints it.
void AppendString(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += Dump(Json(std::string(text)));
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

void AppendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

}  // namespace

std::string JsonText(const Json& value, int depth, bool compact) {
    if (compact) return Dump(value, true);
    const std::string flat = Dump(value);
    std::string text;
    text.reserve(flat.size());
    const std::string lineEnd = NewLine(depth);
    // The printer escapes line ends inside strings, so every raw one ends a line of its own.
    for (const char c : flat) {
        if (c == '\n')
            text += lineEnd;
        else
            text += c;
    }
    return text;
}

void TextSpool::Append(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= memoryBytes_ && !fileFailed_) Spill();
}

void TextSpool::Spill() {
    if (file_.get() < 0) {
        file_ = FileDescriptor(UnnamedTemporaryFile());
        if (file_.get() < 0) {
            fileFailed_ = true;
            return;
        }
    }
    // What could not be written stays in memory, and the file takes no more.
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::pwrite(file_.get(), buffer_.data() + done, buffer_.size() - done,
                                   fileBytes_ + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fileFailed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    fileBytes_ += static_cast<std::int64_t>(done);
    buffer_.erase(0, done);
}

bool TextSpool::CopyTo(std::FILE* out) {
    std::vector<char> block(1 << 16);
    for (std::int64_t at = 0; at < fileBytes_;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(fileBytes_ - at, block.size()));
        if (!PreadAll(file_.get(), block.data(), want, at)) return false;
        if (std::fwrite(block.data(), 1, want, out) != want) return false;
        at += static_cast<std::int64_t>(want);
    }
    return std::fwrite(buffer_.data(), 1, buffer_.size(), out) == buffer_.size();
}

void JsonArrayWriter::BeginElement() {
    out_.Append(count_++ == 0 ? "[" : ",");
    out_.Append(NewLine(depth_ + 1, compact_));
}

void JsonArrayWriter::Add(const Json& element) {
    BeginElement();
    out_.Append(JsonText(element, depth_ + 1, compact_));
}

namespace {

// Appends the members of an object whose opening brace stands at `depth`, in the printer's layout:
// each member on a line of its own one level deeper, "key": value, separated by commas.
void AppendMembers(std::string& out, const JsonFlatMember* members, std::size_t count, int depth,
                   bool compact) {
    for (std::size_t k = 0; k < count; ++k) {
        const JsonFlatMember& m = members[k];
        if (k > 0) out += ',';
        AppendNewLine(out, depth + 1, compact);
        AppendString(out, m.key);
        out += compact ? ":" : ": ";
        switch (m.kind) {
            case JsonFlatMember::Kind::Number:
                AppendNumber(out, m.number);
                break;
            case JsonFlatMember::Kind::Text:
                AppendString(out, m.text);
                break;
            case JsonFlatMember::Kind::Bool:
                out += m.number != 0 ? "true" : "false";
                break;
            case JsonFlatMember::Kind::Null:
                out += "null";
                break;
            case JsonFlatMember::Kind::Raw:
                out += m.text;
                break;
            case JsonFlatMember::Kind::Object:
                if (m.objectSize == 0) {
                    out += "{}";
                    break;
                }
                out += '{';
                AppendMembers(out, m.object, m.objectSize, depth + 1, compact);
                AppendNewLine(out, depth + 1, compact);
                out += '}';
                break;
        }
    }
}

}  // namespace

void JsonArrayWriter::AddFlat(std::initializer_list<JsonFlatMember> members) {
    flat_.assign(count_++ == 0 ? "[" : ",");
    AppendNewLine(flat_, depth_ + 1, compact_);
    if (members.size() == 0) {
        flat_ += "{}";
    } else {
        flat_ += '{';
        AppendMembers(flat_, members.begin(), members.size(), depth_ + 1, compact_);
        AppendNewLine(flat_, depth_ + 1, compact_);
        flat_ += '}';
    }
    out_.Append(flat_);
}

JsonArrayWriter JsonArrayWriter::OpenFlatElement(std::initializer_list<JsonFlatMember> members,
                                                 std::string_view key) {
    BeginElement();
    flat_.assign("{");
    AppendMembers(flat_, members.begin(), members.size(), depth_ + 1, compact_);
    if (members.size() > 0) flat_ += ',';
    AppendNewLine(flat_, depth_ + 2, compact_);
    AppendString(flat_, key);
    flat_ += compact_ ? ":" : ": ";
    out_.Append(flat_);
    tail_ = NewLine(depth_ + 1, compact_) + "}";
    return JsonArrayWriter(out_, depth_ + 2, compact_);
}

JsonArrayWriter JsonArrayWriter::OpenElement(Json element, const std::string& key) {
    const std::string sentinel = Sentinel("inner");
    element[key] = sentinel;
    const std::string text = JsonText(element, depth_ + 1, compact_);
    const std::string mark = Dump(Json(sentinel), compact_);
    const std::size_t at = text.rfind(mark);
    BeginElement();
    out_.Append(std::string_view(text).substr(0, at));
    tail_ = text.substr(at + mark.size());
    return JsonArrayWriter(out_, depth_ + 2, compact_);
}

void JsonArrayWriter::CloseElement(JsonArrayWriter& inner) {
    inner.Close();
    out_.Append(tail_);
    tail_.clear();
}

void JsonArrayWriter::Close() {
    if (count_ == 0) {
        out_.Append("[]");
        return;
    }
    out_.Append(NewLine(depth_, compact_));
    out_.Append("]");
}

Json SpoolPlaceholder(std::size_t index) { return Sentinel("spool:" + std::to_string(index)); }

bool WriteJsonDocument(std::FILE* out, const Json& document, std::span<TextSpool* const> spools,
                       bool compact, bool lineEnd) {
    const std::string text = Dump(document, compact) + (lineEnd ? "\n" : "");
    std::size_t from = 0;
    for (std::size_t k = 0; k < spools.size(); ++k) {
        const std::string mark = Dump(SpoolPlaceholder(k), compact);
        const std::size_t at = text.find(mark, from);
        if (at == std::string::npos) return false;
        if (std::fwrite(text.data() + from, 1, at - from, out) != at - from) return false;
        if (!spools[k]->CopyTo(out)) return false;
        from = at + mark.size();
    }
    return std::fwrite(text.data() + from, 1, text.size() - from, out) == text.size() - from;
}

}  // namespace tolvane::cli
