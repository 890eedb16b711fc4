// The about window: the program's name and version and two links to its maker.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;

namespace tolvane {

class VersionInfoDialog : public QDialog {
    Q_OBJECT
  public:
    explicit VersionInfoDialog(QWidget* owner = nullptr);

    // Opens a link; the desktop's handler unless a test puts something else here.
    std::function<void(const QUrl&)> openUrl;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PointerOver(QWidget* widget);
    static void SetLinkColour(QLabel* label, bool hot);

    QLabel* homePageLink_;
    QLabel* mailLink_;
};

}  // namespace tolvane
