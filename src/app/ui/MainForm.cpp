#include "app/ui/MainForm.h"

#include "app/ui/Twips.h"

namespace tolvane {

MainForm::MainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle(QStringLiteral("Tolvane        Halvorn."));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixelsX(this, 7080), TwipsToPixelsY(this, 5040));
}

}  // namespace tolvane
