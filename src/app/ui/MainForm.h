// The main window.
#pragma once

#include <QMainWindow>

namespace tolvane {

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit MainForm(QWidget* parent = nullptr);
};

}  // namespace tolvane
