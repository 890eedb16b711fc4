// tolvane-cli dat2mpg SOURCE TARGET: the DAT conversion of the menu command, after its dialogs.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Records.h"
#include "common/Numbers.h"
#include "common/Translate.h"
#include "dat/DatConversion.h"
#include "dat/notices/DatNotices.h"
#include "disc/DiscImage.h"

namespace tolvane::cli {
namespace {

// The whole text of `tolvane-cli dat2mpg --help`, given to the table row; the options it names are
// declared in Dat2MpgCommand.
constexpr const char* kDatUsage =
    "Usage: tolvane-cli dat2mpg [-q] [--json] [--track N] SOURCE TARGET\n"
    "\n"
    "Convert a Video-CD DAT file to MPEG, as the desktop program's DAT->MPEG menu command does:\n"
    "the 2,324-byte packs of SOURCE are copied one after the other into TARGET, up to the pack\n"
    "that ends the program. TARGET is written under a temporary name beside it and put in place\n"
    "at the end; a failure or an interruption leaves an earlier TARGET as it was. A TARGET that\n"
    "is SOURCE itself is refused. A last pack cut off by the end of SOURCE is appended as far as\n"
    "it goes, and a line on stderr says so (exit status 0). A SOURCE without any pack is a\n"
    "failure (exit status 1) that leaves TARGET alone. Progress goes to stderr when it is a\n"
    "terminal.\n"
    "\n"
    "  --track N     convert track N of a disc image SOURCE (a .cue sheet with its .bin, or a\n"
    "                lone .bin of raw Mode 2 sectors; tolvane-cli tracks lists them): its\n"
    "                sectors are read by the same rule, and TARGET is what the track's .DAT file\n"
    "                gives\n"
    "  -q, --quiet   leave out the progress; failures are still told\n"
    "  --json        print the outcome as one JSON object: FilePath (SOURCE), OutputPath\n"
    "                (TARGET), ExitStatus and the Failures (also told on stderr)\n";

// `io` with its failure lines about `file`.
Output About(const Output& io, const std::string& file) {
    // A copy of `io` that changes only the file its failure lines name, so one set of output
    // settings serves lines about SOURCE and about TARGET.
    Output about = io;
    about.file = file;
    return about;
}

// Returns the exit status: kExitOk on success, even when the last pack was cut off; what Fail
// gives for a refused source or a failed conversion; or 128 plus the signal number after an
// interruption. A `track` of 0 means `given` is the DAT file itself, and a value above 0 picks a
// track of a disc image.
int ConvertDat(const Output& io, const std::string& given, const std::string& target, int track) {
    std::string reason;
    const Output sourceIo = About(io, given);
    DatConversionOptions options;
    // The file the packs are read from: the .DAT file, or the image file that holds the track.
    std::string source = given;
    // With a track, the packs are read from the image's file, limited to the track's extent, and
    // no DAT check of `given` is made.
    if (track > 0) {
        const DiscImage image = ReadDiscImage(given);
        if (!image.Ok())
            return Fail(sourceIo, dat_notices::kBadFileName,
                        "not a readable disc image: " + image.error);
        // An empty refusal means the track can be used; any other text is the reason, reported as
        // a not-DAT failure.
        if (const std::string refusal = TrackRefusal(image, track); !refusal.empty())
            return Fail(sourceIo, dat_notices::kNotDat, refusal);
        // Dereferenced without a check because TrackRefusal has just accepted this track.
        source = image.Track(track)->file;
        options.part = image.Track(track)->extent;
    } else {
        // The plain file is classified before anything is written, so a refused source returns
        // here and leaves TARGET alone.
        switch (CheckDatSource(source, &reason)) {
            case DatSourceKind::Unreadable:
                return Fail(sourceIo, dat_notices::kBadFileName, reason);
            case DatSourceKind::NotDat:
                // A .cue or .bin named without --track gets a hint toward the tracks command
                // instead of the bare not-DAT notice.
                if (IsDiscImageName(source))
                    return Fail(sourceIo, dat_notices::kNotDat,
                                "a disc image: name its track with --track N (tolvane-cli tracks "
                                "lists them)");
                return Fail(sourceIo, dat_notices::kNotDat, "");
            case DatSourceKind::Dat:
                break;
        }
    }

    // An interruption stops after the pack being copied and puts nothing in place.
    CatchInterruptions();
    // Packs already copied are dropped on a stop, so an interrupted run puts no TARGET in place,
    // as the message printed below says.
    options.keepPacksOnStop = false;

    const bool showProgress = !io.quiet && ::isatty(STDERR_FILENO) == 1;
    // The last progress text drawn; a position that gives the same text again is not redrawn.
    std::string shown;
    const DatConversion result = ConvertDatFile(
        source, target,
        [&](std::int64_t position, std::int64_t length) {
            if (showProgress) {
                const std::string text =
                    std::string(Tr("変換中...")) +
                    Format0_00(static_cast<double>(position) / static_cast<double>(length) * 100) +
                    "%";
                if (text != shown) {
                    // The carriage return goes back to the line's start, so each percentage
                    // overwrites the one before (position 1162 of 4648 is 25 percent).
                    std::fprintf(stderr, "\r%s", text.c_str());
                    shown = text;
                }
            }
            // The callback's result tells the conversion to go on: true as long as no interrupting
            // signal has been recorded.
            return InterruptingSignal() == 0;
        },
        options);
    // Ends the progress line, so the next message on stderr starts on a line of its own.
    if (!shown.empty()) std::fputc('\n', stderr);

    if (result.outcome == DatOutcome::Stopped) {
        std::fputs("tolvane-cli dat2mpg: interrupted, nothing written\n", stderr);
        // Follows the shell convention of 128 plus the signal number, so SIGINT (2) gives exit
        // status 130.
        return 128 + InterruptingSignal();
    }
    // A failure is the source's when reading it failed or it holds no pack, else the target's.
    const bool sourceFailed = result.outcome == DatOutcome::SourceUnreadable ||
                              result.outcome == DatOutcome::ReadFailed ||
                              result.outcome == DatOutcome::NoPack;
    // Only an outcome that has a notice is a failure; past this line the conversion succeeded.
    if (const auto notice = dat_notices::NoticeFor(result.outcome))
        return Fail(About(io, sourceFailed ? given : target), notice->message, result.reason);
    // A cut-off last pack is told, and the conversion still succeeded: the target holds all the
    // source has.
    if (result.shortPackBytes > 0)
        PrintFailure(About(io, given), dat_notices::CutPackNotice().message,
                     std::to_string(result.shortPackBytes) + " of 2324 bytes appended as read");
    return kExitOk;
}

}  // namespace

// The table row: setUp declares the operands and options on the parser and returns the closure
// that runs once the command line has been parsed.
Subcommand Dat2MpgCommand() {
    return {"dat2mpg", "dat2mpg SOURCE TARGET", "convert a Video-CD DAT file to MPEG", kDatUsage,
            [](CLI::App& command) -> std::function<int()> {
                struct Args {
                    std::vector<std::string> files;
                    OutcomeOptions outcome;
                    int track = 0;
                };
                // The arguments live in a shared object because the parser fills them and the
                // returned closure reads them after this set-up function has returned.
                auto args = std::make_shared<Args>();
                command.add_option("FILE", args->files);
                args->outcome.AddTo(command);
                command.add_option("--track", args->track);
                // `command` is captured by reference, so the parser must outlive the closure.
                return [args, &command] {
                    if (auto refused = RefuseLeftOvers(command, "SOURCE and TARGET"))
                        return *refused;
                    // Any count other than two operands, fewer or more, prints the help with exit
                    // status 2; leftovers are refused first, so an unknown option is named
                    // instead.
                    if (args->files.size() != 2) return MissingOperands(command);
                    const std::string& source = args->files[0];
                    const std::string& target = args->files[1];
                    // The JSON record gets OutputPath, and Track when one was given, before
                    // ConvertDat runs, so a failed conversion's record names them too.
                    return ReportOutcome(args->outcome, source,
                                         [&](const Output& io, Json& record) {
                                             record["OutputPath"] = target;
                                             if (args->track > 0) record["Track"] = args->track;
                                             return ConvertDat(io, source, target, args->track);
                                         });
                };
            }};
}

}  // namespace tolvane::cli
