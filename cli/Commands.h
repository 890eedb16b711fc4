// The subcommands of tolvane-cli. Each lives in a file of its own and gives its row of the table:
// its name, its line in the program's help, its own help, and the function that declares its
// options on the parser and returns what runs it once the command line has been parsed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Outcomes.h"

namespace CLI {
class App;
}

namespace tolvane::cli {

struct Subcommand {
    const char* name;
    const char* synopsis;  // "info [--json] FILE", as the program's help lists the command
    const char* purpose;   // what it does, in a few words
    std::string help;      // the text of `tolvane-cli NAME --help`
    std::function<std::function<int()>(CLI::App& command)> setUp;
};

// The rows, in the order the program's help lists them.
Subcommand InfoCommand();
Subcommand CheckCommand();
Subcommand WriteCommand();
Subcommand RestoreCommand();
Subcommand PadCommand();
Subcommand BatchCommand();
Subcommand CalcCommand();
Subcommand Dat2MpgCommand();
Subcommand GopCommand();
Subcommand BitrateCommand();
Subcommand TracksCommand();

int Run(int argc, char** argv);

// A usage error: "tolvane-cli COMMAND: TEXT (see tolvane-cli COMMAND --help)" on stderr; exit 2.
int UsageError(std::string_view command, std::string_view text);

// What the parser did not take from `command`'s arguments (an unknown option, an operand too
// many) as a usage error; nothing when it took everything. `operands` tells what the command's
// operands are ("exactly one FILE").
std::optional<int> RefuseLeftOvers(const CLI::App& command, std::string_view operands);

// The command's help on stderr, for a command line without its operands; exit 2.
int MissingOperands(const CLI::App& command);

}  // namespace tolvane::cli
