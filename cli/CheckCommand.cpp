// tolvane-cli check FILE: the Video-CD check list over the values the main window shows right
// after opening the file.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "analysis/OpenFile.h"
#include "editing/notices/CheckListReport.h"

namespace tolvane::cli {

Subcommand CheckCommand() {
    return {"check", "check FILE", "judge the file against the Video-CD (NTSC) check list",
            "Usage: tolvane-cli check FILE\n"
            "\n"
            "Judge FILE against the Video-CD (NTSC) check list, on the values the main window shows\n"
            "right after opening it. Prints the twelve rows, each failed row followed by its\n"
            "explanation. Exit status 0 when every row passes, 1 otherwise.\n",
            [](CLI::App& command) -> std::function<int()> {
                auto files = std::make_shared<std::vector<std::string>>();
                command.add_option("FILE", *files);
                return [files, &command] {
                    if (auto refused = RefuseLeftOvers(command, "one FILE")) return *refused;
                    if (files->size() != 1) return MissingOperands(command);
                    FileAnalysis a;
                    if (auto code = OpenForCli(files->front(), a)) return *code;
                    const CheckListResult result =
                        JudgeCheckList(FieldValuesFromRecord(a.info), CheckListFileValuesOf(a.info));
                    const std::string text = FormatCheckList(result);
                    std::fwrite(text.data(), 1, text.size(), stdout);
                    return result.allPassed ? kExitOk : kExitFailed;
                };
            }};
}

}  // namespace tolvane::cli
