// A media service for tests of callers: records every command string and answers from a script.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/MediaService.h"

namespace tolvane::test {

class FakeMediaService : public MediaService {
  public:
    struct Answer {
        std::int32_t code = 0;
        std::string reply;
    };

    // Answers for exact command strings; anything else succeeds with an empty reply unless
    // `fallback` says otherwise.
    std::map<std::string, Answer> answers;
    std::function<Answer(const std::string&)> fallback;
    std::map<std::int32_t, std::string> errorTexts;
    std::vector<std::string> commands;

    std::int32_t SendCommand(const std::string& command, std::string& reply) override {
        commands.push_back(command);
        Answer a;
        if (auto it = answers.find(command); it != answers.end())
            a = it->second;
        else if (fallback)
            a = fallback(command);
        reply = a.reply;
        return a.code;
    }
    std::optional<std::string> ErrorText(std::int32_t code) override {
        if (auto it = errorTexts.find(code); it != errorTexts.end()) return it->second;
        return std::nullopt;
    }
};

}  // namespace tolvane::test
