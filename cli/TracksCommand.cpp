// tolvane-cli tracks [--json] IMAGE: the tracks of a Video-CD disc image.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "Records.h"
#include "analysis/notices/OpenNotices.h"
#include "disc/DiscImage.h"

namespace tolvane::cli {
namespace {

constexpr const char* kTracksHelp =
    "Usage: tolvane-cli tracks [--json] IMAGE\n"
    "\n"
    "List the tracks of a Video-CD disc image: a CUE sheet (.cue) with the .bin files of raw\n"
    "2,352-byte sectors it names, or a lone .bin of raw Mode 2 sectors (whose tracks are read\n"
    "from the Video-CD's entry table). Each line gives the track's number on the disc, its kind\n"
    "(MPEG; data, the Video-CD's file system; data (Mode 1); audio; not Mode 2), its length in\n"
    "sectors and its play time at the disc's speed of 75 sectors a second (mm:ss:ff). The MPEG\n"
    "tracks are read with --track N by info, check, gop, bitrate and dat2mpg. A sheet that\n"
    "cannot be read, is malformed, names a .bin that cannot be opened or a track beyond its\n"
    "file fails (exit status 1) with the reason.\n"
    "\n"
    "  --json        print the list as one JSON object: FilePath, Tracks (each with Number,\n"
    "                Kind, Sectors, Bytes, PlayTime and PlayTimeSeconds, FilePathOfTrack),\n"
    "                ExitStatus and Failures\n";

// mm:ss:ff of a number of sectors.
std::string DiscTime(std::int64_t sectors) {
    // There are 75 sectors to a second and 4,500 to a minute, and minutes are not wrapped. For
    // example, 4,577 sectors give 4577/4500 = 1 minute, 4577/75 = 61 and 61 % 60 = 1 second, and
    // 4577 % 75 = 2 frames: 01:01:02.
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                  static_cast<long long>(sectors / (75 * 60)),
                  static_cast<long long>(sectors / 75 % 60), static_cast<long long>(sectors % 75));
    return text;
}

// Prints the track table, or one JSON record with --json. With --json, a failure line is collected
// in `lines` and the record is still printed, with Tracks built from whatever image.tracks holds
// and the status folded in by AddOutcome.
int ListTracks(const std::string& path, bool json) {
    OutcomeLines lines;
    // Lines are gathered only in JSON mode; otherwise the pointer is null and failures print
    // directly.
    const Output io{stdout, stderr, path, false, json ? &lines : nullptr};
    const DiscImage image = ReadDiscImage(path);
    int status = kExitOk;
    if (!image.Ok())
        status = Fail(io, messages::kBadFileName, "not a readable disc image: " + image.error);
    if (!json) {
        // Plain output stops after the failure line, so the table header is printed only for a
        // readable image.
        if (status != kExitOk) return status;
        std::printf("%-6s %-14s %9s  %s\n", "Track", "Kind", "Sectors", "Play time");
        for (const DiscTrack& t : image.tracks)
            std::printf("%-6d %-14s %9lld  %s\n", t.number, DiscTrackKindText(t.kind),
                        static_cast<long long>(t.Sectors()), DiscTime(t.Sectors()).c_str());
        return status;
    }
    Json record = NewRecord(path);
    Json tracks = Json::array();
    for (const DiscTrack& t : image.tracks)
        tracks.push_back({{"Number", t.number},
                          {"Kind", DiscTrackKindText(t.kind)},
                          {"Sectors", t.Sectors()},
                          {"Bytes", t.extent.Length()},
                          {"PlayTime", DiscTime(t.Sectors())},
                          {"PlayTimeSeconds", t.PlaySeconds()},
                          {"FilePathOfTrack", t.file}});
    record["Tracks"] = std::move(tracks);
    AddOutcome(record, status, lines);
    RecordPrinter printer(JsonMode::Document, 1);
    printer.Print(record);
    return status;
}

}  // namespace

// The parser writes into `args` while parsing the command line, and the returned closure shares it
// through the shared_ptr. The values are therefore in place when the closure runs after parsing.
Subcommand TracksCommand() {
    return {"tracks", "tracks [--json] IMAGE", "list the tracks of a Video-CD disc image",
            kTracksHelp, [](CLI::App& command) -> std::function<int()> {
                struct Args {
                    bool json = false;
                    std::vector<std::string> files;
                };
                auto args = std::make_shared<Args>();
                command.add_flag("--json", args->json);
                command.add_option("IMAGE", args->files);
                // `command` is captured by reference, so the App must outlive the closure.
                return [args, &command] {
                    if (auto refused = RefuseLeftOvers(command, "exactly one IMAGE"))
                        return *refused;
                    // Leftover words are refused first. Then anything but exactly one IMAGE, none
                    // or several, gets the missing-operands answer.
                    if (args->files.size() != 1) return MissingOperands(command);
                    return ListTracks(args->files.front(), args->json);
                };
            }};
}

}  // namespace tolvane::cli
