// The scripted stand-in for every modal interaction: records what the program showed or sent and
// answers questions and file dialogs from queues set up by the test.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "notify/Interaction.h"

namespace tolvane::test {

class ScriptedInteraction : public Interaction {
  public:
    // One event a line, in order: "message: …", "remark: …", "ask: …", "yes/no: …", "beep", "open:
    // <title>", "save: <title>", "choose: <title>", "script: …".
    std::vector<std::string> events;
    std::vector<std::string> messages;
    std::vector<std::string> remarks;
    std::vector<std::string> scripts;
    std::vector<FileDialogRequest> dialogs;
    std::vector<ChoiceRequest> choices;

    bool mascotAvailable = false;
    std::deque<bool> okCancelAnswers;                      // empty: OK
    std::deque<bool> yesNoAnswers;                         // empty: Yes
    std::deque<std::optional<std::string>> fileAnswers;    // empty: cancelled
    std::deque<std::optional<std::size_t>> choiceAnswers;  // empty: cancelled
    // Runs while a file dialog is open, before it answers.
    std::function<void(const FileDialogRequest&)> whileFileDialogOpen;

    void ShowMessage(const std::string& text) override {
        events.push_back("message: " + text);
        messages.push_back(text);
    }
    void Remark(const std::string& text) override {
        events.push_back("remark: " + text);
        remarks.push_back(text);
    }
    bool AskOkCancel(const std::string& text) override {
        events.push_back("ask: " + text);
        if (okCancelAnswers.empty()) return true;
        const bool answer = okCancelAnswers.front();
        okCancelAnswers.pop_front();
        return answer;
    }
    bool AskYesNo(const std::string& text) override {
        events.push_back("yes/no: " + text);
        if (yesNoAnswers.empty()) return true;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void Beep() override { events.push_back("beep"); }
    std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override {
        events.push_back("open: " + request.title);
        return NextFile(request);
    }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override {
        events.push_back("save: " + request.title);
        return NextFile(request);
    }
    std::optional<std::size_t> AskChoice(const ChoiceRequest& request) override {
        events.push_back("choose: " + request.title);
        choices.push_back(request);
        if (choiceAnswers.empty()) return std::nullopt;
        const auto answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
    bool MascotAvailable() override { return mascotAvailable; }
    void SendScript(const std::string& script) override {
        events.push_back("script: " + script);
        scripts.push_back(script);
    }

  private:
    std::optional<std::string> NextFile(const FileDialogRequest& request) {
        dialogs.push_back(request);
        if (whileFileDialogOpen) whileFileDialogOpen(request);
        if (fileAnswers.empty()) return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

}  // namespace tolvane::test
