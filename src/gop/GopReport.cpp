/*
 * Turns the scan's header events and its final state into report lines, and sends each line to a
 * GopReportOutput sink. The sink either gathers the lines into one LF-ended string or buffers them
 * for a file. GopReportBody and WriteGopSummary build every line through Say, which reuses one
 * string for the caption, the value and an optional unit. GopReportFile converts non-ASCII lines
 * with Utf8ToSjis and ends each line with CR LF. It writes its buffer at a growing offset, and the
 * file is put in place only by Commit, after a last Flush.
 */
#include "gop/GopReport.h"

#include <cerrno>
#include <cstring>

#include "common/Sjis.h"
#include "gop/GopTexts.h"

namespace tolvane {
namespace {

// Line flushes once the buffer holds at least this many bytes (65,536), so each write except the
// one from Commit is at least this large.
constexpr std::size_t kFileBufferBytes = 1 << 16;

// Appends the decimal text of a number.
void Append(std::string& line, std::int64_t value) { line += std::to_string(value); }

// One line made of a caption and a value.
template <typename Value>
void Say(GopReportOutput& out, std::string& line, std::string_view caption, const Value& value,
         std::string_view unit = {}) {
    // Assigning, rather than appending, drops the previous line's text while keeping the buffer's
    // capacity.
    line.assign(caption);
    // The choice is made at compile time: integral values become plain decimals through Append,
    // and text values are appended as they are.
    if constexpr (std::is_integral_v<Value>) {
        Append(line, value);
    } else {
        line += value;
    }
    line += unit;
    out.Line(line);
}

// Treats any byte with the high bit set as non-ASCII; an empty text counts as ASCII.
bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void GopReportBody::Picture(std::int64_t, const syntax::PictureHeader& header, std::int64_t) {
    // Five spaces, then the type text followed directly by the temporal reference, as in "     B :
    // 2"; the position and size arguments are not used.
    line_.assign("     ");
    line_ += GopPictureTypeText(header.codingType);
    Append(line_, header.temporalReference);
    out_.Line(line_);
}

void GopReportBody::SequenceHeader(const GopSequenceHeaderEvent& event) {
    const syntax::SequenceHeader& h = event.header;
    out_.Line("SH----------------B3----------------");
    // event.mpeg2 is the scanner's flag at the moment of this header, so it reflects only the
    // extension start codes met earlier in the range.
    Say(out_, line_, "  Video Stream Type : ", event.mpeg2 ? "MPEG-2" : "MPEG-1");
    Say(out_, line_, "  Frame Width : ", h.horizontalSize);
    Say(out_, line_, "  Frame Height : ", h.verticalSize);
    Say(out_, line_, "  Aspect Ratio : ", GopAspectRatioText(event.aspectIndex));
    Say(out_, line_, "  Frame Rate : ", GopFrameRateText(h.frameRateCode));
    Say(out_, line_, "  Video Bit Rate : ", h.BitRate(), " bit/sec");
    Say(out_, line_, "  VBV Buffer Size : ", h.VbvBufferSize(), " Bytes");
}

void GopReportBody::DisplayExtension(const GopDisplayExtensionEvent& event) {
    Say(out_, line_, "  Display Width : ", event.extension.displayHorizontalSize);
    Say(out_, line_, "  Display Height : ", event.extension.displayVerticalSize);
}

void GopReportBody::GopHeader(const GopHeaderEvent& event) {
    const syntax::GopHeader& g = event.header;
    out_.Line("GOPH--------------B8----------------");
    // Numbers count from 0 for the first GOP header of the range, so the first line reads "  GOP
    // No.0".
    Say(out_, line_, "  GOP No.", event.number);
    line_.assign("  Time Code ");
    // No zero padding: hours 1, minutes 2, seconds 3 and picture 4 give "  Time Code 1:2:3:4",
    // followed by TimeCodeFrameText.
    for (const int part : {g.hours, g.minutes, g.seconds}) {
        Append(line_, part);
        line_ += ':';
    }
    Append(line_, g.pictures);
    line_ +=
        TimeCodeFrameText(g.hours, g.minutes, g.seconds, g.pictures, event.frameRate, g.dropFrame);
    out_.Line(line_);
    Say(out_, line_, "  ", ClosedGopText(g.closedGop));
    Say(out_, line_, "  ", BrokenLinkText(g.brokenLink));
}

void WriteGopSummary(const GopScanState& state, std::string_view filePath, GopReportOutput& out) {
    std::string line;
    // Decoded again from the stored bytes of the last sequence header met in the range.
    const syntax::SequenceHeader h = syntax::ReadSequenceHeader(state.sequence);
    out.Line("");
    out.Line("");
    Say(out, line, "File Name : ", filePath);
    out.Line("");
    Say(out, line, "Video Stream Type : ", state.StreamTypeText());
    Say(out, line, "Frame Width : ", h.horizontalSize);
    Say(out, line, "Frame Height : ", h.verticalSize);
    // Uses the same index formula as the scanner's sequence header event, with the table offset as
    // it stands at the end of the scan.
    Say(out, line,
        "Aspect Ratio : ", GopAspectRatioText(state.aspectTableOffset + h.aspectRatioCode));
    Say(out, line, "Frame Rate : ", GopFrameRateText(h.frameRateCode));
    Say(out, line, "Video Bit Rate : ", h.BitRate(), " bit/sec");
    Say(out, line, "VBV Buffer Size : ", h.VbvBufferSize(), " Bytes");
    if (state.HasDisplaySize()) {
        const syntax::SequenceDisplayExtension display = state.Display();
        Say(out, line, "Display Width : ", display.displayHorizontalSize);
        Say(out, line, "Display Height : ", display.displayVerticalSize);
    }
    if (const auto& audio = state.audio) {
        Say(out, line, "Audio Stream Type : ", AudioLayerText(audio->layerCode));
        // Layer code 0 is the reserved layer, so no bit rate line is written for it.
        if (audio->layerCode != 0)
            Say(out, line,
                "Audio Bit Rate : ", AudioBitRateText(audio->layerCode, audio->bitRateIndex));
        Say(out, line, "Sampling Rate : ", AudioSamplingRateText(audio->samplingRateIndex));
        Say(out, line, "Mode : ", AudioModeText(audio->mode));
    } else {
        // A single empty line takes the place of the whole audio block.
        out.Line("");
    }
    out.Line("");
    // The drop-frame flag of the most recent GOP header.
    Say(out, line, "Time Code : ", TimeCodeModeText(state.dropFrame));
    out.Line("");
    Say(out, line, "GOP Header Count : ", state.gopHeaderCount);
    Say(out, line, "Sequence Header Count : ", state.sequenceHeaderCount);
    Say(out, line, "Max Frame Count in GOP : ", state.maxPictureCount);
}

// The text stays in UTF-8, and each line is ended by a single LF.
void GopReportText::Line(std::string_view line) {
    text += line;
    text += '\n';
}

std::filesystem::path GopReportPath(const std::filesystem::path& folder) {
    return folder / kGopReportFileName;
}

GopReportFile::GopReportFile(const std::filesystem::path& target,
                             std::optional<FileIdentity> source)
    : file_(target, SystemFileIo(), source) {}

void GopReportFile::Line(std::string_view text) {
    // Only the file path can hold characters beyond ASCII.
    if (IsAscii(text)) {
        // ASCII text is the same in code page 932, so it is appended unchanged.
        buffer_ += text;
    } else {
        buffer_ += Utf8ToSjis(text);
    }
    buffer_ += "\r\n";
    // The check runs after the line is appended, so the buffer can pass the threshold by up to one
    // line.
    if (buffer_.size() >= kFileBufferBytes) Flush();
}

void GopReportFile::Flush() {
    // Once Ok is false (the file was not made, or an earlier write failed), writes are skipped, so
    // writeError_ keeps the first failure.
    if (Ok() &&
        !file_.Io().WriteAt(file_.fd(),
                            {reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()},
                            written_))
        writeError_ = std::strerror(errno);
    // The offset advances and the buffer is emptied even when nothing was written, so memory stays
    // bounded after a failure.
    written_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

bool GopReportFile::Commit() {
    // The buffered tail must reach the file first; the && skips file_.Commit when any write
    // failed.
    Flush();
    return Ok() && file_.Commit();
}

}  // namespace tolvane
