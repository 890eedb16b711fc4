// write and pad: the main window's rewrite button, with and without the padding option.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "OpenForCli.h"
#include "Values.h"
#include "analysis/OpenFile.h"
#include "editing/notices/EditNotices.h"
#include "editing/HeaderRewrite.h"
#include "editing/PaddedCopy.h"

namespace tolvane::cli {
namespace {

struct EditArgs {
    std::string file;
    ValueOptions values;
    bool noRecovery = false;
};

// Parses FILE, VALUES and (for write) --no-recovery; an exit code when parsing ends the command.
std::optional<int> ParseEditArgs(const char* command, int argc, char** argv, bool allowNoRecovery,
                                 const char* help, EditArgs& out) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size();) {
        std::string error;
        if (auto taken = TakeValueOption(args, i, out.values, error)) {
            if (*taken) continue;
            std::fprintf(stderr, "tolvane-cli %s: %s\n", command, error.c_str());
            return kExitUsage;
        }
        const std::string& a = args[i++];
        if (a == "--help" || a == "-h") {
            std::printf("%s\n%s", help, kValuesHelp);
            return kExitOk;
        }
        if (allowNoRecovery && a == "--no-recovery") {
            out.noRecovery = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "tolvane-cli %s: unknown option '%s'\n", command, a.c_str());
            return kExitUsage;
        } else if (out.file.empty()) {
            out.file = a;
        } else {
            std::fprintf(stderr, "tolvane-cli %s: only one FILE\n", command);
            return kExitUsage;
        }
    }
    if (out.file.empty()) {
        std::fprintf(stderr, "tolvane-cli %s: needs a FILE (see tolvane-cli %s --help)\n", command, command);
        return kExitUsage;
    }
    return std::nullopt;
}

// Opens the file as the main window does and fills the fields from it, then applies VALUES.
// Prints the failure and gives an exit code when that is not possible.
// Everything write and pad share: the arguments, the opened file and the fields it fills.
struct EditSession {
    EditArgs args;
    FileAnalysis analysis;
    FieldValues fields;
};

// Parses the arguments, opens the file as the main window does, fills the fields from it and
// applies VALUES. An exit code when the command ends here.
std::optional<int> StartEdit(const char* command, int argc, char** argv, bool allowNoRecovery,
                             const char* help, EditSession& s) {
    if (auto code = ParseEditArgs(command, argc, argv, allowNoRecovery, help, s.args)) return code;
    if (auto code = OpenForCli(s.args.file, s.analysis)) return code;
    s.fields = FieldValuesFromRecord(s.analysis.info);
    if (auto error = ApplyValueOptions(s.args.values, /*fileOpen=*/true, s.fields)) {
        std::fprintf(stderr, "tolvane-cli %s: %s\n", command, error->c_str());
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace

int RunWrite(int argc, char** argv) {
    EditSession s;
    if (auto code = StartEdit("write", argc, argv, true,
                              "Usage: tolvane-cli write FILE [VALUES] [--no-recovery]\n"
                              "Rewrite FILE's headers in place with its own values changed by VALUES.\n"
                              "The recovery file (FILE.TVN) is written first unless --no-recovery.\n",
                              s))
        return *code;
    RewriteRequest request{s.args.file, s.analysis.recoveryFilePath, s.fields, !s.args.noRecovery, false};
    // Unlike the window, the command refuses to rewrite without the recovery file it was asked for.
    request.requireRecoveryFile = true;
    return ReportRewrite(Output{}, request, RewriteHeaderBytes(request, s.analysis.info));
}

int RunPad(int argc, char** argv) {
    EditSession s;
    if (auto code = StartEdit("pad", argc, argv, false,
                              "Usage: tolvane-cli pad FILE [VALUES]\n"
                              "Write a copy of FILE with an added audio padding pack (FILE_Tolv.MPG)\n"
                              "and the header values changed by VALUES; print the new file's path.\n",
                              s))
        return *code;
    if (s.analysis.info.HasAudioPaddingPack) {
        PrintFailure(Output{}, messages::kCopyFailed, "the file already has an audio padding pack");
        return kExitFailed;
    }
    const PaddedCopyRequest request{s.args.file, PaddedCopyPath(s.args.file), s.analysis.info, s.fields,
                                    nullptr, nullptr};
    if (!WritePaddedCopy(request)) {
        PrintFailure(Output{}, messages::kCopyFailed);
        return kExitFailed;
    }
    std::printf("%s\n", PaddedCopyPath(s.args.file).c_str());
    return kExitOk;
}

}  // namespace tolvane::cli
