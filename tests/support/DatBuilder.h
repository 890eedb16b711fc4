// Byte-level Video-CD .DAT files: the 44-byte RIFF/CDXA header, then one raw 2352-byte sector for
// each pack (12 sync bytes, 4 header bytes, 8 subheader bytes, the 2,324-byte pack, 4 EDC bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/StreamBuilder.h"

namespace tolvane::test {

inline std::string LittleEndian32(std::size_t v) {
    return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 24) & 0xFF)});
}

inline std::string DatHeader(std::size_t sectors) {
    const std::size_t data = sectors * 2352;
    return "RIFF" + LittleEndian32(data + 36) + "CDXAfmt " + LittleEndian32(16) +
           Bytes({0, 0, 0, 0, 0x15, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0}) + "data" +
           LittleEndian32(data);
}

// The raw sector around one 2,324-byte pack (or around an empty payload of zeros).
inline std::string Sector(std::string_view payload) {
    std::string s = Bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                           0x00, 0x08, 0x30, 0x02, 0x01, 0x01, 0x62, 0x0F, 0x01, 0x01, 0x62, 0x0F});
    s += payload;
    s.resize(24 + 2324, '\0');
    return s + Bytes({0x12, 0x34, 0x56, 0x78});
}

// Pack number `n` (its number in the bytes behind the header, so every pack differs); with
// `endCode` its last four bytes are the program end code.
inline std::string NumberedPack(int n, bool endCode = false) {
    std::string p = Pack(Bytes({0x00, 0x00, 0x01, 0xBE, 0x08, 0xFC, n >> 8 & 0xFF, n & 0xFF}));
    if (endCode) p.replace(2320, 4, Bytes({0x00, 0x00, 0x01, 0xB9}));
    return p;
}

// A DAT file of `packs`, each in a sector of its own, behind empty sectors as a disc's margins.
inline std::string DatFile(const std::vector<std::string>& packs, std::size_t margin = 2) {
    std::string sectors;
    for (std::size_t k = 0; k < margin; ++k) sectors += Sector("");
    for (const std::string& p : packs) sectors += Sector(p);
    for (std::size_t k = 0; k < margin; ++k) sectors += Sector("");
    return DatHeader(packs.size() + 2 * margin) + sectors;
}

inline std::vector<std::string> NumberedPacks(int count, bool endCodeOnLast = true) {
    std::vector<std::string> packs;
    for (int n = 0; n < count; ++n)
        packs.push_back(NumberedPack(n, endCodeOnLast && n + 1 == count));
    return packs;
}

inline std::string Joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& p : parts) all += p;
    return all;
}

}  // namespace tolvane::test
