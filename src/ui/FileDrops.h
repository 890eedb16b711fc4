// Files dropped on a window or on some of its controls. Only a drop that carries local files is
// taken; web links and text are not files to open.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QDropEvent;
class QWidget;

namespace tolvane {

// The local files a drop carries (none for links and text).
QStringList DroppedFiles(const QDropEvent* event);

// Takes drops of local files on each control it is added to and hands their paths to `onFiles`.
class FileDrops : public QObject {
  public:
    FileDrops(QObject* parent, std::function<void(const QStringList&)> onFiles);

    void Add(QWidget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const QStringList&)> onFiles_;
};

}  // namespace tolvane
