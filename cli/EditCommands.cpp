// restore and batch: header edits that need no stream analysis.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "ConsoleInteraction.h"
#include "Values.h"
#include "analysis/ProgramState.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderRewrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane::cli {
namespace {

std::vector<std::string> Args(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

int Usage(const char* command, const std::string& error) {
    std::fprintf(stderr, "tolvane-cli %s: %s (see tolvane-cli %s --help)\n", command, error.c_str(),
                 command);
    return kExitUsage;
}

}  // namespace

int RunRestore(int argc, char** argv) {
    const auto args = Args(argc, argv);
    if (WantsHelp(args)) {
        std::fputs("Usage: tolvane-cli restore FILE\n"
                   "Put back the header bytes saved in FILE's recovery file (FILE.TVN for FILE.mpg).\n",
                   stdout);
        return kExitOk;
    }
    if (args.size() != 1 || args[0].rfind("-", 0) == 0) return Usage("restore", "needs exactly one FILE");
    const std::string path = std::filesystem::absolute(args[0]).string();
    ProgramState state;
    ConsoleInteraction ui;
    const bool ok = RestoreFromRecoveryFile({path, RecoveryPathFor(path, /*replaceDat=*/true), false}, state, ui);
    if (ok) ReportRestoreDone(ui);
    ui.Print(ok);
    return ok ? kExitOk : kExitFailed;
}

int RunBatch(int argc, char** argv) {
    const auto args = Args(argc, argv);
    if (WantsHelp(args)) {
        std::printf("Usage: tolvane-cli batch [--no-recovery] [--write-vbv] [--write-frame-rate] "
                    "[--write-mode] [VALUES] FILE...\n"
                    "Rewrite every FILE with the Video-CD values (then VALUES), as the batch window does.\n"
                    "By default each file keeps its own VBV buffer size, a Video-CD frame rate and a\n"
                    "non-mono channel mode; --write-vbv, --write-frame-rate and --write-mode switch\n"
                    "those off. Prints the error log, one entry a line; exit 1 when it has entries.\n\n%s",
                    kValuesHelp);
        return kExitOk;
    }
    BatchOptions options;
    ValueOptions values;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size();) {
        std::string error;
        if (auto taken = TakeValueOption(args, i, values, error)) {
            if (!*taken) return Usage("batch", error);
            continue;
        }
        const std::string& a = args[i++];
        if (a == "--no-recovery") options.writeRecoveryFile = false;
        else if (a == "--write-vbv") options.keepVbv = false;
        else if (a == "--write-frame-rate") options.keepFrameRate = false;
        else if (a == "--write-mode") options.keepAudioMode = false;
        else if (a.rfind("--", 0) == 0) return Usage("batch", "unknown option " + a);
        else files.push_back(std::filesystem::absolute(a).string());
    }
    if (files.empty()) return Usage("batch", "needs at least one FILE");
    FieldValues fields = StartUpFieldValues();
    if (auto error = ApplyValueOptions(values, false, fields)) return Usage("batch", *error);
    const auto log = tolvane::RunBatch(files, [&] { return fields; }, options);
    for (const auto& entry : log) std::printf("%s\n", entry.c_str());
    return log.empty() ? kExitOk : kExitFailed;
}

}  // namespace tolvane::cli
