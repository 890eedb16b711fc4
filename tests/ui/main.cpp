// Window tests run inside one QApplication (QT_QPA_PLATFORM=offscreen under ctest).
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/ApplicationSetUp.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    tolvane::PrepareApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
