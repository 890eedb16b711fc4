// The GOP analysis in the windows: the menu command "GOP解析" (AnalyseGops) with its file
// dialog, the range window and the progress window, and the report viewer it shows at the end.
#pragma once

#include <QPointer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "disc/DiscImage.h"
#include "gop/GopScanner.h"
#include "gop/ui/GopReportViewer.h"

class QWidget;

namespace tolvane {

class Interaction;
class SettingsFile;

// The disc image's track shown in the main window, read in place: the GOP analysis of its image
// scans the track, named `name` in the report.
struct ShownGopTrack {
    ImageTrack track;
    std::string name;
};

class GopAnalysis {
  public:
    // `mainWindow` is disabled during a run and owns the range and progress windows.
    // `range` is the analysis range the range window edits; `stopFlag` the program's stop
    // request, which the progress window's stop button sets to -1.
    GopAnalysis(QWidget* mainWindow, GopPercentRange& range, std::int16_t& stopFlag,
                SettingsFile& settings, Interaction& interaction);

    // The menu command "GOP解析". `dialogFileName` is the name that the main window's shared file
    // dialog holds: it is offered again and keeps the chosen file.
    //  1. busy pointer over the main window (not over the dialog and the range window), StopFlag
    //     0, the main window disabled;
    //  2. the open dialog "MPEGファイルの選択" (cancel ends here);
    //  3. the report file created beside "GopViewTmp.txt" (on failure the message
    //     "テンポラリファイルに書き込みができません。" and the end);
    //  4. the range window;
    //  5.-11. the progress window "GOP解析" over the scan of the range, pending window events let
    //     run before each window of the file and after each GOP header, where a stop is seen;
    //  12. the main window enabled, the progress window closed, the pointer back, the summary
    //     written and the report put in place, then shown in the viewer.
    // A file that cannot be opened or read after the dialog is told by a message after the
    // report of what was read is shown. The image of `shown` chosen in the dialog scans its track
    // (positions and percentages those of the extracted stream).
    void AnalyseGops(std::string& dialogFileName,
                     const std::optional<ShownGopTrack>& shown = std::nullopt);

    // Shows the viewer (created when there is none) with the report at `path`.
    void LoadGopReport(const QString& path);
    // Closes the viewer when it is open (it saves its place).
    void CloseViewer();
    GopReportViewer* Viewer() const { return viewer_; }

    // "GopViewTmp.txt" in the folder of the settings file: the executable's folder, or the user's
    // configuration folder for an installed program.
    std::filesystem::path ReportPath() const;
    // The scan's window size; tests make it small.
    std::size_t windowBytes = kGopWindowBytes;

  private:
    QWidget* mainWindow_;
    GopPercentRange& range_;
    std::int16_t& stopFlag_;
    SettingsFile& settings_;
    Interaction& interaction_;
    QPointer<GopReportViewer> viewer_;
};

}  // namespace tolvane
