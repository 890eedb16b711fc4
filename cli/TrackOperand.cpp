/*
 * Decides how a FILE operand is read. With --track it is one track of a disc image; without it, it
 * is a .DAT file read in place, or else a plain stream file. OpenTrackOperand returns a
 * TrackStream over the chosen sectors, or an exit status after a printed failure, or neither; with
 * neither, the caller reads the path as a stream. AddTrackOption and AddTrackKeys keep the option
 * and the JSON keys alike for the commands that use them.
 */
#include "TrackOperand.h"

#include <CLI/CLI.hpp>

#include "analysis/OpenFile.h"
#include "analysis/notices/OpenNotices.h"
#include "common/FileReader.h"
#include "dat/DatConversion.h"
#include "disc/DiscImage.h"

namespace tolvane::cli {

const char* const kTrackHelp =
    "\n"
    "A Video-CD .DAT file is read in place, through its sectors (nothing is written), and so is\n"
    "a track of a disc image:\n"
    "  --track N     read track N of a disc image (a .cue sheet with its .bin, or a lone .bin of\n"
    "                raw Mode 2 sectors), numbered as on the disc (tolvane-cli tracks lists them)\n"
    "Positions are then those of the MPEG stream that dat2mpg writes from the same track.\n";

void AddTrackOption(CLI::App& command, int& track) { command.add_option("--track", track); }

void AddTrackKeys(Json& record, int track) {
    // Track 0 means --track was not given, so a record about a .DAT file carries only PositionsIn.
    if (track > 0) record["Track"] = track;
    record["PositionsIn"] = "ConvertedStream";
}

TrackOperand OpenTrackOperand(const Output& io, const std::string& path, int track) {
    TrackOperand out;
    if (track > 0) {
        const DiscImage image = ReadDiscImage(path);
        if (!image.Ok()) {
            out.failed =
                Fail(io, messages::kBadFileName, "not a readable disc image: " + image.error);
            return out;
        }
        // The refusal text is empty when the track exists and can be read; otherwise it becomes
        // the failure line.
        if (const std::string refusal = TrackRefusal(image, track); !refusal.empty()) {
            out.failed = Fail(io, messages::kBadMpegFile, refusal);
            return out;
        }
        const DiscTrack& chosen = *image.Track(track);
        out.stream = std::make_unique<TrackStream>(chosen.file, chosen.extent);
    } else if (CheckDatSource(path) == DatSourceKind::Dat) {
        out.stream = std::make_unique<TrackStream>(path);
    } else if (IsDiscImageName(path)) {
        // A disc image is named with its track; an MPEG stream that happens to be called .bin is
        // read as a stream.
        FileReader head(path);
        // A .bin whose first 15 bytes read as MPEG is left to the stream reader, and so is one
        // that cannot be opened: both return neither stream nor failure.
        if (head.Ok() && KindOfFileHead(head.Read(1, 15)) == FileKind::Mpeg) return out;
        if (!head.Ok()) return out;
        out.failed = Fail(io, messages::kBadMpegFile,
                          "a disc image: name its track with --track N (tolvane-cli tracks "
                          "lists them)");
        return out;
    } else {
        return out;
    }
    // Both the disc-track and the .DAT paths end here, so a stream that failed to open is reported
    // once and dropped.
    if (!out.stream->Ok()) {
        out.failed = Fail(io, messages::kBadFileName, out.stream->Reason());
        out.stream.reset();
    }
    return out;
}

}  // namespace tolvane::cli
