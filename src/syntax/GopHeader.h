// The group-of-pictures header: 00 00 01 B8 and four bytes — the time code (drop_frame_flag,
// hours 5 bits, minutes 6 bits, a marker bit, seconds 6 bits, pictures 6 bits), closed_gop,
// broken_link and five zero bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane::syntax {

inline constexpr std::size_t kGopHeaderBytes = 4;  // behind the start code

using GopHeaderBytes = std::array<std::uint8_t, kGopHeaderBytes>;

struct GopHeader {
    bool dropFrame = false;
    int hours = 0;     // 5 bits
    int minutes = 0;   // 6 bits
    int seconds = 0;   // 6 bits
    int pictures = 0;  // 6 bits
    bool closedGop = false;
    bool brokenLink = false;

    bool operator==(const GopHeader&) const = default;
};

// The fields of the four bytes behind the start code (the marker bit is not checked).
GopHeader ReadGopHeader(const GopHeaderBytes& b);

// The four bytes of `header`, the marker bit set; nothing when a field does not fit its bits.
std::optional<GopHeaderBytes> WriteGopHeader(const GopHeader& header);

}  // namespace tolvane::syntax
