// Seeks of the playback window on a long stream joined of many parts by cat, whose clock starts
// again at every joint: the time from opening to the first picture, and the time of position bar
// seeks from the release of the bar to the picture asked for decoded (the player returns once it
// shows it). The picture of the seek into the middle is compared with ffmpeg's
// decode of that frame and its two neighbours.
//
// Usage: tolvane-bench-joined FILE [SEEKS]   (runs without a display; no video or audio output)
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

#include "analysis/ShownFile.h"
#include "media/MpvPlayer.h"
#include "media/MpvScreenshot.h"
#include "notify/Interaction.h"
#include "playback/Transport.h"
#include "playback/ui/PlaybackWindowHost.h"
#include "settings/SettingsFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class SilentInteraction : public tolvane::Interaction {
  public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void Remark(const std::string& text) override {
        std::fprintf(stderr, "remark: %s\n", text.c_str());
    }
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

// Frame `frame` (1-based, in decoding's display order) of the file as ffmpeg decodes it, as
// 32-bit B, G, R, unused.
std::string DecodedFrame(const std::string& file, int frame) {
    const std::string command =
        "ffmpeg -v error -i '" + file + "' -map 0:v:0 -fps_mode passthrough -vf 'select=eq(n\\," +
        std::to_string(frame - 1) + ")' -frames:v 1 -f rawvideo -pix_fmt bgr0 -";
    std::string picture(352 * 240 * 4, '\0');
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    const std::size_t got = std::fread(picture.data(), 1, picture.size(), pipe);
    ::pclose(pipe);
    return got == picture.size() ? picture : std::string();
}

std::uint64_t Distance(const tolvane::ShownPicture& shown, const std::string& decoded) {
    std::uint64_t distance = 0;
    for (int y = 0; y < shown.height; ++y) {
        const unsigned char* a = shown.bytes.data() + static_cast<std::size_t>(y) * shown.stride;
        const auto* b = reinterpret_cast<const unsigned char*>(decoded.data()) +
                        static_cast<std::size_t>(y) * shown.width * 4;
        for (int x = 0; x < shown.width * 4; ++x)
            if (x % 4 != 3) distance += static_cast<std::uint64_t>(std::abs(a[x] - b[x]));
    }
    return distance;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-bench-joined FILE [SEEKS]\n");
        return 2;
    }
    const std::string file = std::filesystem::absolute(argv[1]).string();
    const int seeks = argc > 2 ? std::atoi(argv[2]) : 20;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    const auto folder = std::filesystem::temp_directory_path() / "tolvane-bench-joined";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    tolvane::SettingsFile settings(tolvane::SettingsLocation{folder, "tolvane", folder});
    tolvane::ShownFile state;
    state.CurrentInfo.FilePath = file;
    state.CurrentInfo.FrameWidth = 352;
    state.CurrentInfo.FrameHeight = 240;
    SilentInteraction interaction;
    tolvane::MpvPlayer player;
    tolvane::PlaybackEnvironment env;
    env.player = &player;
    env.settings = &settings;
    env.state = &state;
    tolvane::PlaybackWindowHost host(env, interaction);

    const auto opened = Clock::now();
    host.PlayFile(file, false);
    if (!host.Window()) {
        std::fprintf(stderr, "the playback window did not open\n");
        return 1;
    }
    std::printf("play button to playing (both walks, the player started): %.0f ms\n",
                Ms(Clock::now() - opened));
    tolvane::PlaybackWindow& window = *host.Window();
    window.findChild<QPushButton*>("FilePlayPause")->click();
    auto* bar = window.findChild<QScrollBar*>("FrameScroll");
    auto* current = window.findChild<QLabel*>("CurrentFrame");
    const int total = window.Transport().TotalFrames();

    // The middle of the file, then bar values spread over it.
    std::vector<int> values{bar->maximum() / 2};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anywhere(1, bar->maximum());
    for (int i = 1; i < seeks; ++i) values.push_back(anywhere(random));
    std::vector<double> times;
    int wrong = 0;
    for (int value : values) {
        const int frame = tolvane::FrameOfBarValue(value, window.Transport().FrameScale());
        const auto start = Clock::now();
        bar->setValue(value);
        times.push_back(Ms(Clock::now() - start));
        if (current->text().toInt() != frame) ++wrong;
    }
    const double middle = times.front();
    const int middleFrame =
        tolvane::FrameOfBarValue(values.front(), window.Transport().FrameScale());
    bar->setValue(values.front());
    const auto shown = tolvane::TakeScreenshot(player.Driver());
    int nearest = 0;
    if (shown && shown->width == 352) {
        std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
        for (int f = middleFrame - 1; f <= middleFrame + 1; ++f) {
            const std::string decoded = DecodedFrame(file, f);
            if (decoded.empty()) continue;
            if (const std::uint64_t d = Distance(*shown, decoded); d < best) {
                best = d;
                nearest = f;
            }
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("frames: %d\n", total);
    std::printf("seek into the middle (frame %d): %.1f ms, picture %s\n", middleFrame, middle,
                nearest == middleFrame ? "right" : "WRONG");
    std::printf("bar seeks: median %.1f ms, max %.1f ms (%zu seeks, %d at a wrong frame)\n",
                times[times.size() / 2], times.back(), times.size(), wrong);
    host.Close();
    std::filesystem::remove_all(folder);
    return nearest == middleFrame && wrong == 0 ? 0 : 1;
}
