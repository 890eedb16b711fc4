#include "PngModule.h"

#include <QApplication>
#include <cstdlib>

#include "bitrate/ui/BitrateChart.h"
#include "ui/Fonts.h"

extern "C" __attribute__((visibility("default"))) bool tolvane_cli_render_bitrate_png(
    const tolvane::CodedPictures& stream, const tolvane::VbvResult& vbv, std::string& png) {
    // Widgets need an application; it draws offscreen unless the user chose a platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "tolvane-cli";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    tolvane::RegisterFontSubstitutions();
    tolvane::UseProgramFont();
    const QByteArray bytes = tolvane::RenderBitratePng(stream, vbv);
    png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return !png.empty();
}

// The type the command line calls it through.
static_assert(std::is_same_v<decltype(&tolvane_cli_render_bitrate_png),
                             tolvane::cli::RenderBitratePngFunction>);
