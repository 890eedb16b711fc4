#include "bitrate/ui/BitrateWindow.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include "bitrate/RateIntervals.h"
#include "bitrate/RateTable.h"
#include "bitrate/notices/BitrateNotices.h"
#include "bitrate/ui/PlotLibrary.h"
#include "common/NewFile.h"
#include "notify/Interaction.h"
#include "ui/BusyPointer.h"

namespace tolvane {
namespace {

constexpr double kZoomStep = 0.8;    // + and - show this much of the time axis, or its inverse
constexpr double kScrollStep = 0.1;  // the arrow keys move a tenth of what is shown
constexpr int kClickSlop = 4;        // pixels a press may move and still be a click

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

// Writes `bytes` as the file `path` through a new file put in place at the end.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    NewFile file(path);
    if (!file.Ok()) return false;
    if (!bytes.empty() && !file.Io().WriteAt(file.fd(), bytes, 0)) return false;
    return file.Commit();
}

}  // namespace

BitrateWindow::BitrateWindow(Interaction& interaction, QWidget* parent)
    : QWidget(parent, Qt::Window), interaction_(interaction) {
    setObjectName("BitrateView");
    setWindowTitle(QStringLiteral("ビットレート解析"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 700);

    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName("BitrateSummary");
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName("BitratePlot");
    plot_->setFocusPolicy(Qt::NoFocus);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    layout->addWidget(plot_, 1);

    hover_ = new QLabel(this);
    hover_->setObjectName("BitrateHover");
    layout->addWidget(hover_);

    auto* buttons = new QHBoxLayout;
    savePng_ = new QPushButton(QStringLiteral("PNG保存"), this);
    savePng_->setObjectName("SavePngButton");
    saveCsv_ = new QPushButton(QStringLiteral("CSV保存"), this);
    saveCsv_->setObjectName("SaveCsvButton");
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName("CloseButton");
    buttons->addStretch(1);
    buttons->addWidget(savePng_);
    buttons->addWidget(saveCsv_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(savePng_, &QPushButton::clicked, this, &BitrateWindow::SavePngClick);
    connect(saveCsv_, &QPushButton::clicked, this, &BitrateWindow::SaveCsvClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // Two rows sharing the time axis: the rates and sizes above, the buffer below.
    plot_->plotLayout()->clear();
    rateRect_ = new QCPAxisRect(plot_);
    vbvRect_ = new QCPAxisRect(plot_);
    plot_->plotLayout()->addElement(0, 0, rateRect_);
    plot_->plotLayout()->addElement(1, 0, vbvRect_);
    plot_->plotLayout()->setRowStretchFactor(0, 3);
    plot_->plotLayout()->setRowStretchFactor(1, 2);
    auto* group = new QCPMarginGroup(plot_);
    for (QCPAxisRect* rect : {rateRect_, vbvRect_}) {
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        rect->axis(QCPAxis::atRight)->setVisible(true);
        rect->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("時間 (秒)"));
    }
    rateRect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("ビットレート (kbit/s)"));
    rateRect_->axis(QCPAxis::atRight)->setLabel(QStringLiteral("ピクチャサイズ (バイト)"));
    vbvRect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("VBV占有量 (バイト)"));
    // The buffer's row has one scale; its right axis only keeps the two rows the same width.
    vbvRect_->axis(QCPAxis::atRight)->setTickLabels(false);
    vbvRect_->axis(QCPAxis::atRight)->setTicks(false);
    QCPAxis* rateTime = rateRect_->axis(QCPAxis::atBottom);
    QCPAxis* vbvTime = vbvRect_->axis(QCPAxis::atBottom);
    connect(rateTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), vbvTime,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(vbvTime, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), rateTime,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    plot_->legend = new QCPLegend;
    rateRect_->insetLayout()->addElement(plot_->legend, Qt::AlignTop | Qt::AlignRight);
    plot_->legend->setLayer(QStringLiteral("legend"));
    plot_->legend->setVisible(true);
    plot_->legend->setFont(QFont(font().family(), 8));

    connect(plot_, &QCustomPlot::mouseMove, this, &BitrateWindow::Hover);
    connect(plot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { setProperty("pressAt", event->pos()); });
    connect(plot_, &QCustomPlot::mouseRelease, this, &BitrateWindow::Clicked);
    setFocusPolicy(Qt::StrongFocus);
}

