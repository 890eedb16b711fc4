/*
 * Builds and runs the tolvane-cli command line. Run first takes the language choice out of argv
 * and answers --version. It then registers every Subcommand from the table with CLI11 and lets the
 * parser choose at most one. Help texts never come from CLI11 itself: OwnHelp returns, by the
 * App's name, the program help built by ProgramHelp or a command's own text. Each Subcommand's
 * setUp binds its options and returns the runner that Run calls after a successful parse.
 * UsageError, RefuseLeftOvers and MissingOperands give the shared messages and the usage exit
 * status that runners return.
 */
#include "Commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "common/Translate.h"
#include "common/Version.h"

namespace tolvane::cli {
namespace {

// The program's help: its usage, the commands of the table, how to get a command's help, and the
// exit statuses.
std::string ProgramHelp(const std::vector<Subcommand>& commands) {
    std::string text =
        "Usage: tolvane-cli COMMAND [OPTIONS] FILE...\n"
        "\n"
        "The command-line companion of Tolvane, over the same code as the desktop program.\n"
        "\n"
        "Commands:\n";
    // The purpose column starts 26 characters in: two of indent plus 24. '  calc [OPTIONS]' is
    // padded out to it, while a synopsis line longer than 25 characters, such as the check
    // command's, puts its purpose on the next line at that column.
    constexpr std::size_t kColumn = 24;
    for (const Subcommand& c : commands) {
        std::string line = std::string("  ") + c.synopsis;
        if (line.size() + 1 > kColumn + 2)
            line += "\n" + std::string(kColumn + 2, ' ');
        else
            line.resize(kColumn + 2, ' ');
        text += line + c.purpose + "\n";
    }
    text +=
        "\n"
        "An output name that is a symbolic link is followed only where the kernel's\n"
        "protected-symlinks rule would follow it (in a sticky world-writable folder, only a link\n"
        "of your own or of the folder's owner) and never when it leads to no file; no output ever\n"
        "replaces the stream it is made from, and no command creates folders.\n"
        "\n"
        "Run 'tolvane-cli COMMAND --help' for the options of a command; '--' ends the options;\n"
        "'--lang en' (or TOLVANE_LANG=en) gives the messages in English, '--lang ja' (the\n"
        "default) in Japanese; it may stand anywhere before '--'.\n"
        "'tolvane-cli --version' (or -V) prints the version.\n"
        "Exit status: 0 success, 1 the operation failed, 2 usage error, 3 a write failed part-way\n"
        "and the file is changed (restore it from its recovery file).\n"
        "A recovery file (FILE.TVN) ends in a trailer that names its stream (file name, size and "
        "a\n"
        "digest of the bytes around the headers): restore refuses, and write and batch never\n"
        "replace, a recovery file that names another stream.\n";
    return text;
}

// Every help text is the program's own: the parser prints the text of the command asked about.
class OwnHelp : public CLI::FormatterBase {
  public:
    explicit OwnHelp(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        // An unknown name gives an empty text; the top-level App is found under 'tolvane-cli'.
        const auto found = texts_.find(app->get_name());
        return found != texts_.end() ? found->second : std::string();
    }

