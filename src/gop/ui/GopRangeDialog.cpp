/*
 * Provides the modal window that edits the start and end percentages of the analysis. Every text
 * change clamps a field to its bounds (start 0..99, end 1..100) and rewrites it from the number it
 * begins with. When a field loses the focus, start is also kept below end by moving the other
 * field. Any way of closing stores both values, rounded half to even, into the shared range. An
 * event filter on the two fields sends arrow keys and the wheel to their spinners and selects the
 * text on focus. closing_ stops the focus-out rule from running once done has begun.
 */
#include "gop/ui/GopRangeDialog.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include "common/Numbers.h"
#include "ui/Translations.h"
#include "ui/Twips.h"
#include "ui/UpDownSpinner.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

// Inclusive limits of a field's value.
struct Bounds {
    double low;
    double high;
};
constexpr Bounds kStartBounds{0, 99};
constexpr Bounds kEndBounds{1, 100};

// Measures are in twips, converted to pixels for the parent widget.
void Place(QWidget* w, int left, int top, int width, int height) {
    const QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, left), TwipsToPixelsY(p, top), TwipsToPixelsX(p, width),
                   TwipsToPixelsY(p, height));
}

// The number at the beginning of the field's text (0 when it has none).
double ValueOf(const QLineEdit* field) { return ReadLeadingNumber(field->text().toStdString()); }

QString DecimalText(double value) { return QString::fromStdString(FormatShortest(value)); }

// Rewrites the text only when it changes, the caret after the new text.
void SetText(QLineEdit* field, const QString& text) {
    // setText fires textChanged, which runs ApplyChangeRule again; skipping equal text ends that
    // loop after one round ("007" becomes "7", and the second pass finds "7" unchanged) and keeps
    // the caret while typing.
    if (field->text() != text) field->setText(text);
}

}  // namespace

GopRangeDialog::GopRangeDialog(GopPercentRange& range, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      range_(range) {
    setObjectName("SerchGopSetStart");
    setWindowTitle(TrQ("解析範囲の設定"));
    setModal(true);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    setFont(font);

    auto label = [this](const char* name, const char* text, int left, int top, int width) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        Place(l, left, top, width, 255);
    };
    auto field = [this](const char* name, int top) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignRight);
        edit->installEventFilter(this);
        Place(edit, 600, top, 495, 270);
        // Each edit is clamped at once, so an out-of-range text never stays in a field.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { ApplyChangeRule(edit); });
        return edit;
    };
    label("Label3", "Start", 120, 180, 495);
    start_ = field("SerchGopStart", 120);
    startUpDown_ = new UpDownSpinner(start_, 1, 0, 99, 0, this);
    startUpDown_->setObjectName("SerchGopStartUpDown");
    Place(startUpDown_, 1080, 120, 240, 270);
    // Wider than designed (135) so that "%" fits in the substituted font.
    label("Label1", "%", 1440, 180, 180);
    label("Label4", "End", 120, 540, 495);
    end_ = field("SerchGopEnd", 480);
    endUpDown_ = new UpDownSpinner(end_, 1, 1, 100, 100, this);
    endUpDown_->setObjectName("SerchGopEndUpDown");
    Place(endUpDown_, 1080, 480, 240, 270);
    label("Label2", "%", 1440, 540, 180);

    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setObjectName("ResetValue");
    reset_->setAutoDefault(false);
    Place(reset_, 120, 960, 615, 255);
    // Each setText passes through the change rule; 0 and 100 already satisfy the order rule.
    connect(reset_, &QPushButton::clicked, this, [this] {
        start_->setText(QStringLiteral("0"));
        end_->setText(QStringLiteral("100"));
    });
    exit_ = new QPushButton(QStringLiteral("OK"), this);
    exit_->setObjectName("ExitSetStart");
    // Enter closes through accept, and accept goes through done, which stores the values.
    exit_->setDefault(true);
    Place(exit_, 840, 960, 735, 255);
    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(TwipsToPixelsX(this, 1680), TwipsToPixelsY(this, 1320));
    CentreOnOwnerWhenShown(this);

    // Filled after the connections, so a stored value out of bounds is clamped when shown: an end
    // of 150 shows "100".
    start_->setText(DecimalText(range_.StartPercent));
    end_->setText(DecimalText(range_.EndPercent));
}

// A text without a leading number reads 0, so an emptied start shows "0" and an emptied end clamps
// to "1".
void GopRangeDialog::ApplyChangeRule(QLineEdit* field) {
    const Bounds bounds = field == start_ ? kStartBounds : kEndBounds;
    const double value = ValueOf(field);
    if (value > bounds.high) {
        SetText(field, DecimalText(bounds.high));
    } else if (value < bounds.low) {
        SetText(field, DecimalText(bounds.low));
    } else {
        SetText(field, DecimalText(value));
    }
}

// A start of 60 left with an end of 40 moves the end to 61; an end of 40 left with a start of 60
// moves the start to 39; equal values count as out of order. The moved field is clamped by its own
// change rule, so a start of 99 gives an end of 100.
void GopRangeDialog::ApplyOrderRule(QLineEdit* field) {
    ApplyChangeRule(field);
    const double start = ValueOf(start_);
    const double end = ValueOf(end_);
    if (start >= end) {
        if (field == start_) {
            end_->setText(DecimalText(start + 1));
        } else {
            start_->setText(DecimalText(end - 1));
        }
    }
    ApplyChangeRule(field);
}

bool GopRangeDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == start_ || field == end_)) {
        UpDownSpinner* arrows = field == start_ ? startUpDown_ : endUpDown_;
        // Up and Down, and the wheel, step the field as its arrows do.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Returning true consumes the key, so the line edit does not move its caret as
                // well.
                key == Qt::Key_Up ? arrows->StepUp() : arrows->StepDown();
                return true;
            }
        } else if (event->type() == QEvent::Wheel) {
            const int turned = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (turned != 0) {
                turned > 0 ? arrows->StepUp() : arrows->StepDown();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Typing replaces the whole text; after a click, once the click has placed the caret.
            QTimer::singleShot(0, field, [field] {
                // The field may have lost the focus before the deferred call runs.
                if (field->hasFocus()) field->selectAll();
            });
        } else if (event->type() == QEvent::FocusOut && !closing_) {
            // Another window or a context menu taking the focus is not leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ApplyOrderRule(field);
        }
    }
    // Every other event goes on to the base filter.
    return QDialog::eventFilter(watched, event);
}

void GopRangeDialog::done(int result) {
    // The fields as they stand: no order rule runs for the field that still has the focus.
    if (!closing_) {
        // Set before the values are read, so focus-out events while the window hides apply no
        // order rule, and a second call to done stores nothing again. Rounding half to even stores
        // 12.5 as 12 and 13.5 as 14.
        closing_ = true;
        range_.StartPercent = RoundHalfEven(ValueOf(start_));
        range_.EndPercent = RoundHalfEven(ValueOf(end_));
    }
    QDialog::done(result);
}

void ShowRangeWindow(GopPercentRange& range, QWidget* owner) {
    // exec runs a nested event loop until done; the window lives on the stack and is destroyed on
    // return.
    GopRangeDialog window(range, owner);
    window.exec();
}

}  // namespace tolvane
