// write and pad: the main window's rewrite button, with and without the padding option.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "ConsoleInteraction.h"
#include "Values.h"
#include "analysis/OpenFile.h"
#include "app/ProgramState.h"
#include "editing/HeaderRewrite.h"
#include "editing/PaddedCopy.h"
#include "media/MediaCommands.h"
#include "media/MpvMediaService.h"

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
std::optional<int> OpenWithValues(const char* command, const EditArgs& args, MediaCommands& media,
                                  ConsoleInteraction& ui, FileAnalysis& analysis, FieldValues& fields) {
    analysis = AnalyseFile(args.file, media, ui);
    switch (analysis.result) {
        case OpenResult::Analysed: break;
        case OpenResult::Unreadable:
            std::fprintf(stderr, "%s%s%s\n", kBadFileNameMessage, analysis.reason.empty() ? "" : ": ",
                         analysis.reason.c_str());
            return kExitFailed;
        case OpenResult::NotMpeg:
            std::fprintf(stderr, "%s\n", kBadMpegFileMessage);
            return kExitFailed;
        case OpenResult::DatFile:
            std::fprintf(stderr, "%s: DAT file, convert it with dat2mpg\n", kBadMpegFileMessage);
            return kExitFailed;
    }
    ui.messages.clear();  // the analysis's own notices (a frame count that could not be had) stay quiet
    fields = FieldValuesFromRecord(analysis.info);
    if (auto error = ApplyValueOptions(args.values, /*fileOpen=*/true, fields)) {
        std::fprintf(stderr, "tolvane-cli %s: %s\n", command, error->c_str());
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace

int RunWrite(int argc, char** argv) {
    EditArgs args;
    if (auto code = ParseEditArgs("write", argc, argv, true,
                                  "Usage: tolvane-cli write FILE [VALUES] [--no-recovery]\n"
                                  "Rewrite FILE's headers in place with its own values changed by VALUES.\n"
                                  "The recovery file (FILE.TVN) is written first unless --no-recovery.\n",
                                  args))
        return *code;
    MpvMediaService service;
    MediaCommands media(service);
    ConsoleInteraction ui;
    FileAnalysis analysis;
    FieldValues fields;
    if (auto code = OpenWithValues("write", args, media, ui, analysis, fields)) return *code;

    ProgramState state;
    state.CurrentInfo = analysis.info;
    const RewriteRequest request{args.file, analysis.recoveryFilePath, fields, !args.noRecovery, false};
    const bool ok = WriteHeaderValues(request, state, ui);
    if (ok) ReportRewriteDone(state, ui);
    ui.Print(ok);
    return ok ? kExitOk : kExitFailed;
}

int RunPad(int argc, char** argv) {
    EditArgs args;
    if (auto code = ParseEditArgs("pad", argc, argv, false,
                                  "Usage: tolvane-cli pad FILE [VALUES]\n"
                                  "Write a copy of FILE with an added audio padding pack (FILE_Tolv.MPG)\n"
                                  "and the header values changed by VALUES; print the new file's path.\n",
                                  args))
        return *code;
    MpvMediaService service;
    MediaCommands media(service);
    ConsoleInteraction ui;
    FileAnalysis analysis;
    FieldValues fields;
    if (auto code = OpenWithValues("pad", args, media, ui, analysis, fields)) return *code;
    if (analysis.info.HasAudioPaddingPack) {
        std::fprintf(stderr, "ファイルの書き込みに失敗しました。: the file already has an audio padding pack\n");
        return kExitFailed;
    }
    ProgramState state;
    state.CurrentInfo = analysis.info;
    const bool ok = InsertAudioPaddingPack(args.file, fields, state, ui);
    if (!ok) {
        ui.Print(false);
        return kExitFailed;
    }
    std::printf("%s\n", PaddedCopyPath(args.file).c_str());
    return kExitOk;
}

}  // namespace tolvane::cli
