// Opening and analysing one file: the part of the main window's ShowFile / OpenFile that needs no
// window, shared by the main window and `tolvane-cli info`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/FrameCount.h"
#include "analysis/MpegInfo.h"
#include "common/FileReader.h"
#include "disc/TrackStream.h"
#include "media/MediaCommands.h"

namespace tolvane {

enum class FileKind { None, Mpeg, Dat };

// The kind of a file by its first bytes (up to 15 are looked at): "MPEG" when the first six are
// 00 00 01 BA 21 00 exactly (an MPEG-1 pack start; an MPEG-2 pack, 00 00 01 BA 44 …, is not),
// "DAT" when bytes 1-4 are "RIFF" and bytes 9-15 are "CDXAfmt", otherwise none.
FileKind KindOfFileHead(std::string_view head);

// The recovery file of an MPEG file: a name ending in ".MPG" or ".DAT" (any letter case) gets
// ".TVN" in place of those four characters, any other name gets ".TVN" appended ("" -> ".TVN").
std::string RecoveryFilePath(std::string_view mpegFileName);

// What the comment box shows for a stored comment: the text up to its first NUL, or, when the
// comment holds a NUL and starts (within its first 21 characters) with a two-character length
// prefix (the two characters' code page 932 codes, high then low) that matches the rest, the last
// L characters.
std::string DisplayedComment(std::string_view comment);

// The texts of the play time box ("0.00") and the frame count box.
std::string PlayTimeText(const MpegInfo& info);
std::string FrameCountText(const MpegInfo& info);

// The estimated video bit rate as the "#0" text of VideoBitRateCalc: with S the file size, T the
// play time text read back as a number, P the video pack size and A the number at the start of
// the audio bit rate text, 1000 × round-half-even(8 × (S / 1000 × 0.9853515625 / T − A / 1000 /
// 8)) when P and T are both non-zero, otherwise "0".
std::string EstimatedVideoBitRateText(std::uint64_t fileSize, const MpegInfo& info);

// The analysis report, lines joined by CR LF (no CR LF after the last line, the shown comment).
// `fileName` is the text of the file-name box. The report the window saves is always in these
// Japanese words, which files and scripts rely on; `translated` gives its labels in the chosen
// language for a reader at the terminal.
std::string BuildReportText(std::string_view fileName, const MpegInfo& info,
                            std::string_view shownComment, bool translated = false);

enum class OpenResult {
    Analysed,    // `info` and everything derived from it are filled
    Unreadable,  // the file cannot be opened or read
    NotMpeg,     // the first bytes are not those of an MPEG-1 program stream (nor a DAT file)
    DatFile,     // a Video-CD DAT file: the caller converts it (or refuses it)
};

struct FileAnalysis {
    OpenResult result = OpenResult::Unreadable;
    MpegInfo info;                      // the new CurrentInfo (only when Analysed)
    std::string shownComment;           // what MpegComment shows
    std::string playTimeText;           // NumberOfTimes, "0.00"
    std::string frameCountText;         // NumberOfFrames
    std::string estimatedVideoBitRate;  // VideoBitRateCalc, "#0"
    std::string reportText;             // ReportText, CR LF between lines
    std::string recoveryFilePath;       // RecoveryFilePath(path) (when Analysed)
    std::string reason;                 // system error text when Unreadable, else ""
    bool frameCountFailed = false;      // the media service could not open the file
    std::uint64_t fileSize = 0;         // S of the estimate
};

struct AnalyseOptions {
    // False after a DAT conversion: the new file is analysed without a further check of its kind.
    bool checkKind = true;
    // False where the frame count and play time are not needed (the padded copy) or are counted
    // later (the main window, beside its own thread): the media service is not asked, which
    // spares a walk over the whole stream; both stay 0 until ApplyFrameCount.
    bool countFrames = true;
    // How the frame count is had, from the file as the analysis opened it (`path` names it);
    // empty: the media service is asked (CountFramesWithMedia).
    std::function<FrameCount(FileReader& file, const std::string& path)> frameCounter;
};

// Opens and analyses `path` as ShowFile does, in its order, and derives RecoveryFilePath: reads
// the head of the file (an empty file reads fine and fails the kind test), tests its kind (unless
// options.checkKind is false), runs the stream scanner with its media queries, and derives the
// shown comment, the report, the play time and frame count texts, the estimate and the recovery
// file path. Tells nobody anything: AnalyseFile (analysis/notices/OpenNotices.h) is the window's
// operation.
FileAnalysis AnalyseMpegFile(const std::string& path, MediaCommands& media,
                             const AnalyseOptions& options = {});

// Analyses a Video-CD track read in place (a .DAT file, or a track of a disc image) as
// AnalyseMpegFile analyses the stream its conversion writes: the kind is that of the stream's
// first bytes, the frame count comes from the scan's own pass (unless options.countFrames is
// false), and positions are those of the converted stream. `name` names the track in the record
// and the report; the recovery file path stays empty (a track is never rewritten).
FileAnalysis AnalyseTrack(TrackStream& track, const std::string& name,
                          const AnalyseOptions& options = {});

// Puts a frame count into an analysis and derives again what depends on it: the record's
// FrameCount and PlayTimeMs, frameCountFailed, the play time and frame count texts, the report and
// the estimate. A count that failed or was stopped gives 0 frames and 0 ms, as a media service
// that cannot open the file does.
void ApplyFrameCount(FileAnalysis& analysis, const FrameCount& count);

}  // namespace tolvane
