#include "app/ui/VersionInfoDialog.h"

#include <QBitmap>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "app/About.h"
#include "common/Version.h"
#include "ui/Translations.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

void Place(QWidget* w, int left, int top, int width, int height) {
    QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, left), TwipsToPixelsY(p, top), TwipsToPixelsX(p, width),
                   TwipsToPixelsY(p, height));
}

// A right-aligned label whose text is wider than the label (the maker's address is the maker's
// own) grows to the left, keeping its right edge, as far as `leftMargin`.
void GrowToTheLeft(QLabel* label, int leftMargin) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    QRect r = label->geometry();
    if (r.width() < needed) r.setLeft(std::max(leftMargin, r.right() + 1 - needed));
    label->setGeometry(r);
}

// A 32 x 32 two-colour pointing hand; its hot spot is the fingertip at (5, 0).
QCursor PointingHand() {
    QBitmap shape(32, 32);
    QBitmap mask(32, 32);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    const QRect finger(3, 0, 5, 13);
    const QRect knuckles[] = {{7, 8, 4, 8}, {10, 9, 4, 8}, {13, 10, 4, 8}};
    const QRect thumb(0, 13, 4, 6);
    const QRect palm(3, 14, 14, 10);
    auto draw = [&](QBitmap& target, bool outline) {
        QPainter p(&target);
        p.setPen(outline ? QPen(Qt::color1) : Qt::NoPen);
        p.setBrush(outline ? Qt::NoBrush : QBrush(Qt::color1));
        p.drawRoundedRect(finger, 2, 2);
        for (const QRect& k : knuckles) p.drawRoundedRect(k, 2, 2);
        p.drawRoundedRect(thumb, 2, 2);
        p.drawRect(palm);
    };
    draw(mask, false);  // the hand's area is drawn (white inside)
    draw(mask, true);
    draw(shape, true);  // its outline in black
    return QCursor(shape, mask, 5, 0);
}

}  // namespace

VersionInfoDialog::VersionInfoDialog(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("VersionInfoDialog");
    setWindowTitle(TrQ(" バージョン情報"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // 4215 x 2175 twips inside the frame: the controls below reach to 4095 x 2055 twips, so an
    // outer size of that much would leave no room for the frame and cut the OK button off.
    setFixedSize(TwipsToPixelsX(this, 4215), TwipsToPixelsY(this, 2175));
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* title = new QLabel(QStringLiteral("Tolvane"), this);
    title->setObjectName("Label1");
    QFont titleFont(QStringLiteral("ＭＳ Ｐゴシック"));
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    Place(title, 240, 240, 1935, 375);

    auto* version = new QLabel(QString::fromStdString(VersionLabelText(ProgramVersion())), this);
    version->setObjectName("VersionNumber");
    Place(version, 2280, 345, 1815, 255);

    for (auto [name, top] : {std::pair{"Line1", 720}, std::pair{"Line2", 1560}}) {
        auto* line = new QFrame(this);
        line->setObjectName(name);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        Place(line, 120, top - 15, 3960, 30);
    }

    QFont linkFont(QStringLiteral("ＭＳ Ｐゴシック"));
    linkFont.setPointSize(9);
    linkFont.setUnderline(true);
    const QCursor hand = PointingHand();
    homePageLink_ = new QLabel(QStringLiteral("Halvorn."), this);
    homePageLink_->setObjectName("Label2");
    homePageLink_->setToolTip(QString::fromUtf8(MakerHomePage()));
    Place(homePageLink_, 1680, 840, 2415, 255);
    mailLink_ =
        new QLabel(QStringLiteral("Mail to ") + QString::fromUtf8(MakerMailAddress()), this);
    mailLink_->setObjectName("Label3");
    Place(mailLink_, 1920, 1200, 1815, 255);
    for (QLabel* link : {homePageLink_, mailLink_}) {
        link->setFont(linkFont);
        link->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        link->setCursor(hand);
        link->setMouseTracking(true);
        link->installEventFilter(this);
        SetLinkColour(link, false);
        GrowToTheLeft(link, TwipsToPixelsX(this, 120));
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("OKButton");
    ok->setDefault(true);
    Place(ok, 2880, 1680, 1215, 375);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setMouseTracking(true);
    installEventFilter(this);
    CentreOnOwnerWhenShown(this);
}

void VersionInfoDialog::SetLinkColour(QLabel* label, bool hot) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, hot ? QColor(255, 0, 0) : QColor(0, 0, 255));
    label->setPalette(p);
}

void VersionInfoDialog::PointerOver(QWidget* widget) {
    if (widget == homePageLink_ || widget == mailLink_) {
        SetLinkColour(homePageLink_, widget == homePageLink_);
        SetLinkColour(mailLink_, widget == mailLink_);
    } else if (widget == this || (widget->inherits("QFrame") && !widget->inherits("QLabel"))) {
        // The window's own surface, the two lines included.
        SetLinkColour(homePageLink_, false);
        SetLinkColour(mailLink_, false);
    }
    // Other controls leave the colours as they were.
}

bool VersionInfoDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == this) {
            // A move that a child did not take reaches the window too; judge by what is under it.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            QWidget* child = childAt(at);
            PointerOver(child ? child : this);
        } else if (widget) {
            PointerOver(widget);
        }
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == homePageLink_)
            openUrl(QUrl(QString::fromUtf8(MakerHomePage())));
        else if (watched == mailLink_)
            openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(MakerMailAddress())));
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolvane
