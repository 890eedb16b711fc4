/*
 * Unpacks the first four bytes behind a picture start code by shifting fields across byte
 * boundaries, and turns a coding type into its letter, with nothing for the forbidden and reserved
 * codes.
 */
#include "syntax/PictureHeader.h"

namespace tolvane::syntax {

PictureHeader ReadPictureHeader(const PictureHeaderBytes& b) {
    PictureHeader h;
    h.temporalReference = (b[0] << 2) | (b[1] >> 6);
    h.codingType = (b[1] >> 3) & 0x07;
    // vbv_delay takes the low three bits of b[1], all of b[2] and the top five bits of b[3].
    h.vbvDelay = ((b[1] & 0x07) << 13) | (b[2] << 5) | (b[3] >> 3);
    return h;
}

std::optional<char> PictureCodingTypeLetter(int codingType) {
    switch (codingType) {
        case static_cast<int>(PictureCodingType::I):
            return 'I';
        case static_cast<int>(PictureCodingType::P):
            return 'P';
        case static_cast<int>(PictureCodingType::B):
            return 'B';
        case static_cast<int>(PictureCodingType::D):
            return 'D';
        default:
            return std::nullopt;
    }
}

}  // namespace tolvane::syntax
