#include "syntax/SequenceDisplayExtension.h"

namespace tolvane::syntax {

SequenceDisplayExtension ReadSequenceDisplayExtension(const SequenceDisplayExtensionBytes& b) {
    SequenceDisplayExtension x;
    x.videoFormat = (b[0] >> 1) & 0x07;
    x.colourDescription = (b[0] & 0x01) != 0;
    // The display sizes begin at the second byte, or three bytes later behind the colour bytes.
    std::size_t at = 1;
    if (x.colourDescription) {
        x.colourPrimaries = b[1];
        x.transferCharacteristics = b[2];
        x.matrixCoefficients = b[3];
        at = 4;
    }
    x.displayHorizontalSize = b[at] * 64 + (b[at + 1] >> 2);
    x.displayVerticalSize = (b[at + 1] & 0x01) * 8192 + b[at + 2] * 32 + (b[at + 3] >> 3);
    return x;
}

}  // namespace tolvane::syntax
