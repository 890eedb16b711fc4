// Tests of what the screen shows: they run on an X display (a virtual one under ctest), where the
// media service draws the picture into the playback window.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "ui/ApplicationSetUp.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    if (qgetenv("DISPLAY").isEmpty()) {
        std::fprintf(stderr, "no X display: skipped\n");
        return 77;  // ctest's skip code for this test
    }
    QApplication app(argc, argv);
    tolvane::PrepareApplication(app);
    return RUN_ALL_TESTS();
}
