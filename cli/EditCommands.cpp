// restore and batch: header edits that need no stream analysis.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Values.h"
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
    MpegInfo current;
    const RestoreRequest request{path, RecoveryPathFor(path, /*replaceDat=*/true), false, nullptr};
    return ReportRestore(Output{}, request, RestoreHeaderBytes(request, current));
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
    options.requireRecoveryFile = true;
    return ReportBatch(Output{}, RewriteBatch(files, [&] { return fields; }, options));
}

}  // namespace tolvane::cli
