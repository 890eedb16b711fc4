/*
 * Walks a window's widget tree and reports, as readable lines, children whose geometry leaves
 * their parent, texts whose font metrics exceed the room their control's style gives them, and a
 * frame outside the screen's available area. Each public entry point starts a fresh fault list.
 * CollectOutside and CollectTexts recurse through visible, non-window children, and CollectTexts
 * hands each widget to one checker chosen by its class. Every text checker goes through Check to
 * format its fault, and Name and Describe turn widgets and rectangles into message text.
 */
#include "ui/WindowChecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "ui/WindowPlacement.h"

namespace tolvane::test {
namespace {

// Prefers the objectName; without one it falls back to the class name plus the visible caption,
// e.g. a nameless QPushButton reading OK becomes QPushButton "OK".
std::string Name(const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    std::string name = w->metaObject()->className();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        name += " \"" + label->text().toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        name += " \"" + button->text().toStdString() + "\"";
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        name += " \"" + box->title().toStdString() + "\"";
    return name;
}

// Formats as x,y WxH, e.g. QRect(10, 40, 100, 100) gives "10,40 100x100".
std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// The widest line of a caption as drawn: "&" marks the access key and is not shown.
int TextWidth(const QFontMetrics& fm, QString text, bool mnemonic) {
    // Doubled ampersands are parked as \x01 so removing single ones leaves them, then restored as
    // one literal &: "Save && &Quit" is measured as "Save & Quit".
    if (mnemonic)
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
    int widest = 0;
    // Multi-line captions are measured per line, so the result is the longest line, not the whole
    // text.
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Counts newline-separated lines: "a\nb" gives 2, and an empty string gives 1.
int Lines(const QString& text) { return static_cast<int>(text.count('\n')) + 1; }

// Records one fault when the text overflows either dimension; callers that compare only widths
// leave the height pair at 0 against 1 << 20, which never fails. Empty texts are never reported,
// whatever the numbers.
void Check(std::vector<std::string>& faults, const QWidget* w, const QString& text, int needed,
           int room, int neededHeight = 0, int roomHeight = 1 << 20) {
    if (text.isEmpty() || (needed <= room && neededHeight <= roomHeight)) return;
    faults.push_back(Name(w) + ": \"" + text.toStdString() + "\" needs " + std::to_string(needed) +
                     "x" + std::to_string(neededHeight) + " px, has " + std::to_string(room) + "x" +
                     std::to_string(roomHeight));
}

// A text wrapped at word boundaries (and between kana and kanji) into lines of `width`: the
// widest line, which is wider than `width` when a word cannot be broken, and the height.
QSize WrappedSize(const QString& text, const QFont& font, int width) {
    QString laidOut = text;
    // Turning \n into QChar::LineSeparator keeps hard breaks as forced line breaks inside the one
    // layout.
    laidOut.replace('\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line gets the full width; naturalTextWidth can exceed it when one word is longer
        // than the line, which is how an unbreakable overflow shows up in the result.
        line.setLineWidth(width);
        widest = std::max(widest, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    // Both sums are rounded up, so a fraction of a pixel over counts as not fitting.
    return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(height))};
}

void CheckLabel(std::vector<std::string>& faults, const QLabel* label) {
    if (label->text().isEmpty()) return;
    // Rich text, whether explicit or AutoText that Qt::mightBeRichText takes for markup, is not
    // measured; only plain-text labels are checked.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    const QFontMetrics fm(label->font());
    int indent = label->indent();
    // A negative indent means the style default: half the width of an 'x' when the label has a
    // frame, none otherwise.
    if (indent < 0) indent = label->frameWidth() > 0 ? fm.horizontalAdvance('x') / 2 : 0;
    // The margin is removed on all four sides, e.g. a 100x20 contents rectangle with margin 2
    // leaves 96x16.
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    if (label->wordWrap()) {
        // Wrapped labels are laid out at the width left after the indent, then compared in both
        // dimensions against that width and the room's height.
        const QSize needed = WrappedSize(label->text(), label->font(), room.width() - indent);
        Check(faults, label, label->text(), needed.width(), room.width() - indent, needed.height(),
              room.height());
        return;
    }
    // Only a label with a buddy treats & as an access key; otherwise the ampersand is measured as
    // drawn. The height is one font line per hard line.
    Check(faults, label, label->text(), TextWidth(fm, label->text(), label->buddy() != nullptr),
          room.width() - indent, fm.height() * Lines(label->text()), room.height());
}

// Builds a frame style option from the edit's own rect and frame width so the style returns its
// contents rectangle; the edit's text margins are then taken off as well.
void CheckLineEdit(std::vector<std::string>& faults, const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.features = QStyleOptionFrame::None;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    // The line edit keeps 2 px on either side of its text and 1 px above and below.
    const QFontMetrics fm(edit->font());
    // displayText is measured, so a password edit is judged by its mask characters; a 120 px
    // contents area leaves 116 px for the text.
    Check(faults, edit, edit->displayText(), fm.horizontalAdvance(edit->displayText()),
          contents.width() - 4, fm.height(), contents.height());
}

// Every item is checked, not just the current one, because any item can become the text shown in
// the edit field.
void CheckComboBox(std::vector<std::string>& faults, const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics fm(combo->font());
    // The selected item's text is drawn 1 px inside the edit field on either side.
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        // With 1 px on either side, a 100 px field holds texts up to 98 px wide.
        Check(faults, combo, text, fm.horizontalAdvance(text), field.width() - 2, fm.height(),
              field.height());
    }
}

// Captions are always measured as access-key text. Check boxes and radio buttons get their room
// from the style's contents sub-element, push buttons are compared against their whole size, and
// other QAbstractButton kinds are not checked.
void CheckButton(std::vector<std::string>& faults, const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QFontMetrics fm(button->font());
    const int width = TextWidth(fm, button->text(), true);
    QStyle* style = button->style();
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        const auto element = qobject_cast<const QCheckBox*>(button)
                                 ? QStyle::SE_CheckBoxContents
                                 : QStyle::SE_RadioButtonContents;
        const QRect contents = style->subElementRect(element, &option, button);
        Check(faults, button, button->text(), width, contents.width(), fm.height(),
              contents.height());
    } else if (qobject_cast<const QPushButton*>(button)) {
        // The caption keeps the button's margin and frame on both sides.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        // A 60 px caption with margin 6 and frame 2 needs 60 + 6 + 4 = 70 px; the height needed is
        // one font line plus both frames.
        Check(faults, button, button->text(), width + margin + 2 * frame, button->width(),
              fm.height() + 2 * frame, button->height());
    }
}

void CheckGroupBox(std::vector<std::string>& faults, const QGroupBox* box) {
    // An untitled frame has nothing to measure.
    if (box->title().isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QFontMetrics fm(box->font());
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The label's left offset is taken as padding on both sides, clamped at zero, so a 200 px box
    // whose label starts at x = 8 leaves 184 px; only the width is compared.
    const int room = box->width() - std::max(0, label.left()) * 2;
    Check(faults, box, box->title(), TextWidth(fm, box->title(), true), room);
}

void CheckList(std::vector<std::string>& faults, const QListWidget* list) {
    // A list that scrolls sideways shows every item whole.
    if (list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return;
    const QFontMetrics fm(list->font());
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        // Each item is measured as one plain line against the viewport width, with no icon or item
        // padding counted.
        Check(faults, list, text, fm.horizontalAdvance(text), list->viewport()->width());
    }
}

// Relies on the menu bar's own layout of its actions: an item counts as cut off when its rectangle
// is empty or not wholly inside the bar. Hidden actions and separators are skipped.
void CheckMenuBar(std::vector<std::string>& faults, const QMenuBar* bar) {
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QRect r = bar->actionGeometry(action);
        if (r.isEmpty() || !bar->rect().contains(r))
            faults.push_back(Name(bar) + ": menu item \"" + action->text().toStdString() +
                             "\" does not fit (" + Describe(r) + ")");
    }
}

// Each child's geometry is in parent coordinates, so it is compared with the parent's own rect;
// the recursion compares each level only with its direct parent. Hidden children and their
// subtrees are skipped.
void CollectOutside(std::vector<std::string>& faults, const QWidget* parent) {
    for (const QObject* object : parent->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // Child windows, such as dialogs owned by this widget, are separate top-levels and are not
        // descended into.
        if (!child || child->isWindow() || !child->isVisible()) continue;
        if (!parent->rect().contains(child->geometry()))
            faults.push_back(Name(child) + " at " + Describe(child->geometry()) +
                             " reaches beyond " + Name(parent) + " (" + Describe(parent->rect()) +
                             ")");
        CollectOutside(faults, child);
    }
}

void CollectTexts(std::vector<std::string>& faults, const QWidget* w) {
    // Each widget gets at most one checker, the first whose class matches.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        CheckLabel(faults, label);
    else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        CheckLineEdit(faults, edit);
    else if (const auto* combo = qobject_cast<const QComboBox*>(w))
        CheckComboBox(faults, combo);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        CheckButton(faults, button);
    else if (const auto* box = qobject_cast<const QGroupBox*>(w))
        CheckGroupBox(faults, box);
    else if (const auto* list = qobject_cast<const QListWidget*>(w))
        CheckList(faults, list);
    else if (const auto* bar = qobject_cast<const QMenuBar*>(w))
        CheckMenuBar(faults, bar);
    // The parts of a drop-down list (its own line edit, its popup) are its own affair.
    if (qobject_cast<const QComboBox*>(w)) return;
    // Only visible, non-window children are visited, so hidden pages and their texts go unchecked.
    for (const QObject* object : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible()) CollectTexts(faults, child);
    }
}

}  // namespace

// The window is the root parent, so only its descendants are compared; its own position is left to
// OutsideScreen.
std::vector<std::string> ControlsOutside(const QWidget* window) {
    std::vector<std::string> faults;
    CollectOutside(faults, window);
    return faults;
}

// The window itself is checked first, then its visible descendants.
std::vector<std::string> TextsCutOff(const QWidget* window) {
    std::vector<std::string> faults;
    CollectTexts(faults, window);
    return faults;
}

// frameGeometry includes the title bar and border, and containment must be complete, so a single
// pixel over yields a fault.
std::vector<std::string> OutsideScreen(const QWidget* window) {
    const QRect area = AvailableArea(window);
    const QRect frame = window->frameGeometry();
    if (area.contains(frame)) return {};
    return {Name(window) + " at " + Describe(frame) + " is not inside the available area " +
            Describe(area)};
}

}  // namespace tolvane::test