  private:
    std::map<std::string, std::string> texts_;
};

void Print(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace

int UsageError(std::string_view command, std::string_view text) {
    std::fprintf(stderr, "tolvane-cli %.*s: %.*s (see tolvane-cli %.*s --help)\n",
                 static_cast<int>(command.size()), command.data(), static_cast<int>(text.size()),
                 text.data(), static_cast<int>(command.size()), command.data());
    return kExitUsage;
}

std::optional<int> RefuseLeftOvers(const CLI::App& command, std::string_view operands) {
    // Only the first left-over argument is reported.
    for (const std::string& arg : command.remaining()) {
        if (arg == "--") continue;  // the parser keeps the end of the options among them
        // A lone '-' counts as an operand, not an option.
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tolvane-cli %s: unknown option '%s'\n",
                         command.get_name().c_str(), arg.c_str());
            return kExitUsage;
        }
        return UsageError(command.get_name(), std::string(operands) + ", not also '" + arg + "'");
    }
    return std::nullopt;
}

int MissingOperands(const CLI::App& command) {
    // The command's own help text, through OwnHelp, goes to stderr because this is an error.
    Print(stderr, command.help());
    return kExitUsage;
}

namespace {

// Takes --lang LANGUAGE (or --lang=LANGUAGE) out of the arguments, wherever it stands before
// "--", and chooses the language: --lang, else TOLVANE_LANG, else Japanese. An exit status when
// the language is not one of ours.
std::optional<int> ChooseLanguage(int& argc, char** argv) {
    // The environment's choice stands unless a --lang follows; of several --lang options, the last
    // one wins.
    std::optional<Language> chosen = LanguageFromEnvironment();
    int kept = 1;
    bool options = true;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        // '--' itself falls to the copying branch below and is kept for the parser; after it, a
        // --lang is kept as an ordinary argument.
        if (arg == "--") options = false;
        std::optional<std::string_view> name;
        if (options && arg == "--lang") {
            if (k + 1 >= argc) {
                std::fputs("tolvane-cli: --lang needs en or ja (see tolvane-cli --help)\n", stderr);
                return kExitUsage;
            }
            name = argv[++k];
        } else if (options && arg.starts_with("--lang=")) {
            name = arg.substr(7);
        } else {
            // Kept arguments move down over the removed ones in their order; kept never passes k,
            // so no argument is overwritten before it is read.
            argv[kept++] = argv[k];
            continue;
        }
        chosen = LanguageNamed(*name);
        if (!chosen) {
            std::fprintf(
                stderr,
                "tolvane-cli: --lang: '%.*s' is not one of en ja (see tolvane-cli --help)\n",
                static_cast<int>(name->size()), name->data());
            return kExitUsage;
        }
    }
    argc = kept;
    // argv stays null-terminated at the new count; kept is at most the old argc, whose slot
    // already held the terminator.
    argv[argc] = nullptr;
    SetLanguage(chosen.value_or(Language::Japanese));
    return std::nullopt;
}

}  // namespace

int Run(int argc, char** argv) {
    if (auto refused = ChooseLanguage(argc, argv)) return *refused;
    // --version is recognised only as the sole argument left after the language options are taken
    // out.
    if (argc == 2 &&
        (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-V")) {
        std::printf("tolvane-cli %s (revision %d)\n", VersionText(), Revision());
        return kExitOk;
    }
    const std::vector<Subcommand> commands{InfoCommand(),    CheckCommand(),   WriteCommand(),
                                           RestoreCommand(), PadCommand(),     BatchCommand(),
                                           GopCommand(),     BitrateCommand(), Dat2MpgCommand(),
                                           TracksCommand(),  CalcCommand()};
    // Keys are App names, so each command's help is found under the name it is registered with.
    std::map<std::string, std::string> helps{{"tolvane-cli", ProgramHelp(commands)}};
    for (const Subcommand& c : commands) helps[c.name] = c.help;

    CLI::App app("", "tolvane-cli");
    // Set before the subcommands are added, so each of them inherits this formatter.
    app.formatter(std::make_shared<OwnHelp>(helps));
    app.require_subcommand(0, 1);
    // Extras are allowed so that unknown words reach remaining(), where the cases below and each
    // command's RefuseLeftOvers report them.
    app.allow_extras();
    std::map<const CLI::App*, std::function<int()>> runners;
    for (const Subcommand& c : commands) {
        CLI::App* command = app.add_subcommand(c.name);
        command->allow_extras();
        // setUp binds the options now; its runner is kept by App pointer for after the parse.
        runners[command] = c.setUp(*command);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        Print(stdout, app.help());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        // An error after a command was chosen is reported as that command's usage error.
        const auto chosen = app.get_subcommands();
        if (chosen.empty()) {
            std::fprintf(stderr, "tolvane-cli: %s (see tolvane-cli --help)\n", e.what());
            return kExitUsage;
        }
        return UsageError(chosen.back()->get_name(), e.what());
    }
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        const auto extras = app.remaining();
        // 'tolvane-cli help' prints the program help to stdout with success; no arguments at all
        // print it to stderr as a usage error.
        if (extras.size() == 1 && extras.front() == "help") {
            Print(stdout, helps["tolvane-cli"]);
            return kExitOk;
        }
        if (extras.empty()) {
            Print(stderr, helps["tolvane-cli"]);
        } else {
            std::fprintf(stderr, "tolvane-cli: unknown command '%s' (see tolvane-cli --help)\n",
                         extras.front().c_str());
        }
        return kExitUsage;
    }
    // require_subcommand(0, 1) leaves at most one chosen command, and its runner gives the exit
    // status.
    return runners[chosen.front()]();
}

}  // namespace tolvane::cli
