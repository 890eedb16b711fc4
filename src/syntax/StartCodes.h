// Start codes of MPEG program streams and MPEG video streams: the three bytes 00 00 01 followed by
// one code byte that says what follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane::syntax {

inline constexpr std::size_t kStartCodeBytes = 4;

// The code bytes (the fourth byte of a start code) that the program looks at.
inline constexpr std::uint8_t kPictureCode = 0x00;
// Slice start codes: 01 to AF.
inline constexpr std::uint8_t kFirstSliceCode = 0x01;
inline constexpr std::uint8_t kLastSliceCode = 0xAF;
inline constexpr std::uint8_t kUserDataCode = 0xB2;
inline constexpr std::uint8_t kSequenceHeaderCode = 0xB3;
inline constexpr std::uint8_t kExtensionCode = 0xB5;
inline constexpr std::uint8_t kSequenceEndCode = 0xB7;
inline constexpr std::uint8_t kGopCode = 0xB8;
inline constexpr std::uint8_t kProgramEndCode = 0xB9;
inline constexpr std::uint8_t kPackCode = 0xBA;
inline constexpr std::uint8_t kSystemHeaderCode = 0xBB;
inline constexpr std::uint8_t kPaddingStreamCode = 0xBE;
inline constexpr std::uint8_t kFirstAudioStream = 0xC0;  // MPEG audio streams are C0..DF
inline constexpr std::uint8_t kFirstVideoStream = 0xE0;  // MPEG video streams are E0..EF
// Codes from here up belong to the program stream (program end, pack, system header, packets);
// lower ones (slices, picture, sequence, GOP, user data) to the video stream inside the packets.
inline constexpr std::uint8_t kFirstSystemCode = 0xB9;

// Whole start codes as byte strings, for searches in files.
inline constexpr std::string_view kStartCodePrefix{"\x00\x00\x01", 3};
inline constexpr std::string_view kSequenceHeaderStart{"\x00\x00\x01\xB3", 4};
inline constexpr std::string_view kUserDataStart{"\x00\x00\x01\xB2", 4};
inline constexpr std::string_view kPackStart{"\x00\x00\x01\xBA", 4};
inline constexpr std::string_view kProgramEnd{"\x00\x00\x01\xB9", 4};

// True when the three bytes at `p` are 00 00 01.
inline bool IsStartCodePrefix(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace tolvane::syntax
