// The system header of a program stream: 00 00 01 BB, the 16-bit header_length, then a marker
// bit, the 22-bit rate_bound and a marker bit; the 6-bit audio_bound, the fixed and CSPS flags;
// the two lock flags, a marker bit and the 5-bit video_bound; a reserved byte; then one 3-byte
// entry a stream: the stream_id, '11', the buffer-bound scale bit and the 13-bit buffer-size
// bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolvane::syntax {

// Offsets from the first byte of the system header start code.
inline constexpr std::size_t kSystemHeaderFirstStreamOffset = 12;  // the first entry's stream_id
// The first entry's second byte: '11', the scale bit and the top five bits of the size bound. A
// Video-CD stream's padding packs carry the entries E0 E0 2E (video) and C0 C0 20 (audio), so this
// byte reads E0 or C0.
inline constexpr std::size_t kSystemHeaderFirstBoundOffset = 13;

struct SystemHeaderStream {
    std::uint8_t streamId = 0;
    bool boundScale = false;      // size bound in units of 1024 bytes (else 128)
    std::uint16_t sizeBound = 0;  // 13 bits
};

struct SystemHeader {
    std::int32_t rateBound = 0;  // 22 bits, units of 50 bytes per second
    int audioBound = 0;          // 6 bits
    bool fixed = false;
    bool constrainedParameters = false;
    bool audioLock = false;
    bool videoLock = false;
    int videoBound = 0;  // 5 bits
    std::vector<SystemHeaderStream> streams;
    std::size_t length = 0;  // bytes from the start code to the first byte behind
};

// The system header at `p` (its start code included), `available` bytes of which can be read;
// nothing when it is cut short or does not start with a system header start code.
std::optional<SystemHeader> ReadSystemHeader(const std::uint8_t* p, std::size_t available);

}  // namespace tolvane::syntax
