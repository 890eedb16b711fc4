// Twips (1/1440 inch) to pixels of a widget's screen, for each axis.
#pragma once

#include <QWidget>

#include "common/Numbers.h"

namespace tolvane {

inline int TwipsToPixelsX(const QWidget* w, double twips) {
    return TwipsToPixels(twips, w->logicalDpiX());
}
inline int TwipsToPixelsY(const QWidget* w, double twips) {
    return TwipsToPixels(twips, w->logicalDpiY());
}
inline double PixelsToTwipsX(const QWidget* w, int pixels) {
    return PixelsToTwips(pixels, w->logicalDpiX());
}
inline double PixelsToTwipsY(const QWidget* w, int pixels) {
    return PixelsToTwips(pixels, w->logicalDpiY());
}

}  // namespace tolvane
