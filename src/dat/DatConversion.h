// Video-CD .DAT files and their conversion to a plain MPEG program stream.
//
// A .DAT file is a RIFF file of form type "CDXA" holding the raw 2352-byte sectors of a Video-CD
// track; the user data of each sector is one 2,324-byte MPEG pack. The conversion does not read
// the RIFF chunks or the sector headers: it searches the file for pack start codes and copies each
// pack it finds whole, leaving out every byte between packs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/FileIo.h"
#include "disc/TrackStream.h"
#include "syntax/VideoCd.h"

namespace tolvane {

// True when the first bytes of a file carry the DAT signature.
using syntax::vcd::IsDatFile;

// What the first 15 bytes of a chosen source say: it cannot be opened or read, or holds fewer than
// 15 bytes (a FIFO, a device or a folder is not opened at all); it is not a DAT file; it is one.
enum class DatSourceKind { Unreadable, NotDat, Dat };
DatSourceKind CheckDatSource(const std::string& path, std::string* reason = nullptr);

// The MPEG file proposed for a DAT file: the path without a final ".DAT" (any letter case), or
// an empty name when the path has no such ending.
std::string ProposedMpegPath(std::string_view datPath);

// Called after every copied pack with the 1-based source position just behind it and the source
// length; the answer is whether to go on.
using DatProgress = std::function<bool(std::int64_t position, std::int64_t length)>;

struct DatConversionOptions {
    // The source is read in blocks of this many bytes (the window on the source also holds one
    // pack more). Tests set small blocks to put start codes across block boundaries.
    std::size_t blockBytes = 1 << 20;
    // What a stop leaves: true, the whole packs copied so far replace the target (a shorter
    // stream); false, nothing is put in place, as after a failure.
    bool keepPacksOnStop = true;
    FileIo* io = nullptr;  // the system's calls when null
    // The part of the source that is converted: a track of a disc image (its raw sectors); the
    // whole file when unset. Progress then counts from the start of the part.
    std::optional<FileExtent> part;
};

enum class DatOutcome {
    Converted,          // every pack up to the end code (or the end of the source) is in the target
    Stopped,            // the progress answer asked to stop; see keepPacksOnStop
    NoPack,             // the source holds no pack: nothing was created or replaced
    SourceUnreadable,   // the source cannot be opened, or is not a regular file
    TargetIsSource,     // the target names the source itself (any link or path to it)
    TargetUnwritable,   // no file can be created beside the target, or the target is not a regular
                        // file
    TargetLinkRefused,  // the target is a symbolic link that is not followed: it leads to no file,
                        // or it is another user's in a sticky shared folder (`reason`)
    ReadFailed,         // reading the source failed part-way (or it got shorter)
    WriteFailed,        // writing, flushing or putting the target in place failed
};

struct DatConversion {
    DatOutcome outcome = DatOutcome::SourceUnreadable;
    std::int64_t packs = 0;  // whole packs in the target
    // A pack start found with fewer than 2,324 bytes of the source left (a last pack cut off by
    // the end of the file): the bytes that were there, 2,321 to 2,323. They end the target as
    // they were read, without filling; 0 when there was no such pack.
    std::int64_t shortPackBytes = 0;
    std::string reason;  // the system's text for a failure, else ""
};

// True when the outcome left the target holding the converted stream (a stop that kept its packs
// included).
bool TargetWritten(const DatConversion& result, const DatConversionOptions& options = {});

// Converts `sourcePath` into `targetPath`. Positions are tested in the order of a byte-by-byte
// search: from the start, a position whose four bytes are 00 00 01 BA begins a pack, which is
// copied whole; the search goes on right behind it, and otherwise one byte further. The search
// ends once fewer than 2,321 bytes are left from the position, and after a pack whose last four
// bytes are the program end code 00 00 01 B9. A pack that starts with fewer than 2,324 bytes left
// is appended as far as the file goes (shortPackBytes). A source in which no pack is found is
// a failure (NoPack) that leaves an existing target as it was.
//
// Nothing is created before the checks pass (the source a regular file, the target not the
// source and not anything but a regular file). The packs are written to a temporary file of our
// own beside the target, flushed to disk and renamed over the target at the end, so a failure
// or a kill leaves an earlier file of the target's name as it was, and nothing half-written under
// that name. Memory stays constant in the size of the source.
DatConversion ConvertDatFile(const std::string& sourcePath, const std::string& targetPath,
                             const DatProgress& progress, const DatConversionOptions& options = {});

}  // namespace tolvane
