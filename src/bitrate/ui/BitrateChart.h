// The bit-rate graph itself, apart from its window: the two rows of a plot (the rate per second
// with the average and the stated rate, the picture sizes by type above; the video buffer's
// fullness with the buffer size and the violations below) and its PNG image. The window shows
// it; the command line draws it offscreen, with no window shown.
#pragma once

#include <QByteArray>
#include <QSize>

#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"

class QCustomPlot;
class QCPAxisRect;

namespace tolvane {

// The size of the image the command line writes (the window writes the plot at its shown size).
inline constexpr QSize kBitratePngSize{1000, 600};

struct BitrateChart {
    QCustomPlot* plot = nullptr;
    QCPAxisRect* rateRect = nullptr;  // above: rates (left axis) and picture sizes (right axis)
    QCPAxisRect* vbvRect = nullptr;   // below: the buffer's fullness
};

// Lays `plot` out in the two rows sharing one time axis, with the legend in the upper row.
BitrateChart LayOutBitrateChart(QCustomPlot* plot);
// Draws `stream` and its model `vbv` (replacing what was drawn) and shows the whole time axis.
void DrawBitrateChart(const BitrateChart& chart, const CodedPictures& stream, const VbvResult& vbv);
// The plot as a PNG image of `size` pixels; empty when it could not be encoded.
QByteArray BitrateChartPng(QCustomPlot* plot, QSize size);
// A plot of its own, never shown, drawn and encoded as above. Needs a QApplication.
QByteArray RenderBitratePng(const CodedPictures& stream, const VbvResult& vbv,
                            QSize size = kBitratePngSize);

}  // namespace tolvane
