/*
 * Builds the progress tool window with child positions in twips, converted to pixels by the
 * screen's logical DPI so the layout scales with it. The stop button and closing the window both
 * write -1 into the caller's stop flag, held by reference. The window never reads the flag back;
 * the running operation does. ShowFraction rewrites the single label on each call.
 */
#include "ui/ProgressWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "common/Numbers.h"
#include "ui/Translations.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

// The conversion uses the parent's DPI, because w is placed in its parent's coordinates.
void Place(QWidget* w, int left, int top, int width, int height) {
    const QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, left), TwipsToPixelsY(p, top), TwipsToPixelsX(p, width),
                   TwipsToPixelsY(p, height));
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* owner, std::int16_t& stopFlag, const QString& caption,
                               const QString& label)
    : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      stopFlag_(stopFlag),
      label_(label) {
    setObjectName("Progress");
    setWindowTitle(caption);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    setFont(font);

    // The progress text stands alone in its area, drawn at the top left corner; no bar.
    percent_ = new QLabel(this);
    percent_->setObjectName("ProgressPercent");
    percent_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(percent_, 480, 240, 1455, 255);

    stop_ = new QPushButton(TrQ("中　　止"), this);
    stop_->setObjectName("StopDat2Mpg");
    Place(stop_, 960, 600, 975, 375);
    connect(stop_, &QPushButton::clicked, this, [this] { stopFlag_ = -1; });

    // 2055 × 1095 twips comes to about 137 × 73 pixels at 96 DPI.
    setFixedSize(TwipsToPixelsX(this, 2055), TwipsToPixelsY(this, 1095));
    CentreOnOwnerWhenShown(this);
}

void ProgressWindow::ShowOverOwner() { show(); }

void ProgressWindow::ShowFraction(double fraction) {
    percent_->clear();
    percent_->setText(label_ + QString::fromStdString(Format0_00(fraction * 100)) +
                      QLatin1Char('%'));
}

QString ProgressWindow::Text() const { return percent_->text(); }

void ProgressWindow::closeEvent(QCloseEvent* event) {
    stopFlag_ = -1;
    event->accept();
}

}  // namespace tolvane
