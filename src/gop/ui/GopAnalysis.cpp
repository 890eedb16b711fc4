/*
 * Runs the GOP analysis command from the main window: it asks for a file, creates the report file,
 * shows the range window, then scans either the whole file or the shown disc track under a
 * progress window, writes the summary, puts the report in place and shows it in the viewer.
 * DisabledWindow keeps the main window disabled for the run, and WindowObserver lets pending
 * window events run during the scan and turns a stop flag of -1 into a stop. The stop flag, range
 * and settings are references shared with the caller. The viewer is created when none exists and
 * reused otherwise.
 */
#include "gop/ui/GopAnalysis.h"

#include <QApplication>
#include <QWidget>
#include <optional>

#include "gop/GopReport.h"
#include "gop/notices/GopNotices.h"
#include "gop/ui/GopRangeDialog.h"
#include "gop/ui/GopReportViewer.h"
#include "notify/Interaction.h"
#include "settings/SettingsFile.h"
#include "ui/BusyPointer.h"
#include "ui/ProgressWindow.h"
#include "ui/Translations.h"

namespace tolvane {
namespace {

// The main window disabled (and repainted at once) for the length of a scope.
class DisabledWindow {
  public:
    // repaint() draws the disabled state at once instead of waiting for the event loop, which the
    // blocking dialogs that follow would hold up.
    explicit DisabledWindow(QWidget* window) : window_(window) {
        if (window_) {
            window_->setEnabled(false);
            window_->repaint();
        }
    }
    ~DisabledWindow() { Enable(); }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;
    // Enable can be called early, before a message box or when the scan ends; clearing window_
    // makes the destructor's later call do nothing.
    void Enable() {
        if (window_) window_->setEnabled(true);
        window_ = nullptr;
    }

  private:
    // A QPointer reads null if the window is destroyed during the run, so Enable then touches
    // nothing.
    QPointer<QWidget> window_;
};

// The scan's pauses in the window: pending events run before each window of the file and after
// each GOP header; the stop button and the progress window's close box set StopFlag there.
class WindowObserver : public GopScanObserver {
  public:
    WindowObserver(std::int16_t& stopFlag, ProgressWindow& progress)
        : stopFlag_(stopFlag), progress_(progress) {}
    // Once the flag is -1 this returns false without running events, and the scan stops before
    // reading the next window.
    bool BeforeWindow() override {
        if (stopFlag_ == -1) return false;
        QApplication::processEvents();
        return true;
    }
    void WindowRead(double fraction) override { progress_.ShowFraction(fraction); }
    // Events run first, so a stop clicked while the header was being read is seen in this same
    // call.
    bool AfterGopHeader() override {
        QApplication::processEvents();
        return stopFlag_ != -1;
    }

  private:
    std::int16_t& stopFlag_;
    ProgressWindow& progress_;
};

FileDialogRequest OpenDialog(const std::string& fileName) {
    FileDialogRequest request;
    request.title = N_("MPEGファイルの選択");
    request.filter =
        N_("MPEGファイル|*.MPG;*.MPEG;*.DAT;*.VOB;*.M2V;*.M1V;*.M2P|すべてのファイル (*.*)|*.*");
    request.defaultExtension = ".MPG";
    request.fileName = fileName;
    request.fileMustExist = true;
    return request;
}

}  // namespace

GopAnalysis::GopAnalysis(QWidget* mainWindow, GopPercentRange& range, std::int16_t& stopFlag,
                         SettingsFile& settings, Interaction& interaction)
    : mainWindow_(mainWindow),
      range_(range),
      stopFlag_(stopFlag),
      settings_(settings),
      interaction_(interaction) {}

std::filesystem::path GopAnalysis::ReportPath() const { return GopReportPath(settings_.Folder()); }

void GopAnalysis::AnalyseGops(std::string& dialogFileName,
                              const std::optional<ShownGopTrack>& shown) {
    // Over the main window only: the file dialog and the range window wait for the user.
    BusyPointerOver busy(mainWindow_);
    // Reset before the dialog, so a stop left over from an earlier run does not end this one at
    // once.
    stopFlag_ = 0;
    DisabledWindow disabled(mainWindow_);

    const auto chosen = interaction_.AskOpenFileName(OpenDialog(dialogFileName));
    // Cancel or an empty name leaves dialogFileName as it was; the scope guards restore the
    // pointer and enable the window.
    if (!chosen || chosen->empty()) return;
    dialogFileName = *chosen;
    // Only a name equal, as a string, to the shown image's path scans the track; any other name is
    // scanned as a whole file.
    const bool ofTrack = shown && *chosen == shown->track.image;
    const std::string name = ofTrack ? shown->name : *chosen;

    const std::filesystem::path reportPath = ReportPath();
    // The report lives in the settings folder, which is created first in case it does not exist
    // yet.
    settings_.MakeFolder();
    GopReportFile report(reportPath, IdentityOf(std::filesystem::path(*chosen)));
    // The window is enabled and the pointer restored before the message, so the message box does
    // not stand over a disabled, busy window.
    if (!report.Ok()) {
        disabled.Enable();
        busy.Restore();
        interaction_.ShowMessage(gop_notices::kReportUnwritable);
        return;
    }

    // Modal: range_ holds the chosen percentages when it returns.
    ShowRangeWindow(range_, mainWindow_);

    // The inner scope destroys the observer and the progress window before the summary is written.
    GopScanResult result;
    {
        ProgressWindow progress(mainWindow_, stopFlag_, TrQ("GOP解析"), TrQ("解析中..."));
        progress.ShowOverOwner();
        progress.ShowFraction(0);
        WindowObserver observer(stopFlag_, progress);
        GopReportBody body(report);
        if (ofTrack) {
            TrackStream track(shown->track.track.file, shown->track.track.extent);
            result = ScanGopTrack(track, range_.StartPercent, range_.EndPercent, body, observer,
                                  windowBytes);
        } else {
            result = ScanGopFile(*chosen, range_.StartPercent, range_.EndPercent, body, observer,
                                 windowBytes);
        }
        disabled.Enable();
        progress.hide();
        progress.close();
    }
    busy.Restore();

    // Written after a stop or a failed read as well, so the report keeps what was read.
    WriteGopSummary(result.state, name, report);
    if (!report.Commit()) {
        interaction_.ShowMessage(gop_notices::kReportUnwritable);
        return;
    }
    LoadGopReport(QString::fromStdString(reportPath.string()));
    // The messages come after the viewer is shown, so the partial report is already on screen.
    if (result.end == GopScanEnd::Unreadable) interaction_.ShowMessage(gop_notices::kBadFileName);
    if (result.end == GopScanEnd::ReadFailed) interaction_.ShowMessage(gop_notices::kReadFailed);
}

void GopAnalysis::LoadGopReport(const QString& path) {
    // The viewer deletes itself on close, and the QPointer then reads null, so a fresh viewer is
    // made.
    if (!viewer_) viewer_ = new GopReportViewer(settings_, interaction_);
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
    viewer_->Load(path);
}

void GopAnalysis::CloseViewer() {
    if (viewer_) viewer_->close();
}

}  // namespace tolvane
