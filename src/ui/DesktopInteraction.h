// The desktop program's modal interactions: Qt message boxes titled "Tolvane" (a remark in one
// that waits for nothing), the system beep, Qt's own file dialog, and mascot scripts through the
// notifier with the main window's id.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "notify/Interaction.h"
#include "notify/MascotNotifier.h"

namespace tolvane {

// "Desc|*.A;*.B|Desc2|*.C" as Qt name filters: "Desc (*.A *.B)", "Desc2 (*.C)". A description
// that already ends with its patterns in parentheses is kept as it is.
QStringList ToQtFilters(const std::string& filter);

// The folder a file dialog opens in: the folder of the file the operation works on, else
// `lastUsedFolder`; empty (Qt's choice) when neither is an existing folder.
QString DialogStartFolder(const FileDialogRequest& request, const QString& lastUsedFolder);

class DesktopInteraction : public Interaction {
  public:
    explicit DesktopInteraction(const MascotSettings& mascot);

    // The window that owns the dialogs and whose id goes with every mascot script.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    void ShowMessage(const std::string& text) override;
    // A box titled "Tolvane" that does not wait for its OK.
    void Remark(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void Beep() override;
    std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override;
    std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override;
    // A small modal list (`choiceList`) with OK and Cancel; a double click chooses.
    std::optional<std::size_t> AskChoice(const ChoiceRequest& request) override;
    // The host's connection kept by the question is closed when the current event has been
    // handled, unless a script used it first.
    bool MascotAvailable() override;
    void SendScript(const std::string& script) override;

    // Scripts sent from now until `window` has first been drawn wait, and go out in order after
    // that: the window never waits for the host. The connection of a presence check made
    // meanwhile is kept for the first of them.
    void HoldScriptsUntilDrawn(QWidget* window);

    MascotNotifier& Notifier() { return notifier_; }

  private:
    void SendHeldScripts();

    std::optional<std::string> AskFileName(const FileDialogRequest& request, bool save);
    // Whether an existing file chosen in a save dialog may be replaced (Yes / No).
    bool AskReplace(const QString& path);

    QPointer<QWidget> owner_;
    QString lastUsedFolder_;  // the folder of the file last chosen in any file dialog
    MascotNotifier notifier_;
    bool holding_ = false;
    std::vector<std::string> held_;
    QObject context_;  // the receiver of the delayed calls, gone with this object
};

}  // namespace tolvane
