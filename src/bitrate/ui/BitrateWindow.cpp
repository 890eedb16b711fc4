/*
 * A top-level window that reads a file's coded pictures, models its video buffer and shows the
 * result. It shows the chart and a summary line with the verdict, names the picture under the
 * pointer, zooms and scrolls by keys, and exports PNG and CSV. Analyse reads and checks the file,
 * then Show stores the path, stream and model and BuildGraphs draws them. Hover, clicks, keys and
 * saves all work on those stored members, and hover and click do nothing while no picture is
 * stored. Only the upper row's time axis is set directly; the layout's connections move the lower
 * row with it.
 */
#include "bitrate/ui/BitrateWindow.h"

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
#include "bitrate/ui/BitrateChart.h"
#include "bitrate/ui/PlotLibrary.h"
#include "common/NewFile.h"
#include "notify/Interaction.h"
#include "ui/BusyPointer.h"
#include "ui/Translations.h"

namespace tolvane {
namespace {

constexpr double kZoomStep = 0.8;    // + and - show this much of the time axis, or its inverse
constexpr double kScrollStep = 0.1;  // the arrow keys move a tenth of what is shown
constexpr int kClickSlop = 4;        // pixels a press may move and still be a click

// Writes `bytes` as the file `path` through a new file put in place at the end.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Any failing step returns false. Commit comes last, so nothing is put in place unless the
    // write succeeded, and an empty array skips the write.
    NewFile file(path);
    if (!file.Ok()) return false;
    if (!bytes.empty() && !file.Io().WriteAt(file.fd(), bytes, 0)) return false;
    return file.Commit();
}

}  // namespace

