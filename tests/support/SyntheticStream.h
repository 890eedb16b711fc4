// Byte-level Video-CD-like program streams for tests: 2324-byte packs with the two padding packs,
// a sequence header and an audio frame header at known places.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tolvane::test {

struct SyntheticStreamOptions {
    bool audioPaddingPack = false;  // the second pack marked as the audio padding pack
    bool videoPaddingPack = true;
    bool audio = true;  // an audio pack with a frame header
    bool video = true;  // a video pack with a sequence header
    std::array<std::uint8_t, 8> sequenceBytes{0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA4};
    std::array<std::uint8_t, 2> audioBytes{0xB0, 0x04};  // frame header bytes 3 and 4
    int extraPacks = 2;                                  // filler video packs at the end
};

struct SyntheticStream {
    std::string bytes;
    std::int64_t sequenceHeaderPos = 0;  // 1-based, first byte after 00 00 01 B3
    std::int64_t audioHeaderPos = 0;     // 1-based, third byte of the frame header
    std::int64_t videoPaddingPackSize = 0;
};

SyntheticStream BuildSyntheticStream(const SyntheticStreamOptions& options = {});

}  // namespace tolvane::test
