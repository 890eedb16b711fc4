// Times the bit-rate window on a long stream: the analysis (read and model), the first drawing of
// all its pictures, and the replot of one pan step (what a drag or an arrow key costs), offscreen.
// Usage: tolvane-bench-bitrate-view FILE [SHOT.png]   (with SHOT, the shown window is saved to it,
// as the README's screenshot was made under Xvfb)
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>

#include "bitrate/CodedPictures.h"
#include "bitrate/VbvModel.h"
#include "bitrate/ui/BitrateWindow.h"
#include "bitrate/ui/PlotLibrary.h"
#include "notify/Interaction.h"

namespace {

class Silent : public tolvane::Interaction {
  public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void Remark(const std::string&) override {}
    bool AskOkCancel(const std::string&) override { return true; }
    void Beep() override {}
    std::optional<std::string> AskOpenFileName(const tolvane::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> AskSaveFileName(const tolvane::FileDialogRequest&) override {
        return std::nullopt;
    }
    bool MascotAvailable() override { return false; }
    void SendScript(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: tolvane-bench-bitrate-view FILE [SHOT.png]\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    auto read = tolvane::ReadCodedPictureFile(argv[1]);
    auto vbv = tolvane::ModelVbv(read.stream);
    const qint64 analysis = timer.elapsed();
    const std::size_t pictures = read.stream.pictures.size();

    Silent ui;
    tolvane::BitrateWindow window(ui);
    window.resize(1200, 800);
    timer.restart();
    window.Show(argv[1], std::move(read.stream), std::move(vbv));
    window.Plot()->replot();
    const qint64 draw = timer.elapsed();

    QCPAxis* time = window.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
    constexpr int kSteps = 20;
    timer.restart();
    for (int i = 0; i < kSteps; ++i) {
        time->moveRange(time->range().size() * 0.05);
        window.Plot()->replot();
    }
    const double pan = static_cast<double>(timer.elapsed()) / kSteps;
    std::printf("pictures %zu  analysis %lld ms  first draw %lld ms  pan step %.1f ms\n", pictures,
                static_cast<long long>(analysis), static_cast<long long>(draw), pan);
    if (argc == 3) {
        window.Plot()->axisRect(0)->axis(QCPAxis::atBottom)->setRange(0, 15.6);
        window.Plot()->replot();
        QApplication::processEvents();
        if (!window.grab().save(argv[2])) return 1;
    }
    return 0;
}