// Qt::Window makes it a top-level window even with a parent.
BitrateWindow::BitrateWindow(Interaction& interaction, QWidget* parent)
    : QWidget(parent, Qt::Window), interaction_(interaction) {
    setObjectName("BitrateView");
    setWindowTitle(TrQ("ビットレート解析"));
    // Closing only hides the window, so the object and its analysis stay for the next Show.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 700);

    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName("BitrateSummary");
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName("BitratePlot");
    // The plot takes no focus, so key presses reach this widget's keyPressEvent (StrongFocus is
    // set below).
    plot_->setFocusPolicy(Qt::NoFocus);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    layout->addWidget(plot_, 1);

    hover_ = new QLabel(this);
    hover_->setObjectName("BitrateHover");
    layout->addWidget(hover_);

    auto* buttons = new QHBoxLayout;
    savePng_ = new QPushButton(TrQ("PNG保存"), this);
    savePng_->setObjectName("SavePngButton");
    saveCsv_ = new QPushButton(TrQ("CSV保存"), this);
    saveCsv_->setObjectName("SaveCsvButton");
    auto* close = new QPushButton(TrQ("閉じる"), this);
    close->setObjectName("CloseButton");
    buttons->addStretch(1);
    buttons->addWidget(savePng_);
    buttons->addWidget(saveCsv_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(savePng_, &QPushButton::clicked, this, &BitrateWindow::SavePngClick);
    connect(saveCsv_, &QPushButton::clicked, this, &BitrateWindow::SaveCsvClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    const BitrateChart chart = LayOutBitrateChart(plot_);
    rateRect_ = chart.rateRect;
    vbvRect_ = chart.vbvRect;

    connect(plot_, &QCustomPlot::mouseMove, this, &BitrateWindow::Hover);
    // The press position is kept as a property so that Clicked can tell a click from a drag on
    // release.
    connect(plot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { setProperty("pressAt", event->pos()); });
    connect(plot_, &QCustomPlot::mouseRelease, this, &BitrateWindow::Clicked);
    setFocusPolicy(Qt::StrongFocus);
}

// Reads the file itself; the overload below lets the caller supply the reading.
bool BitrateWindow::Analyse(const std::string& path) {
    return Analyse(path, [&path] { return ReadCodedPictureFile(path); });
}

bool BitrateWindow::Analyse(const std::string& path,
                            const std::function<PictureReadResult()>& readPictures) {
    PictureReadResult read;
    {
        BusyPointer busy;
        read = readPictures();
    }
    // A read that stopped early still shows the pictures it got; the two failure cases each give
    // their own message and return false.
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
    // A readable file without pictures is refused here, so Show and everything after it always
    // have at least one picture.
    if (read.stream.pictures.empty()) {
        interaction_.ShowMessage(bitrate_notices::kNoPictures);
        return false;
    }
    VbvResult vbv = ModelVbv(read.stream);
    Show(path, std::move(read.stream), std::move(vbv));
    return true;
}

// The stream and model are taken by value and moved into the members; the title shows only the
// file name.
void BitrateWindow::Show(const std::string& path, CodedPictures stream, VbvResult vbv) {
    path_ = path;
    stream_ = std::move(stream);
    vbv_ = std::move(vbv);
    setWindowTitle(TrQ("ビットレート解析 - ") +
                   QString::fromStdString(std::filesystem::path(path).filename().string()));
    BuildGraphs();
    show();
    raise();
}

// Draws into this window's plot, then writes the summary: counts, duration, average and stated
// rate, the peak second when there is one, and the verdict on a second line.
void BitrateWindow::BuildGraphs() {
    DrawBitrateChart({plot_, rateRect_, vbvRect_}, stream_, vbv_);
    const RateSummary summary = SummariseRates(stream_, RateInterval::Second);

    QString text = TrQ("ピクチャ %1  再生時間 %2秒  平均 %3 bit/s  ヘッダ %4 bit/s")
                       .arg(stream_.pictures.size())
                       .arg(stream_.Duration(), 0, 'f', 3)
                       .arg(std::llround(summary.average))
                       .arg(summary.statedRate);
    if (summary.peakSecond)
        text += TrQ("  最大(1秒) %1 bit/s (%2秒)")
                    .arg(std::llround(summary.peakSecond->Rate()))
                    .arg(summary.peakSecond->start, 0, 'f', 3);
    const auto verdict = bitrate_notices::JudgeVbv(stream_, vbv_);
    text += QStringLiteral("\n") + QString::fromStdString(verdict.row);
    if (!verdict.explanation.empty())
        text += QStringLiteral("  ") + QString::fromStdString(verdict.explanation);
    summary_->setText(text);
}

// The same full time range DrawBitrateChart sets, restored with Home.
void BitrateWindow::ShowAll() {
    const double end = std::max(stream_.Duration(), 1e-3);
    rateRect_->axis(QCPAxis::atBottom)->setRange(0, end);
    plot_->replot();
}

// The factor scales the shown span about its centre: 0.8 shows 80% of it (zoom in) and 1/0.8 shows
// 125% (zoom out).
void BitrateWindow::ZoomBy(double factor) {
    QCPAxis* time = rateRect_->axis(QCPAxis::atBottom);
    time->scaleRange(factor, time->range().center());
    plot_->replot();
}

// The fraction is of the span shown: with 20 s on screen, a step of 0.1 moves 2 s.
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

// Binary search for the first picture decoded after `seconds`, then the nearer of it and the one
// before, with ties going to the earlier one. Times before the first picture give 0 and times
// after the last give the last. With decode times 0, 0.04 and 0.08 and seconds = 0.05, low ends at
// 2; 0.01 ≤ 0.03, so picture 1 is chosen.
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

// The display frame is the part's first picture number plus the picture's display index within its
// part, the same number Clicked passes on.
QString BitrateWindow::Describe(std::int32_t i) const {
    const auto k = static_cast<std::size_t>(i);
    const CodedPicture& p = stream_.pictures[k];
    const SequencePart& part = stream_.parts[static_cast<std::size_t>(p.part)];
    return TrQ("ピクチャ %1 (表示フレーム %2)  時間 %3秒  タイプ %4  サイズ %5バイト")
        .arg(i)
        .arg(part.firstPicture + p.displayIndex)
        .arg(stream_.DecodeTime(k), 0, 'f', 3)
        .arg(QChar(CodingTypeLetter(p.codingType)))
        .arg(p.Bytes());
}

// The pointer's x becomes a time on the shared axis, and the nearest picture is named.
void BitrateWindow::Hover(QMouseEvent* event) {
    if (stream_.pictures.empty()) return;
    const double t = rateRect_->axis(QCPAxis::atBottom)->pixelToCoord(event->pos().x());
    hover_->setText(Describe(PictureAt(t)));
}

void BitrateWindow::Clicked(QMouseEvent* event) {
    const QPoint pressed = property("pressAt").toPoint();
    // A release more than 4 pixels (Manhattan distance) from the press was a drag of the range,
    // not a click. Without an openPlaybackAt callback a click does nothing.
    if ((event->pos() - pressed).manhattanLength() > kClickSlop || stream_.pictures.empty() ||
        !openPlaybackAt)
        return;
    const double t = rateRect_->axis(QCPAxis::atBottom)->pixelToCoord(event->pos().x());
    const CodedPicture& p = stream_.pictures[static_cast<std::size_t>(PictureAt(t))];
    openPlaybackAt(path_,
                   stream_.parts[static_cast<std::size_t>(p.part)].firstPicture + p.displayIndex);
}

// The image is written at the plot's shown size; an encoding failure returns false before any file
// is made.
bool BitrateWindow::SavePng(const std::string& path) {
    const QByteArray bytes = BitrateChartPng(plot_, plot_->size());
    if (bytes.isEmpty()) return false;
    return WriteNewFile(path, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())});
}

// Every line names the analysed file (path_), not the CSV being written, and lines end in "\n".
bool BitrateWindow::SaveCsv(const std::string& path) {
    std::string text = RateCsvHeader(RateInterval::Picture) + "\n";
    for (const RateSpan& span : RateSpans(stream_, RateInterval::Picture))
        text += RateCsvLine(path_, stream_, vbv_, span, RateInterval::Picture) + "\n";
    return WriteNewFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::optional<std::string> BitrateWindow::AskExportName(const char* title, const char* filter,
                                                        const char* extension) {
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = extension;
    // The suggested name is the analysed file's stem with "_bitrate" and the extension: movie.mpg
    // gives movie_bitrate.png.
    request.fileName =
        std::filesystem::path(path_).stem().string() + "_bitrate." + std::string(extension);
    request.workedOnFile = path_;
    request.overwritePrompt = true;
    return interaction_.AskSaveFileName(request);
}

// A cancelled dialog does nothing; only a failed write shows the message.
void BitrateWindow::SavePngClick() {
    const auto chosen = AskExportName("PNG保存", "PNG画像 (*.png)|*.png", "png");
    if (chosen && !SavePng(*chosen)) interaction_.ShowMessage(bitrate_notices::kExportFailed);
}

void BitrateWindow::SaveCsvClick() {
    const auto chosen = AskExportName("CSV保存", "CSVファイル (*.csv)|*.csv", "csv");
    if (chosen && !SaveCsv(*chosen)) interaction_.ShowMessage(bitrate_notices::kExportFailed);
}

}  // namespace tolvane
