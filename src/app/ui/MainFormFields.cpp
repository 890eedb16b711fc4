// The main window's nine edit fields: read and set as the field table names them, each number
// box checked when it loses the focus, and the menu's shortcuts before the boxes' own keys.
#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

#include "app/ui/MainForm.h"

namespace tolvane {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

FieldValues MainForm::Values() const {
    FieldValues v;
    for (const NumberFieldDef& def : NumberFields())
        v.Text(def.field) = S(c_.numberBoxes[static_cast<int>(def.field)]->text());
    for (const ListFieldDef& def : ListFields()) {
        const int index = c_.lists[static_cast<int>(def.list)]->currentIndex();
        v.Selection(def.list) = index < 0 ? std::nullopt : std::optional<int>(index);
    }
    return v;
}

void MainForm::SetValues(const FieldValues& values) {
    for (const NumberFieldDef& def : NumberFields())
        c_.numberBoxes[static_cast<int>(def.field)]->setText(Q(values.Text(def.field)));
    for (const ListFieldDef& def : ListFields())
        c_.lists[static_cast<int>(def.list)]->setCurrentIndex(
            values.Selection(def.list).value_or(-1));
}

void MainForm::SetVideoCdValues() {
    FieldValues values = Values();
    tolvane::SetVideoCdValues(values, !MpegFileName().empty());
    SetValues(values);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusOut: {
            // A context menu or another window holding the focus for a while does not move it
            // away from the box; the check waits until the focus goes to another control.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
            for (const NumberFieldDef& def : NumberFields()) {
                QLineEdit* box = c_.numberBoxes[static_cast<int>(def.field)];
                if (watched == box) box->setText(Q(CheckedFieldText(def.field, S(box->text()))));
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // The menu's shortcuts come before a text box's own keys: Ctrl+A opens the batch
            // window even while a box that would take it as "select all" has the focus.
            const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
            for (const QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
                if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    event->ignore();
                    return true;
                }
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tolvane
