// Every modal interaction of the program goes through this interface: message boxes, the OK /
// Cancel question, the beep, the file dialogs and mascot scripts; and the remarks that need no
// answer. The desktop program implements
// it with Qt and the mascot notifier; tests put a scripted stand-in in its place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct FileDialogRequest {
    std::string title;
    // "Description|*.A;*.B|Description|*.C" as the program writes its filters.
    std::string filter;
    std::string defaultExtension;  // added when the chosen name has none ("" for none)
    std::string fileName;          // initial file name
    // The file the operation works on: the dialog opens in its folder, or, without one, in the
    // folder of the file last chosen in any dialog.
    std::string workedOnFile;
    bool fileMustExist = false;
    bool overwritePrompt = false;
    bool createPrompt = false;
};

// A choice among a few items, shown as a small list.
struct ChoiceRequest {
    std::string title;
    std::string prompt;
    std::vector<std::string> items;
};

class Interaction {
  public:
    virtual ~Interaction() = default;

    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Something the user should know that needs no answer: shown without holding the program up.
    virtual void Remark(const std::string& text) = 0;
    // A message box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // A message box with Yes and No; true for Yes (closing the box answers No).
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void Beep() = 0;

    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) = 0;

    // The index of the item chosen, or nothing when the choice was cancelled. An interaction that
    // offers no such list answers as cancelled.
    virtual std::optional<std::size_t> AskChoice(const ChoiceRequest& request) {
        static_cast<void>(request);
        return std::nullopt;
    }

    // The mascot notifier's two calls.
    virtual bool MascotAvailable() = 0;
    virtual void SendScript(const std::string& script) = 0;
};

// One notice as the program gives it: the mascot's script when the mascot is there, otherwise the
// message box (after the beep, when asked for). An empty script or message shows nothing in its
// case. A notice marked alwaysMessage is the message box even when the mascot is there.
struct Notice {
    std::string script;
    std::string message;
    bool beep = false;
    bool alwaysMessage = false;
};

// Mascot script, else message box.
void Tell(Interaction& ui, const Notice& notice);

}  // namespace tolvane
