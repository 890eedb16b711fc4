// Qt's own file dialog as the program shows it: a typed name finds its file whatever the letter
// case, and the file list gives sizes and dates in Japanese, in columns wide enough for them.
#pragma once

#include <QFileDialog>

namespace tolvane {

class FileDialog : public QFileDialog {
  public:
    FileDialog(QWidget* owner, const QString& title);

    // An open dialog takes a name that names no file as the file whose name differs from it only
    // in letter case: "c_2398", with the default extension added as c_2398.MPG, opens c_2398.mpg.
    void accept() override;

  private:
    // The name box holds what the user typed; selectFile leaves a box with the focus alone.
    void SetTypedName(const QString& path);
};

}  // namespace tolvane
