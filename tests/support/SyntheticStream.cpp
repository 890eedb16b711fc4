#include "support/SyntheticStream.h"

#include "support/StreamBuilder.h"

namespace tolvane::test {
namespace {

constexpr std::size_t kPack = 2324;
constexpr std::size_t kPacketStart = 12;  // behind the pack header
constexpr std::size_t kPayloadStart =
    kPacketStart + 6 + 7;  // behind start code, length, buffer + PTS

// A padding pack: a system header for `stream` and a padding packet up to 2324 bytes.
std::string PaddingPack(int stream) {
    const std::string system = SystemHeader(stream);
    const std::size_t rest = kPack - kPacketStart - system.size() - 6;
    return Pack(system + Packet(0xBE, "", std::string(rest, '\xFF')), kPack);
}

// A pack with one packet of `stream` whose payload starts with `payload`, filled to 2324 bytes.
std::string DataPack(int stream, const std::string& payload) {
    std::string body = payload;
    body.resize(kPack - kPayloadStart, '\0');
    return Pack(Packet(stream, BufferAndPts(), body), kPack);
}

std::string Raw(const auto& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

SyntheticStream BuildSyntheticStream(const SyntheticStreamOptions& o) {
    SyntheticStream s;
    auto offset = [&s] { return static_cast<std::int64_t>(s.bytes.size()); };
    if (o.videoPaddingPack) {
        s.bytes += PaddingPack(0xE0);
        s.videoPaddingPackSize = kPack;
    }
    if (o.audioPaddingPack) s.bytes += PaddingPack(0xC0);
    if (o.video) {
        s.sequenceHeaderPos = offset() + static_cast<std::int64_t>(kPayloadStart) + 4 + 1;
        s.bytes +=
            DataPack(0xE0, Bytes({0x00, 0x00, 0x01, 0xB3}) + Raw(o.sequenceBytes) + GopHeader());
    }
    if (o.audio) {
        s.audioHeaderPos = offset() + static_cast<std::int64_t>(kPayloadStart) + 2 + 1;
        s.bytes += DataPack(0xC0, Layer2Frames(o.audioBytes[0], o.audioBytes[1], 4));
    }
    for (int i = 0; i < o.extraPacks; ++i) s.bytes += DataPack(0xE0, std::string(16, '\x55'));
    if (s.bytes.empty()) s.bytes = PackHeader();  // every stream starts with a pack header
    return s;
}

}  // namespace tolvane::test
