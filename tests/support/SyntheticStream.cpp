#include "support/SyntheticStream.h"

namespace tolvane::test {
namespace {

constexpr std::size_t kPack = 2324;

std::string PackHeader() {
    // MPEG-1 pack header: SCR 0, mux rate 3528 (50 bytes/s units) between marker bits.
    return std::string("\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x1B\x91", 12);
}

// A pack holding a system header with one stream entry and a padding packet up to 2324 bytes.
std::string PaddingPack(bool audio) {
    std::string p = PackHeader();
    p += std::string("\x00\x00\x01\xBB\x00\x09\x80\x1B\x91\x04\xE1\xFF", 12);
    if (audio)
        p += std::string("\xC0\xC0\x20", 3);  // audio stream, buffer bound scale 0
    else
        p += std::string("\xE0\xE0\x2E", 3);  // video stream, buffer bound scale 1
    const std::size_t rest = kPack - p.size() - 6;
    p += std::string("\x00\x00\x01\xBE", 4);
    p.push_back(static_cast<char>(rest >> 8));
    p.push_back(static_cast<char>(rest & 0xFF));
    p += std::string(rest, '\xFF');
    return p;
}

// A pack with one packet of `id` whose payload starts with `payload`, filled to 2324 bytes.
std::string DataPack(char id, const std::string& payload) {
    std::string p = PackHeader();
    const std::size_t length = kPack - p.size() - 6;
    p += std::string("\x00\x00\x01", 3);
    p.push_back(id);
    p.push_back(static_cast<char>(length >> 8));
    p.push_back(static_cast<char>(length & 0xFF));
    // Buffer size field and a time stamp, as Video-CD multiplexers write them.
    p += std::string("\x60\x2E\x21\x00\x01\x00\x01", 7);
    p += payload;
    p.resize(kPack, '\x00');
    return p;
}

}  // namespace

SyntheticStream BuildSyntheticStream(const SyntheticStreamOptions& o) {
    SyntheticStream s;
    if (o.videoPaddingPack) {
        s.bytes += PaddingPack(false);
        s.videoPaddingPackSize = kPack;
    }
    if (o.audioPaddingPack) s.bytes += PaddingPack(true);
    if (o.video) {
        std::string payload("\x00\x00\x01\xB3", 4);
        s.sequenceHeaderPos = static_cast<std::int64_t>(s.bytes.size()) + 12 + 6 + 7 + 4 + 1;
        payload.append(reinterpret_cast<const char*>(o.sequenceBytes.data()), 8);
        payload += std::string("\x00\x00\x01\xB8\x00\x08\x00\x00\x00\x00\x01\x00\x00\x0F\xFF\xF8", 16);
        s.bytes += DataPack('\xE0', payload);
    }
    if (o.audio) {
        std::string payload("\xFF\xFD", 2);
        s.audioHeaderPos = static_cast<std::int64_t>(s.bytes.size()) + 12 + 6 + 7 + 2 + 1;
        payload.append(reinterpret_cast<const char*>(o.audioBytes.data()), 2);
        s.bytes += DataPack('\xC0', payload);
    }
    for (int i = 0; i < o.extraPacks; ++i) s.bytes += DataPack('\xE0', std::string(16, '\x55'));
    if (s.bytes.empty() || s.bytes.compare(0, 4, std::string("\x00\x00\x01\xBA", 4)) != 0)
        s.bytes.insert(0, PackHeader());  // every stream starts with a pack header
    return s;
}

}  // namespace tolvane::test
