// The text a user reads in a named control of a window: a line edit's or label's text, a combo
// box's current item, a text box's whole text. A missing control fails the test.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

namespace tolvane::test {

inline std::string ControlText(const QObject& window, const char* name) {
    if (auto* edit = window.findChild<QLineEdit*>(name)) return edit->text().toStdString();
    if (auto* label = window.findChild<QLabel*>(name)) return label->text().toStdString();
    if (auto* combo = window.findChild<QComboBox*>(name)) return combo->currentText().toStdString();
    if (auto* text = window.findChild<QPlainTextEdit*>(name))
        return text->toPlainText().toStdString();
    ADD_FAILURE() << "no control " << name;
    return {};
}

}  // namespace tolvane::test
