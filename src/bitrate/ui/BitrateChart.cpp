/*
 * Builds and draws the two-row bit-rate plot used by both the window and the command line.
 * LayOutBitrateChart must run first: it makes the rate row and the buffer row, whose time axes
 * follow each other, and puts the legend in the rate row. DrawBitrateChart then clears the graphs
 * and adds the picture-size bars, the per-second rate steps with their average and stated-rate
 * lines, and the buffer saw with its size and violation marks. It then rescales every axis and
 * replots. The PNG functions render a plot to bytes, and RenderBitratePng does all of this on a
 * plot that is never shown.
 */
#include "bitrate/ui/BitrateChart.h"

#include <QApplication>
#include <QBuffer>
#include <algorithm>
#include <cmath>

#include "bitrate/RateIntervals.h"
#include "bitrate/ui/PlotLibrary.h"
#include "ui/Translations.h"

namespace tolvane {
namespace {

// Types 1 to 3 get their own colours; any other value is drawn grey.
QColor TypeColour(int codingType) {
    switch (codingType) {
        case 1:
            return QColor(220, 40, 40);  // I
        case 2:
            return QColor(40, 90, 220);  // P
        case 3:
            return QColor(40, 160, 60);  // B
        default:
            return QColor(120, 120, 120);
    }
}

// Every graph takes its time from the row's bottom axis; the caller picks the value axis. Adaptive
// sampling thins dense data to the pixels it covers, and antialiasing stays off for speed.
QCPGraph* Line(QCPAxisRect* rect, QCPAxis* valueAxis, const QColor& colour, const QString& name,
               Qt::PenStyle style = Qt::SolidLine) {
    QCPGraph* graph = new QCPGraph(rect->axis(QCPAxis::atBottom), valueAxis);
    // Lines one pixel wide take the painter's fast path; wider ones cost ten times as much.
    graph->setPen(QPen(colour, 1, style));
    graph->setName(name);
    graph->setAdaptiveSampling(true);
    graph->setAntialiased(false);
    return graph;
}

}  // namespace

// Whatever layout the plot held is cleared, so the plot is laid out afresh.
BitrateChart LayOutBitrateChart(QCustomPlot* plot) {
    BitrateChart chart;
    chart.plot = plot;
    // Two rows sharing the time axis: the rates and sizes above, the buffer below.
    plot->plotLayout()->clear();
    chart.rateRect = new QCPAxisRect(plot);
    chart.vbvRect = new QCPAxisRect(plot);
    plot->plotLayout()->addElement(0, 0, chart.rateRect);
    plot->plotLayout()->addElement(1, 0, chart.vbvRect);
    // The rate row gets three fifths of the height and the buffer row two fifths.
    plot->plotLayout()->setRowStretchFactor(0, 3);
    plot->plotLayout()->setRowStretchFactor(1, 2);
    auto* group = new QCPMarginGroup(plot);
    // The shared margin group keeps both rows' plotting areas the same width, so equal times line
    // up vertically. Dragging and wheel zoom move time only.
    for (QCPAxisRect* rect : {chart.rateRect, chart.vbvRect}) {
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        rect->axis(QCPAxis::atRight)->setVisible(true);
        rect->axis(QCPAxis::atBottom)->setLabel(TrQ("時間 (秒)"));
    }
    chart.rateRect->axis(QCPAxis::atLeft)->setLabel(TrQ("ビットレート (kbit/s)"));
    chart.rateRect->axis(QCPAxis::atRight)->setLabel(TrQ("ピクチャサイズ (バイト)"));
    chart.vbvRect->axis(QCPAxis::atLeft)->setLabel(TrQ("VBV占有量 (バイト)"));
    // The buffer's row has one scale; its right axis only keeps the two rows the same width.
    chart.vbvRect->axis(QCPAxis::atRight)->setTickLabels(false);
    chart.vbvRect->axis(QCPAxis::atRight)->setTicks(false);
    QCPAxis* rateTime = chart.rateRect->axis(QCPAxis::atBottom);
    QCPAxis* vbvTime = chart.vbvRect->axis(QCPAxis::atBottom);
    // Each row's time range follows the other, so dragging or zooming either row, or setting the
    // upper one's range, moves both.
    QObject::connect(rateTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), vbvTime,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    QObject::connect(vbvTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), rateTime,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    // A new legend is set inside the rate row's top-right corner rather than in the layout grid.
    plot->legend = new QCPLegend;
    chart.rateRect->insetLayout()->addElement(plot->legend, Qt::AlignTop | Qt::AlignRight);
    plot->legend->setLayer(QStringLiteral("legend"));
    plot->legend->setVisible(true);
    plot->legend->setFont(QFont(QApplication::font().family(), 8));

    return chart;
}

namespace {

// Each picture's coded size as a bar of its type's colour (drawn first, under the rate lines).
void DrawPictureSizes(const BitrateChart& chart, const CodedPictures& stream, QCPAxis* sizeAxis) {
    // Indexed by type − 1, for types 1 to 3.
    const QString typeNames[] = {TrQ("Iピクチャ"), TrQ("Pピクチャ"), TrQ("Bピクチャ")};
    for (int type = 1; type <= 3; ++type) {
        QVector<double> keys, values;
        for (std::size_t i = 0; i < stream.pictures.size(); ++i) {
            // Each type gets its own graph, so the bars take the type's colour and the legend has
            // one entry per type.
            if (stream.pictures[i].codingType != type) continue;
            keys.push_back(stream.DecodeTime(i));
            values.push_back(static_cast<double>(stream.pictures[i].Bytes()));
        }
        // lsImpulse draws each size as a vertical line from zero, which gives the bars.
        QCPGraph* sizes = Line(chart.rateRect, sizeAxis, TypeColour(type), typeNames[type - 1]);
        sizes->setLineStyle(QCPGraph::lsImpulse);
        sizes->setPen(QPen(TypeColour(type), 1));
        // The last argument tells the library the keys are already sorted, so it skips sorting
        // them.
        sizes->setData(keys, values, true);
    }
}

// The rate of each second as steps, its average and the rate the sequence header states.
void DrawRates(const BitrateChart& chart, const CodedPictures& stream, const RateSummary& summary,
               double end, QCPAxis* rateAxis) {
    QVector<double> keys, values;
    // One span per second; each value is divided by 1000 for the kbit/s axis.
    for (const RateSpan& span : RateSpans(stream, RateInterval::Second)) {
        keys.push_back(span.start);
        values.push_back(span.Rate() / 1000);
    }
    // The last value is repeated at the end so the final second's step has width. With spans at 0,
    // 1 and 2 and an end of 2.5, the third step runs from 2 to 2.5.
    if (!keys.isEmpty()) {
        keys.push_back(end);
        values.push_back(values.back());
    }
    QCPGraph* rate = Line(chart.rateRect, rateAxis, Qt::black, TrQ("ビットレート (毎秒)"));
    rate->setLineStyle(QCPGraph::lsStepLeft);
    rate->setData(keys, values, true);
    // The average is drawn as a flat dashed line over the whole time axis.
    Line(chart.rateRect, rateAxis, QColor(230, 140, 0), TrQ("平均"), Qt::DashLine)
        ->setData({0, end}, {summary.average / 1000, summary.average / 1000}, true);
    // A stated rate of 0 draws no line.
    if (summary.statedRate > 0)
        Line(chart.rateRect, rateAxis, QColor(160, 0, 160), TrQ("ヘッダのビットレート"),
             Qt::DotLine)
            ->setData({0, end},
                      {static_cast<double>(summary.statedRate) / 1000,
                       static_cast<double>(summary.statedRate) / 1000},
                      true);
}

// The buffer: up to each picture's "before" and down to its "after", as a saw, under the buffer
// size of its part, with the violations marked. Returns the last buffer size in bytes.
double DrawBuffer(const BitrateChart& chart, const CodedPictures& stream, const VbvResult& vbv,
                  double end, QCPAxis* vbvAxis) {
    QVector<double> vKeys, vValues, bKeys, bValues;
    double bufferBytes = 0;
    for (std::size_t i = 0; i < stream.pictures.size(); ++i) {
        // A NaN value breaks the line, so unmodelled pictures leave a gap.
        if (std::isnan(vbv.before[i])) {
            vKeys.push_back(stream.DecodeTime(i));
            vValues.push_back(qQNaN());
            continue;
        }
        const double t = stream.DecodeTime(i);
        vKeys.push_back(t);
        // Fullness in bits is divided by 8 for the byte axis.
        vValues.push_back(vbv.before[i] / 8);
        // A hair later, so that the keys rise strictly and the library can thin the line out
        // to the pixels it covers.
        vKeys.push_back(t + 1e-6);
        vValues.push_back(vbv.after[i] / 8);
        // Each picture's part index picks the buffer size it is measured against.
        const auto& part = vbv.parts[static_cast<std::size_t>(stream.pictures[i].part)];
        // A point is added only at the first modelled picture and where a part's size changes. Two
        // parts of equal size give one point, which the step style carries to the end.
        if (part.bufferBits / 8 != bufferBytes || bKeys.isEmpty()) {
            bufferBytes = part.bufferBits / 8;
            bKeys.push_back(t);
            bValues.push_back(bufferBytes);
        }
    }
    if (!bKeys.isEmpty()) {
        bKeys.push_back(end);
        bValues.push_back(bufferBytes);
    }
    QCPGraph* fullness = Line(chart.vbvRect, vbvAxis, QColor(0, 120, 140), TrQ("VBV占有量"));
    fullness->setData(vKeys, vValues, true);
    // The buffer graphs stay out of the legend, which sits in the upper row.
    fullness->removeFromLegend();
    QCPGraph* buffer =
        Line(chart.vbvRect, vbvAxis, QColor(160, 0, 160), TrQ("バッファサイズ"), Qt::DashLine);
    buffer->setLineStyle(QCPGraph::lsStepLeft);
    buffer->setData(bKeys, bValues, true);
    buffer->removeFromLegend();
    QVector<double> xKeys, xValues;
    for (const VbvViolation& v : vbv.violations) {
        const auto i = static_cast<std::size_t>(v.picture);
        xKeys.push_back(v.time);
        // An underflow is marked at the fullness after the picture left, an overflow at the
        // fullness before it.
        xValues.push_back((v.kind == VbvViolationKind::Underflow ? vbv.after[i] : vbv.before[i]) /
                          8);
    }
    QCPGraph* marks = Line(chart.vbvRect, vbvAxis, Qt::red, TrQ("違反"));
    marks->setLineStyle(QCPGraph::lsNone);
    marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, Qt::red, 9));
    marks->setData(xKeys, xValues);
    marks->removeFromLegend();
    return bufferBytes;
}

}  // namespace

