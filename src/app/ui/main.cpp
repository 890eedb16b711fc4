// The desktop program's entry point.
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/ui/Fonts.h"
#include "app/ui/MainForm.h"

namespace {

bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "tolvane: no display (DISPLAY is not set). Start it in a desktop session, "
                     "or use tolvane-cli for the same operations on the command line.\n");
        return 1;
    }
    QApplication app(argc, argv);
    // libmpv needs the C number format; QApplication set the locale's.
    std::setlocale(LC_NUMERIC, "C");
    tolvane::RegisterFontSubstitutions();
    tolvane::MainForm form;
    form.show();
    return app.exec();
}
