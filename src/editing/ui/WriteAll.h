// The batch window and its error log.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "notify/Interaction.h"
#include "editing/EditFields.h"

class QListWidget;
class QCheckBox;

namespace tolvane {

class ErrLog : public QDialog {
    Q_OBJECT
public:
    explicit ErrLog(QWidget* parent);
    QListWidget* log() const { return log_; }

private:
    QListWidget* log_;
};

class WriteAll : public QDialog {
    Q_OBJECT
public:
    // `mainFields` gives the main window's nine fields as they stand; it is asked before each file.
    WriteAll(Interaction& ui, std::function<FieldValues()> mainFields, QWidget* mainWindow);

    // Appends every file whose length is above 0 (folders and empty files are skipped).
    void AddFiles(const QStringList& paths);
    // The batch run behind the WriteInfo button.
    void RunBatchRewrite();

    ErrLog* errLog() const { return errLog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Interaction& ui_;
    std::function<FieldValues()> mainFields_;
    QListWidget* list_;
    QCheckBox* writeRecovery_;
    QCheckBox* falseVbv_;
    QCheckBox* falseFrameRate_;
    QCheckBox* falseAudioMode_;
    ErrLog* errLog_;
};

// Opens the batch window as the menu item does: shows `window` (a new one when it is null), not
// modal, then the mascot's hint, which every opening gives, even of a window already shown.
WriteAll* OpenBatchWindow(Interaction& ui, std::function<FieldValues()> mainFields,
                          QWidget* mainWindow, WriteAll* window = nullptr);

}  // namespace tolvane
