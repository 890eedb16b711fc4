// What the stream scanner learned about one MPEG-1 program stream file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

// A plain value record. Numbers keep the widths other code relies on; positions are 1-based byte
// positions in the file (0: not found). Flags are true/false here; they are -1/0 where the record
// is written out.
struct MpegInfo {
    std::string FilePath;  // exactly as the scanner was asked to read it
    std::string Comment;   // user data behind the sequence header, UTF-8
    std::int16_t FrameWidth = 0;
    std::int16_t FrameHeight = 0;
    std::int16_t AspectRatioCode = 0;
    std::int32_t VbvBufferSize = 0;
    std::int16_t FrameRateCode = 0;
    std::int32_t VideoBitRate = 0;
    std::int16_t VideoPackSize = 0;
    std::int32_t FrameCount = 0;
    std::int32_t PlayTimeMs = 0;
    bool HasVideoPaddingPack = false;
    std::int32_t VideoPaddingPackSize = 0;
    std::int32_t VideoPaddingPackPos = 0;
    std::int32_t AudioBitRateIndex = 0;
    std::int16_t SamplingRateIndex = 0;
    std::int16_t AudioModeIndex = 0;
    std::int16_t AudioPackSize = 0;
    bool HasAudioPaddingPack = false;
    std::int32_t AudioPaddingPackSize = 0;
    std::int32_t AudioPaddingPackPos = 0;
    std::int32_t SequenceHeaderPos = 0;  // first byte after 00 00 01 B3
    std::int32_t AudioHeaderPos = 0;     // third byte of the first audio frame header
    std::int32_t MuxRate = 0;            // units of 50 bytes per second
    std::array<std::uint8_t, 8> SequenceHeaderBytes{};
    std::array<std::uint8_t, 2> AudioHeaderBytes{};

    bool operator==(const MpegInfo&) const = default;
};

// The header fields as views of the stored bytes (b1..b8 of the sequence header, a1 a2 of the
// audio frame header).
struct SequenceHeaderFields {
    std::int16_t frameWidth;       // horizontal_size, 12 bits
    std::int16_t frameHeight;      // vertical_size, 12 bits
    std::int16_t aspectRatioCode;  // pel_aspect_ratio, 4 bits
    std::int16_t frameRateCode;    // picture_rate, 4 bits
    std::int32_t videoBitRate;     // bit_rate × 400
    std::int32_t vbvBufferSize;    // vbv_buffer_size × 2048
};
SequenceHeaderFields DecodeSequenceHeader(const std::array<std::uint8_t, 8>& b);

struct AudioHeaderFields {
    std::int32_t bitRateIndex;       // 4 bits
    std::int16_t samplingRateIndex;  // 2 bits
    std::int16_t modeIndex;          // 2 bits
};
AudioHeaderFields DecodeAudioHeader(const std::array<std::uint8_t, 2>& a);

// The five code tables of the main window's selection lists. Each entry is a text and the code it
// stands for (the item data).
struct CodeEntry {
    int code;
    const char* text;
};

enum class CodeList { AspectRatio, FrameRate, AudioBitRate, SamplingRate, AudioMode };

std::span<const CodeEntry> CodeTable(CodeList list);
// The list position that shows `code`, or nothing (aspect codes 0 and 15, frame rate 0, 9..15).
std::optional<int> PositionOfCode(CodeList list, int code);
// The code of the entry whose text is `text`, or nothing.
std::optional<int> CodeOfText(CodeList list, std::string_view text);
// The text that shows `code`, or nothing.
std::optional<std::string> TextOfCode(CodeList list, int code);

}  // namespace tolvane
