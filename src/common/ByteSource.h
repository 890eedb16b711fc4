// Bytes read by 1-based position from a file or from memory, for the parsers that walk a stream
// in order and skip what they do not need.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The bytes from 1-based position `pos` on, as many as are at hand: at least `want` of them
    // (or all up to the end of the source when fewer are left; `want` no more than a few hundred).
    // Empty at or beyond the end, and after a failure.
    virtual std::span<const std::uint8_t> View(std::int64_t pos, std::size_t want) = 0;
    // False once a read failed; Reason() then gives the system's text.
    virtual bool Ok() const = 0;
    virtual const std::string& Reason() const = 0;
};

// Up to `count` bytes from 1-based position `pos` on (fewer at the end of the source or after a
// failure).
inline std::string ReadFrom(ByteSource& source, std::int64_t pos, std::size_t count) {
    std::string out;
    while (out.size() < count) {
        const auto view = source.View(pos + static_cast<std::int64_t>(out.size()), 1);
        if (view.empty()) break;
        const std::size_t take = std::min(view.size(), count - out.size());
        out.append(reinterpret_cast<const char*>(view.data()), take);
    }
    return out;
}

// Bytes held in memory (a buffer the caller keeps alive).
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> View(std::int64_t pos, std::size_t) override {
        if (pos < 1 || pos > static_cast<std::int64_t>(bytes_.size())) return {};
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes_.data());
        return {data + (pos - 1), bytes_.size() - static_cast<std::size_t>(pos - 1)};
    }
    bool Ok() const override { return true; }
    const std::string& Reason() const override { return none_; }

  private:
    std::string_view bytes_;
    std::string none_;
};

}  // namespace tolvane
