// Runs the tolvane-cli binary with arguments and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace tolvane::test {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliResult RunCli(const std::vector<std::string>& args);

}  // namespace tolvane::test
