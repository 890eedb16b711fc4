// The analysis range window: the start and the end of the GOP analysis in whole percent of the
// file length, edited before every run and stored in the analysis range when the window closes,
// however it is closed (it has no cancel).
#pragma once

#include <QDialog>

#include "gop/GopScanner.h"

class QLineEdit;
class QPushButton;

namespace tolvane {

class UpDownSpinner;

class GopRangeDialog : public QDialog {
    Q_OBJECT
  public:
    // Fills the two fields from `range`, which keeps the values when the window closes.
    GopRangeDialog(GopPercentRange& range, QWidget* owner);

    // Closing by ExitSetStart, Enter, Esc or the close box: both values rounded half to even.
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The bounds of a field and its text normalised, after every change of the text.
    void ApplyChangeRule(QLineEdit* field);
    // When a field loses the focus: its bounds, then start below end by moving the other field.
    void ApplyOrderRule(QLineEdit* field);

    GopPercentRange& range_;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    UpDownSpinner* startUpDown_ = nullptr;
    UpDownSpinner* endUpDown_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool closing_ = false;
};

// Shows the window modally over `owner` and returns when it has closed.
void ShowRangeWindow(GopPercentRange& range, QWidget* owner);

}  // namespace tolvane
