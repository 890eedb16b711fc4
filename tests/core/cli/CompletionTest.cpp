// The shell completions of tolvane-cli, run in the shells themselves against the built program:
// commands, options, and the values of the options that take one of a list.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace tolvane {
namespace {

using test::Fixture;
using test::TempDir;
using test::WriteBytes;

std::string SingleQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The words a shell script prints, run in `folder` with tolvane-cli first on the PATH.
std::vector<std::string> Words(const std::string& shell, const std::string& script,
                               const std::filesystem::path& folder) {
    const TempDir binFolder;
    const auto bin = binFolder.path();
    std::filesystem::create_symlink(TOLVANE_CLI_PATH, bin / "tolvane-cli");
    const std::string command = "cd " + SingleQuoted(folder.string()) +
                                " && PATH=" + SingleQuoted(bin.string()) + ":\"$PATH\" " + shell +
                                " -c " + SingleQuoted(script) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) ::pclose(pipe);
    std::istringstream in(out);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::filesystem::path CompletionFile(const char* name) {
    return Fixture("../../data/completion") / name;
}

struct Case {
    const char* line;                   // the command line up to the cursor
    std::vector<std::string> expected;  // the completions, in the shell's order
};

const Case kCases[] = {
    {"tolvane-cli ",
     {"info", "check", "write", "restore", "pad", "batch", "gop", "bitrate", "dat2mpg", "tracks",
      "calc", "--help", "--version"}},
    {"tolvane-cli gop --tr", {"--track"}},
    {"tolvane-cli write x.mpg --mode ", {"stereo", "joint", "dual", "mono"}},
    {"tolvane-cli pad x.mpg --fps 2", {"23.976", "24.000", "25.000", "29.970"}},
    {"tolvane-cli batch --sampling ", {"44100", "48000", "32000", "Reserved"}},
    {"tolvane-cli calc --disc ", {"data", "vcd", "dvd"}},
    {"tolvane-cli info --js", {"--json", "--json-lines"}},
    // An option whose value is no list, and a word after "--": the files of the folder.
    {"tolvane-cli write --width ", {"clip.mpg"}},
    {"tolvane-cli check -- ", {"clip.mpg"}},
};

TEST(Completion, BashCompletesCommandsOptionsAndListValues) {
    if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion"))
        GTEST_SKIP() << "bash-completion is not installed";
    for (const Case& c : kCases) {
        TempDir dir;
        WriteBytes(dir / "clip.mpg", "");
        const std::string script =
            "source /usr/share/bash-completion/bash_completion; source " +
            SingleQuoted(CompletionFile("tolvane-cli").string()) +
            "; line=" + SingleQuoted(c.line) +
            "; read -ra COMP_WORDS <<<\"$line\"; [[ $line == *\" \" ]] && COMP_WORDS+=(\"\"); "
            "COMP_LINE=$line; COMP_POINT=${#line}; COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
            "_tolvane_cli tolvane-cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
        EXPECT_EQ(Words("bash", script, dir.path()), c.expected) << c.line;
    }
}

TEST(Completion, FishCompletesTheSameValues) {
    if (std::system("command -v fish >/dev/null 2>&1") != 0) GTEST_SKIP() << "no fish here";
    for (const Case& c : kCases) {
        TempDir dir;
        WriteBytes(dir / "clip.mpg", "");
        const std::string script = "source " +
                                   SingleQuoted(CompletionFile("tolvane-cli.fish").string()) +
                                   "; complete -C" + SingleQuoted(c.line) + " | cut -f1";
        const std::vector<std::string> words = Words("fish", script, dir.path());
        // fish offers the options among the commands only for a word that starts with "-".
        const std::string line = c.line;
        const bool optionWord = line.substr(line.rfind(' ') + 1).starts_with("-");
        for (const std::string& w : c.expected) {
            if (w.starts_with("-") && !optionWord) continue;
            EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << c.line << " " << w;
        }
    }
}

}  // namespace
}  // namespace tolvane
