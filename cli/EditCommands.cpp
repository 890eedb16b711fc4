// restore and batch: header edits that need no stream analysis.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "Values.h"
#include "editing/BatchRewrite.h"
#include "editing/HeaderRewrite.h"
#include "editing/RecoveryFile.h"

namespace tolvane::cli {

Subcommand RestoreCommand() {
    return {"restore", "restore FILE", "put back the header bytes saved in the recovery file",
            "Usage: tolvane-cli restore FILE\n"
            "Put back the header bytes saved in FILE's recovery file (FILE.TVN for FILE.mpg;\n"
            "for FILE.dat the FILE.dat.TVN of a batch when it is that file's). A FILE that does\n"
            "not hold the start codes the saved bytes belong with (another file's recovery\n"
            "file, or a file replaced since) is left as it was. A recovery file ends in a\n"
            "trailer that names its stream (file name, size, a digest of the bytes around the\n"
            "headers); one that names another stream is refused.\n",
            [](CLI::App& command) -> std::function<int()> {
                auto files = std::make_shared<std::vector<std::string>>();
                command.add_option("FILE", *files);
                return [files, &command] {
                    if (auto refused = RefuseLeftOvers(command, "exactly one FILE"))
                        return *refused;
                    if (files->size() != 1) return UsageError("restore", "needs exactly one FILE");
                    const std::string path = std::filesystem::absolute(files->front()).string();
                    MpegInfo current;
                    const RestoreRequest request{path, RecoveryFileToRestore(path), false, nullptr};
                    return ReportRestore(Output{}, request, RestoreHeaderBytes(request, current));
                };
            }};
}

Subcommand BatchCommand() {
    return {
        "batch", "batch [OPTIONS] FILE...", "rewrite many files with the Video-CD values",
        std::string(
            "Usage: tolvane-cli batch [--no-recovery] [--write-vbv] [--write-frame-rate] "
            "[--write-mode] [VALUES] FILE...\n"
            "Rewrite every FILE with the Video-CD values (then VALUES), as the batch window does.\n"
            "By default each file keeps its own VBV buffer size, a Video-CD frame rate and a\n"
            "non-mono channel mode; --write-vbv, --write-frame-rate and --write-mode switch\n"
            "those off. A file whose recovery file cannot be written (or is another stream's)\n"
            "is left as it was, unless --no-recovery; a file named twice is rewritten once. Prints "
            "the error log, one\n"
            "entry a line; exit 1 when it has entries.\n\n") +
            kValuesHelp,
        [](CLI::App& command) -> std::function<int()> {
            struct Args {
                std::vector<std::string> files;
                ValueOptions values;
                bool noRecovery = false, writeVbv = false, writeFrameRate = false,
                     writeMode = false;
            };
            auto a = std::make_shared<Args>();
            command.add_option("FILE", a->files);
            command.add_flag("--no-recovery", a->noRecovery);
            command.add_flag("--write-vbv", a->writeVbv);
            command.add_flag("--write-frame-rate", a->writeFrameRate);
            command.add_flag("--write-mode", a->writeMode);
            a->values.AddTo(command);
            return [a, &command] {
                if (auto refused = RefuseLeftOvers(command, "FILE...")) return *refused;
                if (a->files.empty()) return UsageError("batch", "needs at least one FILE");
                FieldValues fields = StartUpFieldValues();
                if (auto error = a->values.Apply(command, false, fields))
                    return UsageError("batch", *error);
                BatchOptions options;
                options.writeRecoveryFile = !a->noRecovery;
                options.keepVbv = !a->writeVbv;
                options.keepFrameRate = !a->writeFrameRate;
                options.keepAudioMode = !a->writeMode;
                options.requireRecoveryFile = true;
                std::vector<std::string> files;
                for (const std::string& f : a->files)
                    files.push_back(std::filesystem::absolute(f).string());
                return ReportBatch(Output{}, RewriteBatch(
                                                 files, [&] { return fields; }, options));
            };
        }};
}

}  // namespace tolvane::cli