bool BitrateWindow::Analyse(const std::string& path) {
    PictureReadResult read;
    {
        BusyPointer busy;
        read = ReadCodedPictureFile(path);
    }
    switch (read.end) {
        case PictureReadEnd::Completed:
        case PictureReadEnd::Stopped:
            break;
        case PictureReadEnd::Unreadable:
            interaction_.ShowMessage(bitrate_notices::kBadFileName);
            return false;
        case PictureReadEnd::ReadFailed:
            interaction_.ShowMessage(bitrate_notices::kReadFailed);
            return false;
    }
    if (read.stream.pictures.empty()) {
        interaction_.ShowMessage(bitrate_notices::kNoPictures);
        return false;
    }
    VbvResult vbv = ModelVbv(read.stream);
    Show(path, std::move(read.stream), std::move(vbv));
    return true;
}

void BitrateWindow::Show(const std::string& path, CodedPictures stream, VbvResult vbv) {
    path_ = path;
    stream_ = std::move(stream);
    vbv_ = std::move(vbv);
    setWindowTitle(QStringLiteral("ビットレート解析 - ") +
                   QString::fromStdString(std::filesystem::path(path).filename().string()));
    BuildGraphs();
    show();
    raise();
}

void BitrateWindow::BuildGraphs() {
    plot_->clearGraphs();
    plot_->clearItems();
    const RateSummary summary = SummariseRates(stream_, RateInterval::Second);
    const double end = std::max(stream_.Duration(), 1e-3);
    QCPAxis* rateAxis = rateRect_->axis(QCPAxis::atLeft);
    QCPAxis* sizeAxis = rateRect_->axis(QCPAxis::atRight);
    QCPAxis* vbvAxis = vbvRect_->axis(QCPAxis::atLeft);

    // Picture sizes first, so the rate lines are drawn over them.
    const QString typeNames[] = {QStringLiteral("Iピクチャ"), QStringLiteral("Pピクチャ"),
                                 QStringLiteral("Bピクチャ")};
    for (int type = 1; type <= 3; ++type) {
        QVector<double> keys, values;
        for (std::size_t i = 0; i < stream_.pictures.size(); ++i) {
            if (stream_.pictures[i].codingType != type) continue;
            keys.push_back(stream_.DecodeTime(i));
            values.push_back(static_cast<double>(stream_.pictures[i].Bytes()));
        }
        QCPGraph* sizes = Line(rateRect_, sizeAxis, TypeColour(type), typeNames[type - 1]);
        sizes->setLineStyle(QCPGraph::lsImpulse);
        sizes->setPen(QPen(TypeColour(type), 1));
        sizes->setData(keys, values, true);
    }

    QVector<double> keys, values;
    for (const RateSpan& span : RateSpans(stream_, RateInterval::Second)) {
        keys.push_back(span.start);
        values.push_back(span.Rate() / 1000);
    }
    if (!keys.isEmpty()) {
        keys.push_back(end);
        values.push_back(values.back());
    }
    QCPGraph* rate = Line(rateRect_, rateAxis, Qt::black, QStringLiteral("ビットレート (毎秒)"));
    rate->setLineStyle(QCPGraph::lsStepLeft);
    rate->setData(keys, values, true);
    Line(rateRect_, rateAxis, QColor(230, 140, 0), QStringLiteral("平均"), Qt::DashLine)
        ->setData({0, end}, {summary.average / 1000, summary.average / 1000}, true);
    if (summary.statedRate > 0)
        Line(rateRect_, rateAxis, QColor(160, 0, 160), QStringLiteral("ヘッダのビットレート"),
             Qt::DotLine)
            ->setData({0, end},
                      {static_cast<double>(summary.statedRate) / 1000,
                       static_cast<double>(summary.statedRate) / 1000},
                      true);

    // The buffer: up to each picture's "before" and down to its "after", as a saw.
    QVector<double> vKeys, vValues, bKeys, bValues;
    double bufferBytes = 0;
    for (std::size_t i = 0; i < stream_.pictures.size(); ++i) {
        if (std::isnan(vbv_.before[i])) {
            vKeys.push_back(stream_.DecodeTime(i));
            vValues.push_back(qQNaN());
            continue;
        }
        const double t = stream_.DecodeTime(i);
        vKeys.push_back(t);
        vValues.push_back(vbv_.before[i] / 8);
        // A hair later, so that the keys rise strictly and the library can thin the line out
        // to the pixels it covers.
        vKeys.push_back(t + 1e-6);
        vValues.push_back(vbv_.after[i] / 8);
        const auto& part = vbv_.parts[static_cast<std::size_t>(stream_.pictures[i].part)];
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
    QCPGraph* fullness = Line(vbvRect_, vbvAxis, QColor(0, 120, 140), QStringLiteral("VBV占有量"));
    fullness->setData(vKeys, vValues, true);
    fullness->removeFromLegend();
    QCPGraph* buffer = Line(vbvRect_, vbvAxis, QColor(160, 0, 160),
                            QStringLiteral("バッファサイズ"), Qt::DashLine);
    buffer->setLineStyle(QCPGraph::lsStepLeft);
    buffer->setData(bKeys, bValues, true);
    buffer->removeFromLegend();
    QVector<double> xKeys, xValues;
    for (const VbvViolation& v : vbv_.violations) {
        const auto i = static_cast<std::size_t>(v.picture);
        xKeys.push_back(v.time);
        xValues.push_back((v.kind == VbvViolationKind::Underflow ? vbv_.after[i] : vbv_.before[i]) /
                          8);
    }
    QCPGraph* marks = Line(vbvRect_, vbvAxis, Qt::red, QStringLiteral("違反"));
    marks->setLineStyle(QCPGraph::lsNone);
    marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, Qt::red, 9));
    marks->setData(xKeys, xValues);
    marks->removeFromLegend();

    rateAxis->rescale();
    rateAxis->setRangeLower(0);
    rateAxis->setRangeUpper(
        std::max(rateAxis->range().upper, static_cast<double>(summary.statedRate) / 1000) * 1.1);
    sizeAxis->rescale();
    sizeAxis->setRangeLower(0);
    sizeAxis->setRangeUpper(sizeAxis->range().upper * 1.1);
    vbvAxis->rescale();
    vbvAxis->setRangeUpper(std::max(vbvAxis->range().upper, bufferBytes) * 1.05);
    if (vbvAxis->range().lower > 0) vbvAxis->setRangeLower(0);
    ShowAll();

    QString text = QStringLiteral("ピクチャ %1  再生時間 %2秒  平均 %3 bit/s  ヘッダ %4 bit/s")
                       .arg(stream_.pictures.size())
                       .arg(stream_.Duration(), 0, 'f', 3)
                       .arg(std::llround(summary.average))
                       .arg(summary.statedRate);
    if (summary.peakSecond)
        text += QStringLiteral("  最大(1秒) %1 bit/s (%2秒)")
                    .arg(std::llround(summary.peakSecond->Rate()))
                    .arg(summary.peakSecond->start, 0, 'f', 3);
    const auto verdict = bitrate_notices::JudgeVbv(stream_, vbv_);
    text += QStringLiteral("\n") + QString::fromStdString(verdict.row);
    if (!verdict.explanation.empty())
        text += QStringLiteral("  ") + QString::fromStdString(verdict.explanation);
    summary_->setText(text);
}

