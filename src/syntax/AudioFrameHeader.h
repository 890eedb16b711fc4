// The MPEG audio frame header, four bytes: the 12-bit sync word FFF, the ID bit, the layer (2 bits)
// and the protection bit; the bit-rate index (4 bits), the sampling-frequency index (2 bits), the
// padding bit and the private bit; the mode (2 bits), the mode extension (2 bits), copyright,
// original and the emphasis (2 bits). The program stores and rewrites bytes 3 and 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane::syntax {

inline constexpr std::size_t kAudioHeaderStoredBytes = 2;  // bytes 3 and 4 of the frame header

using AudioHeaderBytes = std::array<std::uint8_t, kAudioHeaderStoredBytes>;

// The mode field.
enum class AudioMode { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

// True for a frame sync: FF followed by a byte of F0 or more (only the 12 sync bits are tested,
// not the ID and layer bits).
inline bool IsAudioFrameSync(std::uint8_t b1, std::uint8_t b2) { return b1 == 0xFF && b2 >= 0xF0; }

// True for the first three bytes of an MPEG-1 frame header with a usable bit-rate index: the sync,
// the ID bit 1 (F8 or more in the second byte) and a bit-rate index other than 15.
inline bool IsMpeg1AudioFrameStart(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return b1 == 0xFF && b2 >= 0xF8 && b3 < 0xF0;
}

// Bytes 3 and 4 of the frame header.
struct AudioHeaderTail {
    int bitRateIndex = 0;       // 4 bits
    int samplingRateIndex = 0;  // 2 bits
    bool padding = false;
    bool privateBit = false;
    int mode = 0;           // 2 bits, see AudioMode
    int modeExtension = 0;  // 2 bits
    bool copyright = false;
    bool original = false;
    int emphasis = 0;  // 2 bits
};

// The fields of bytes 3 and 4.
AudioHeaderTail ReadAudioHeaderTail(const AudioHeaderBytes& b);

// Bytes 3 and 4 of `tail`; nothing when a field does not fit its bits.
std::optional<AudioHeaderBytes> WriteAudioHeaderTail(const AudioHeaderTail& tail);

struct AudioFrameHeader {
    int id = 0;     // 1: MPEG-1, 0: MPEG-2 lower sampling frequencies
    int layer = 0;  // 2 bits: 3 Layer I, 2 Layer II, 1 Layer III
    bool protection = false;
    AudioHeaderTail tail;
};

// The whole frame header at `b`; nothing without the frame sync.
std::optional<AudioFrameHeader> ReadAudioFrameHeader(const std::array<std::uint8_t, 4>& b);

// True for a header a decoder can use: a layer (not 0), a bit-rate index other than 15 and a
// sampling frequency (index not 3).
bool IsUsableAudioFrameHeader(const AudioFrameHeader& h);

// The bytes of the frame that `h` starts, from its first sync byte to the next frame's; nothing
// for a header that is not usable or for the free format (bit-rate index 0), whose frames say no
// length. MPEG-1 and the lower sampling frequencies of MPEG-2 (ID bit 0), all three layers.
std::optional<std::size_t> AudioFrameLength(const AudioFrameHeader& h);

}  // namespace tolvane::syntax
