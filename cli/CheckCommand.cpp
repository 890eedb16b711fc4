// tolvane-cli check FILE [--vbv]: the Video-CD check list over the values the main window shows
// right after opening the file, and on request the video buffer model's verdict.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "analysis/OpenFile.h"
#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"
#include "bitrate/notices/BitrateNotices.h"
#include "editing/notices/CheckListReport.h"

namespace tolvane::cli {

Subcommand CheckCommand() {
    return {
        "check", "check FILE [--vbv]", "judge the file against the Video-CD (NTSC) check list",
        "Usage: tolvane-cli check FILE [--vbv]\n"
        "\n"
        "Judge FILE against the Video-CD (NTSC) check list, on the values the main window shows\n"
        "right after opening it. Prints the twelve rows, each failed row followed by its\n"
        "explanation. Exit status 0 when every row passes, 1 otherwise.\n"
        "\n"
        "  --vbv  one more row: the video buffer model of every picture (see tolvane-cli "
        "bitrate),\n"
        "         with the first underflow or overflow explained\n",
        [](CLI::App& command) -> std::function<int()> {
            auto files = std::make_shared<std::vector<std::string>>();
            auto vbv = std::make_shared<bool>(false);
            command.add_option("FILE", *files);
            command.add_flag("--vbv", *vbv);
            return [files, vbv, &command] {
                if (auto refused = RefuseLeftOvers(command, "one FILE")) return *refused;
                if (files->size() != 1) return MissingOperands(command);
                FileAnalysis a;
                if (auto code = OpenForCli(files->front(), a)) return *code;
                const CheckListResult result =
                    JudgeCheckList(FieldValuesFromRecord(a.info), CheckListFileValuesOf(a.info));
                const std::string text = FormatCheckList(result);
                std::fwrite(text.data(), 1, text.size(), stdout);
                bool passed = result.allPassed;
                if (*vbv) {
                    const PictureReadResult read = ReadCodedPictureFile(files->front());
                    if (read.end != PictureReadEnd::Completed)
                        return Fail(bitrate_notices::kReadFailed, read.reason);
                    const auto verdict =
                        bitrate_notices::JudgeVbv(read.stream, ModelVbv(read.stream));
                    std::printf("%s\n", verdict.row.c_str());
                    if (!verdict.explanation.empty())
                        std::printf("  %s\n", verdict.explanation.c_str());
                    if (verdict.result == bitrate_notices::VbvVerdict::Result::Failed)
                        passed = false;
                }
                return passed ? kExitOk : kExitFailed;
            };
        }};
}

}  // namespace tolvane::cli
