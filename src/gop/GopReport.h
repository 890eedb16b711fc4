// The GOP report: the body lines the scan's headers give, the summary, and the report file
// "GopViewTmp.txt" (code page 932, every line ended by CR LF).
//
// Body lines, in file order:
//   picture            "     " + type text + temporal_reference          ("     B : 2")
//   sequence header    "SH----------------B3----------------", then "  Video Stream Type : ",
//                      "  Frame Width : ", "  Frame Height : ", "  Aspect Ratio : ",
//                      "  Frame Rate : ", "  Video Bit Rate : " … " bit/sec",
//                      "  VBV Buffer Size : " … " Bytes"
//   display extension  "  Display Width : ", "  Display Height : "
//   GOP header         "GOPH--------------B8----------------", "  GOP No." + number,
//                      "  Time Code h:m:s:p" + TimeCodeFrameText, "  Closed GOP True|False",
//                      "  Broken Link True|False"
// The summary follows, after a stop or a read failure as well (WriteGopSummary). Numbers are plain
// decimals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/NewFile.h"
#include "gop/GopScanner.h"

namespace tolvane {

// Where the report's lines go: one call a line, in UTF-8, without its line end.
class GopReportOutput {
  public:
    virtual ~GopReportOutput() = default;
    virtual void Line(std::string_view text) = 0;
};

// The body lines of the headers the scan meets.
class GopReportBody : public GopScanListener {
  public:
    explicit GopReportBody(GopReportOutput& out) : out_(out) {}
    void Picture(std::int64_t position, const syntax::PictureHeader& header,
                 std::int64_t size) override;
    void SequenceHeader(const GopSequenceHeaderEvent& event) override;
    void DisplayExtension(const GopDisplayExtensionEvent& event) override;
    void GopHeader(const GopHeaderEvent& event) override;

  private:
    GopReportOutput& out_;
    std::string line_;
};

// The summary: two empty lines, "File Name : " + `filePath`, the last sequence header's values
// (and display size), the first audio frame header (one empty line when none was found), the
// time-code mode of the last GOP header and the three counts, ending with
// "Max Frame Count in GOP : ".
void WriteGopSummary(const GopScanState& state, std::string_view filePath, GopReportOutput& out);

// The whole text as one string, lines ended by LF (tests, the command line).
class GopReportText : public GopReportOutput {
  public:
    void Line(std::string_view text) override;
    std::string text;
};

inline constexpr const char* kGopReportFileName = "GopViewTmp.txt";

// The report file in `folder`, the folder where the program keeps its own files.
std::filesystem::path GopReportPath(const std::filesystem::path& folder);

// The report written as a file: code page 932, CR LF, buffered; the file replaces `target` only
// at Commit() (NewFile), so an earlier report stays whole until the new one is complete.
class GopReportFile : public GopReportOutput {
  public:
    // Creates the temporary file beside `target` (whose folder must exist); see Ok(). A target
    // that is the scanned stream `source` (by any link or path) is refused.
    explicit GopReportFile(const std::filesystem::path& target,
                           std::optional<FileIdentity> source = std::nullopt);

    bool Ok() const { return file_.Ok() && writeError_.empty(); }
    // Why the file could not be made (None once it was, whatever the writes did).
    NewFileFailure Failure() const { return file_.Failure(); }
    std::string Reason() const { return writeError_.empty() ? file_.Reason() : writeError_; }

    void Line(std::string_view text) override;
    // Writes what is buffered and puts the file in place; false when any write failed.
    bool Commit();

  private:
    void Flush();

    NewFile file_;
    std::int64_t written_ = 0;
    std::string writeError_;  // the system's text for the first write that failed
    std::string buffer_;
};

}  // namespace tolvane
