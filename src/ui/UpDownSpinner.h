// An up-down spinner bound to a text box: two arrow buttons that step the number in the box by a
// fixed step within the spinner's limits and write the result back as plain decimal text.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tolvane {

class UpDownSpinner : public QWidget {
    Q_OBJECT
  public:
    UpDownSpinner(QLineEdit* buddy, int step, int minimum, int maximum, int initial,
                  QWidget* parent = nullptr);

    // One click on the upper or lower arrow: steps from the number the box shows.
    void StepUp() { StepBy(step_); }
    void StepDown() { StepBy(-step_); }
    int Position() const { return position_; }

  private:
    void StepBy(int delta);

    QLineEdit* buddy_;
    int step_;
    int minimum_;
    int maximum_;
    int position_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace tolvane
