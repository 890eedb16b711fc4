// Times the GOP report viewer on a report file that the caller names: tolvane-bench-gop-view
// REPORT. Prints, in milliseconds, the load (text shown, caret at the summary, the window drawn),
// a text search from the top for a text that stands only in the summary, and every closed-GOP
// jump from the top to the last one with the number of jumps. Runs on Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "gop/ui/GopReportViewer.h"
#include "notify/Interaction.h"
#include "settings/SettingsFile.h"

namespace {

class CountingInteraction : public tolvane::Interaction {
  public:
    int beeps = 0;
    void ShowMessage(const std::string&) override {}
    void Remark(const std::string&) override {}
    bool AskOkCancel(const std::string&) override { return true; }
    void Beep() override { ++beeps; }
    std::optional<std::string> AskOpenFileName(const tolvane::FileDialogRequest&) override {
        return {};
    }
    std::optional<std::string> AskSaveFileName(const tolvane::FileDialogRequest&) override {
        return {};
    }
    bool MascotAvailable() override { return false; }
    void SendScript(const std::string&) override {}
};

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// The process's processor time in milliseconds (what a loaded machine does not inflate).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPORT\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path settingsFolder =
        std::filesystem::temp_directory_path() / "tolvane-bench-gop-view";
    std::filesystem::create_directories(settingsFolder);
    tolvane::SettingsFile settings{
        tolvane::SettingsLocation{settingsFolder, "tolvane", settingsFolder}};
    CountingInteraction ui;
    tolvane::GopReportViewer view(settings, ui);
    view.show();

    auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuMs();
    view.Load(QString::fromLocal8Bit(argv[1]));
    view.repaint();
    QApplication::processEvents();
    const double load = Ms(t0);
    const double loadCpu = CpuMs() - cpu0;

    view.SetCaretPosition(0);
    view.findChild<QLineEdit*>("SerchTextText")->setText(QStringLiteral("sequence header count"));
    t0 = std::chrono::steady_clock::now();
    view.SearchText();
    QApplication::processEvents();
    const double search = Ms(t0);

    view.SetCaretPosition(0);
    int jumps = 0;
    t0 = std::chrono::steady_clock::now();
    for (const int before = ui.beeps; ui.beeps == before; ++jumps) view.JumpToNextClosedGop();
    QApplication::processEvents();
    const double stepping = Ms(t0);

    const int lines =
        static_cast<int>(view.findChild<QPlainTextEdit*>("GOPViewText")->document()->blockCount());
    std::printf(
        "%d lines: load %.0f ms (processor %.0f ms), search %.1f ms, %d closed-GOP jumps "
        "%.1f ms\n",
        lines, load, loadCpu, search, jumps - 1, stepping);
    view.close();
    std::filesystem::remove_all(settingsFolder);
    return 0;
}
