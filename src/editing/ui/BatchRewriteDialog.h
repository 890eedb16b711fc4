// The batch window and its error log.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "editing/EditFields.h"
#include "notify/Interaction.h"

class QListWidget;
class QCheckBox;

namespace tolvane {

class BatchErrorLog : public QDialog {
    Q_OBJECT
  public:
    explicit BatchErrorLog(QWidget* parent);
    QListWidget* log() const { return log_; }

  private:
    QListWidget* log_;
};

class BatchRewriteDialog : public QDialog {
    Q_OBJECT
  public:
    // `mainFields` gives the main window's nine fields as they stand; it is asked before each file.
    BatchRewriteDialog(Interaction& ui, std::function<FieldValues()> mainFields,
                       QWidget* mainWindow);

    // Appends every file whose length is above 0 (folders and empty files are skipped).
    void AddFiles(const QStringList& paths);
    // The batch run behind the WriteInfo button.
    void RunBatchRewrite();

    BatchErrorLog* errLog() const { return errLog_; }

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
    BatchErrorLog* errLog_;
};

// Opens the batch window as the menu item does: shows `window` (a new one when it is null), not
// modal, then the mascot's hint, which every opening gives, even of a window already shown.
BatchRewriteDialog* OpenBatchWindow(Interaction& ui, std::function<FieldValues()> mainFields,
                                    QWidget* mainWindow, BatchRewriteDialog* window = nullptr);

}  // namespace tolvane