void BitrateWindow::ShowAll() {
    const double end = std::max(stream_.Duration(), 1e-3);
    rateRect_->axis(QCPAxis::atBottom)->setRange(0, end);
    plot_->replot();
}

void BitrateWindow::ZoomBy(double factor) {
    QCPAxis* time = rateRect_->axis(QCPAxis::atBottom);
    time->scaleRange(factor, time->range().center());
    plot_->replot();
}

void BitrateWindow::ScrollBy(double fraction) {
    QCPAxis* time = rateRect_->axis(QCPAxis::atBottom);
    time->moveRange(time->range().size() * fraction);
    plot_->replot();
}

void BitrateWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomBy(kZoomStep);
            return;
        case Qt::Key_Minus:
            ZoomBy(1 / kZoomStep);
            return;
        case Qt::Key_Left:
            ScrollBy(-kScrollStep);
            return;
        case Qt::Key_Right:
            ScrollBy(kScrollStep);
            return;
        case Qt::Key_Home:
            ShowAll();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

std::int32_t BitrateWindow::PictureAt(double seconds) const {
    const std::size_t n = stream_.pictures.size();
    if (n == 0) return -1;
    std::size_t low = 0, high = n;  // the first picture whose slot is past `seconds`
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (stream_.DecodeTime(mid) <= seconds)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0) return 0;
    if (low == n) return static_cast<std::int32_t>(n - 1);
    const bool earlier = seconds - stream_.DecodeTime(low - 1) <= stream_.DecodeTime(low) - seconds;
    return static_cast<std::int32_t>(earlier ? low - 1 : low);
}

