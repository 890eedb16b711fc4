// The progress window of the long operations (the DAT conversion, the GOP analysis): a small tool
// window owned by the main window, with one line of progress text and a stop button. The stop
// button and the close box set the program's stop request, which the operation reads each time it
// lets pending window events run.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;

namespace tolvane {

class ProgressWindow : public QWidget {
    Q_OBJECT
  public:
    // `caption` is the operation's ("DAT→MPEG変換", "GOP解析"); `label` begins the progress line
    // ("変換中...", "解析中..."). `stopFlag` is the program's StopFlag: -1 asks to stop.
    ProgressWindow(QWidget* owner, std::int16_t& stopFlag, const QString& caption,
                   const QString& label);

    // Shows the window without taking it modal, centred on its owner and inside the screen.
    void ShowOverOwner();

    // Clears the progress line and writes the label followed by the fraction as a percentage with
    // two decimals ("変換中...12.34%").
    void ShowFraction(double fraction);
    QString Text() const;

  protected:
    // Closing the window, by its close box or by the operation at its end, asks to stop.
    void closeEvent(QCloseEvent* event) override;

  private:
    std::int16_t& stopFlag_;
    QString label_;
    QLabel* percent_ = nullptr;
    QPushButton* stop_ = nullptr;
};

}  // namespace tolvane
