// The GOP report viewer: a sizable tool window, modeless and without owner, that shows the report
// file of the GOP analysis, jumps from one closed GOP to the next and searches the report for a
// text. It keeps its place and size in section "GopView" of the settings file.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvane {

class Interaction;
class SettingsFile;

class GopReportViewer : public QWidget {
    Q_OBJECT
  public:
    // Creates the window and restores its place and size from the settings.
    GopReportViewer(SettingsFile& settings, Interaction& interaction);

    // Loads the report (code page 932) in place of the text shown, caret at the beginning of
    // "Max Frame Count in GOP : ", the focus in the text. False when the file cannot be read
    // (the text shown is then empty).
    bool Load(const QString& path);

    // The click of SerchClosedGOP: the caret after the next "Closed GOP True" from the caret.
    void JumpToNextClosedGop();
    // The click of SerchText (also Enter in SerchTextText and F3): the text of SerchTextText from
    // 10 characters after the caret. A match is selected and scrolled into the middle of the
    // view; when there is none the user is told "見つかりません。".
    void SearchText();
    // Ctrl+F: the search field gets the focus with its text selected.
    void FocusSearchField();
    // Ctrl+S and the text area's menu item SaveReportAs "名前を付けて保存": the report as loaded
    // (code page 932, CR LF) under a name the user chooses.
    void SaveReportAs();

    // The caret as a 0-based character offset into the text (lines end with one character).
    int CaretPosition() const;
    void SetCaretPosition(int position);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Finds `needle` ignoring case from `from` (no wrap), selects it with the caret after it and
    // scrolls it into the middle; false (after the beep) when it is not there.
    bool FindFrom(const QString& needle, int from);
    void ShowTextMenu(const QPoint& at);
    void ReadPlace();
    void WritePlace();

    SettingsFile& settings_;
    Interaction& interaction_;
    // The loaded text, searched in place of the text area's document (which is read-only).
    QString text_;
    // The report file's bytes as loaded, for saving it under another name.
    std::string bytes_;
    QPlainTextEdit* textArea_ = nullptr;
    QPushButton* closedGop_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* exit_ = nullptr;
    QAction* saveAs_ = nullptr;
};

}  // namespace tolvane