void DrawBitrateChart(const BitrateChart& chart, const CodedPictures& stream,
                      const VbvResult& vbv) {
    // Graphs and items from an earlier stream are removed, so drawing again replaces them.
    chart.plot->clearGraphs();
    chart.plot->clearItems();
    const RateSummary summary = SummariseRates(stream, RateInterval::Second);
    // A floor of 1 ms keeps the time range non-empty for a stream of no duration.
    const double end = std::max(stream.Duration(), 1e-3);
    QCPAxis* rateAxis = chart.rateRect->axis(QCPAxis::atLeft);
    QCPAxis* sizeAxis = chart.rateRect->axis(QCPAxis::atRight);
    QCPAxis* vbvAxis = chart.vbvRect->axis(QCPAxis::atLeft);

    // Order matters: the size bars are added first so the rate lines are drawn over them.
    DrawPictureSizes(chart, stream, sizeAxis);
    DrawRates(chart, stream, summary, end, rateAxis);
    const double bufferBytes = DrawBuffer(chart, stream, vbv, end, vbvAxis);

    // The rate axis starts at 0 and tops out 10% above the higher of the data and the stated rate.
    // A peak of 1800 kbit/s with a stated 1856 gives an upper limit of 2041.6.
    rateAxis->rescale();
    rateAxis->setRangeLower(0);
    rateAxis->setRangeUpper(
        std::max(rateAxis->range().upper, static_cast<double>(summary.statedRate) / 1000) * 1.1);
    sizeAxis->rescale();
    sizeAxis->setRangeLower(0);
    sizeAxis->setRangeUpper(sizeAxis->range().upper * 1.1);
    // The buffer axis reaches 5% above the larger of the fullness and the last buffer size. Its
    // lower limit is pulled to 0 only when it is positive, so negative fullness from underflows
    // stays visible.
    vbvAxis->rescale();
    vbvAxis->setRangeUpper(std::max(vbvAxis->range().upper, bufferBytes) * 1.05);
    if (vbvAxis->range().lower > 0) vbvAxis->setRangeLower(0);
    // Setting the upper row's time range also sets the lower row's through the connections made at
    // layout.
    chart.rateRect->axis(QCPAxis::atBottom)->setRange(0, end);
    chart.plot->replot();
}

// The plot is rendered at the given size into a pixmap, and the PNG is encoded into memory through
// a QBuffer. An encoding failure returns an empty array.
QByteArray BitrateChartPng(QCustomPlot* plot, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!plot->toPixmap(size.width(), size.height()).save(&buffer, "PNG")) return {};
    return bytes;
}

// The plot is resized before layout and drawing, so the image is drawn at the requested size.
QByteArray RenderBitratePng(const CodedPictures& stream, const VbvResult& vbv, QSize size) {
    QCustomPlot plot;
    plot.resize(size);
    const BitrateChart chart = LayOutBitrateChart(&plot);
    DrawBitrateChart(chart, stream, vbv);
    return BitrateChartPng(&plot, size);
}

}  // namespace tolvane
