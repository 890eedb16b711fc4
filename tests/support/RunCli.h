// Runs the tolvane-cli binary with arguments and collects its exit status and output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tolvane::test {

struct CliResult {
    int exitCode = -1;  // 128 + the signal when it was killed
    std::string out;
    std::string err;
    bool timedOut = false;  // it ran past the deadline and was killed
};

// Runs the command to its end, or kills it once `deadline` has passed (a command that waits
// forever fails its test instead of hanging it).
CliResult RunCli(const std::vector<std::string>& args,
                 std::chrono::milliseconds deadline = std::chrono::seconds(120));

// The start of the failure line tolvane-cli prints about `file`: "tolvane-cli: FILE: MESSAGE".
inline std::string FailureLine(const std::string& file, const std::string& message) {
    return "tolvane-cli: " + file + ": " + message;
}

// Several commands at once: all are started, then all are waited for.
std::vector<CliResult> RunClisTogether(const std::vector<std::vector<std::string>>& commands);

}  // namespace tolvane::test