QString BitrateWindow::Describe(std::int32_t i) const {
    const auto k = static_cast<std::size_t>(i);
    const CodedPicture& p = stream_.pictures[k];
    const SequencePart& part = stream_.parts[static_cast<std::size_t>(p.part)];
    return QStringLiteral("ピクチャ %1 (表示フレーム %2)  時間 %3秒  タイプ %4  サイズ %5バイト")
        .arg(i)
        .arg(part.firstPicture + p.displayIndex)
        .arg(stream_.DecodeTime(k), 0, 'f', 3)
        .arg(QChar(CodingTypeLetter(p.codingType)))
        .arg(p.Bytes());
}

void BitrateWindow::Hover(QMouseEvent* event) {
    if (stream_.pictures.empty()) return;
    const double t = rateRect_->axis(QCPAxis::atBottom)->pixelToCoord(event->pos().x());
    hover_->setText(Describe(PictureAt(t)));
}

void BitrateWindow::Clicked(QMouseEvent* event) {
    const QPoint pressed = property("pressAt").toPoint();
    if ((event->pos() - pressed).manhattanLength() > kClickSlop || stream_.pictures.empty() ||
        !openPlaybackAt)
        return;
    const double t = rateRect_->axis(QCPAxis::atBottom)->pixelToCoord(event->pos().x());
    const CodedPicture& p = stream_.pictures[static_cast<std::size_t>(PictureAt(t))];
    openPlaybackAt(path_,
                   stream_.parts[static_cast<std::size_t>(p.part)].firstPicture + p.displayIndex);
}

bool BitrateWindow::SavePng(const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!plot_->toPixmap(plot_->width(), plot_->height()).save(&buffer, "PNG")) return false;
    return WriteNewFile(path, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())});
}

bool BitrateWindow::SaveCsv(const std::string& path) {
    std::string text = RateCsvHeader(RateInterval::Picture) + "\n";
    for (const RateSpan& span : RateSpans(stream_, RateInterval::Picture))
        text += RateCsvLine(path_, stream_, vbv_, span, RateInterval::Picture) + "\n";
    return WriteNewFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void BitrateWindow::SavePngClick() {
    FileDialogRequest request;
    request.title = "PNG保存";
    request.filter = "PNG画像 (*.png)|*.png";
    request.defaultExtension = "png";
    request.fileName = std::filesystem::path(path_).stem().string() + "_bitrate.png";
    request.workedOnFile = path_;
    request.overwritePrompt = true;
    const auto chosen = interaction_.AskSaveFileName(request);
    if (chosen && !SavePng(*chosen)) interaction_.ShowMessage(bitrate_notices::kExportFailed);
}

void BitrateWindow::SaveCsvClick() {
    FileDialogRequest request;
    request.title = "CSV保存";
    request.filter = "CSVファイル (*.csv)|*.csv";
    request.defaultExtension = "csv";
    request.fileName = std::filesystem::path(path_).stem().string() + "_bitrate.csv";
    request.workedOnFile = path_;
    request.overwritePrompt = true;
    const auto chosen = interaction_.AskSaveFileName(request);
    if (chosen && !SaveCsv(*chosen)) interaction_.ShowMessage(bitrate_notices::kExportFailed);
}

}  // namespace tolvane
