// The command line's stand-in for the windows' modal interactions: no mascot, every question
// answered OK, no file dialogs; message box texts are collected so the command can print them
// (notices on stdout, the failure on stderr).
#pragma once

#include <string>
#include <vector>

#include "notify/Interaction.h"

namespace tolvane::cli {

class ConsoleInteraction : public Interaction {
public:
    std::vector<std::string> messages;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskOkCancel(const std::string&) override { return true; }
    void Beep() override {}
    std::optional<std::string> AskOpenFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    bool MascotAvailable() override { return false; }
    void SendScript(const std::string&) override {}

    // Prints the collected messages: all on stdout after a success; after a failure the last one
    // (the failure) on stderr and the others on stdout.
    void Print(bool succeeded) const;
};

}  // namespace tolvane::cli
