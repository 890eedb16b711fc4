// Byte-level MPEG-1 program streams for edge cases: packs, system headers and packets laid out
// byte by byte as Video-CD multiplexers write them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tolvane::test {

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// The 12-byte MPEG-1 pack header; m1 m2 m3 hold the mux rate (80 1B 91: 3528).
inline std::string PackHeader(int m1 = 0x80, int m2 = 0x1B, int m3 = 0x91) {
    return Bytes({0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, m1, m2, m3});
}

// One pack of exactly `size` bytes: the pack header, `body`, then FF filler.
inline std::string Pack(std::string_view body, std::size_t size = 2324, int m1 = 0x80,
                        int m2 = 0x1B, int m3 = 0x91) {
    std::string p = PackHeader(m1, m2, m3) + std::string(body);
    if (p.size() < size) p.append(size - p.size(), '\xFF');
    return p;
}

// A system header whose first stream entry is for `stream` (E0 or C0), as in a Video-CD padding
// pack; the byte 10 behind its start code is the first byte of the buffer-bound entry.
inline std::string SystemHeader(int stream) {
    return Bytes({0x00, 0x00, 0x01, 0xBB, 0x00, 0x09, 0x80, 0x1B, 0x91, 0x01, 0xE1, 0xFF, stream,
                  stream == 0xE0 ? 0xE0 : 0xC0, stream == 0xE0 ? 0x2E : 0x20});
}

// A packet of `stream` with the packet header `header` (stuffing, buffer size, time stamps)
// before `payload`; the length field covers both.
inline std::string Packet(int stream, std::string_view header, std::string_view payload) {
    const std::size_t length = header.size() + payload.size();
    return Bytes({0x00, 0x00, 0x01, stream, static_cast<int>(length >> 8),
                  static_cast<int>(length & 0xFF)}) +
           std::string(header) + std::string(payload);
}

// Packet headers: buffer size and a presentation time stamp (7 bytes, as mplex writes them),
// and the time stamp alone (5 bytes, as ffmpeg writes its Video-CD audio packets).
inline std::string BufferAndPts() { return Bytes({0x40, 0x20, 0x21, 0x00, 0x01, 0x00, 0x01}); }
inline std::string PtsOnly() { return Bytes({0x21, 0x00, 0x01, 0x00, 0x01}); }

// A Video-CD sequence header: 352x240, aspect 12, 29.97 fps, 1150000 bit/s, VBV 40 KiB.
inline std::string SequenceHeader() {
    return Bytes({0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0xC4, 0x02, 0xCE, 0xE0, 0xA0});
}
inline std::string PictureStart() { return Bytes({0x00, 0x00, 0x01, 0x00, 0x00, 0x0F}); }
inline std::string GopHeader() { return Bytes({0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00}); }

// An audio frame header: 224 kbit/s, 44.1 kHz, stereo (FF FD B0 04).
inline std::string AudioFrameHeader() { return Bytes({0xFF, 0xFD, 0xB0, 0x04}); }

// `count` MPEG-1 Layer II frames (FF FD, then `b3` and `b4` as bytes 3 and 4 of each header), each
// as long as its header says (144 x bit rate / sampling frequency, plus the padding byte), with
// zeros behind the headers: audio whose frames follow each other as a decoder expects.
inline std::string Layer2Frames(int b3, int b4, int count) {
    static constexpr int kKbps[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                      128, 160, 192, 224, 256, 320, 384, 0};
    static constexpr int kHz[4] = {44100, 48000, 32000, 0};
    const int length = 144 * kKbps[b3 >> 4] * 1000 / kHz[(b3 >> 2) & 3] + ((b3 >> 1) & 1);
    std::string frame = Bytes({0xFF, 0xFD, b3, b4});
    frame.resize(static_cast<std::size_t>(length), '\0');
    std::string frames;
    for (int i = 0; i < count; ++i) frames += frame;
    return frames;
}

}  // namespace tolvane::test
