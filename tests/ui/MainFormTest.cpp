#include "app/ui/MainForm.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace tolvane {
namespace {

TEST(MainFormWindow, HasItsCaptionAndFixedSize) {
    MainForm form;
    EXPECT_EQ(form.objectName(), "MainForm");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tolvane        Halvorn."));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
}

}  // namespace
}  // namespace tolvane
