/*
 * Tests the placement helpers: CentredInside and MovedInside on fixed rectangles, then
 * CentreOnOwnerWhenShown and KeepInsideAvailableArea on live widgets whose frames must land inside
 * the real available area.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

TEST(WindowPlacement, CentredFramesAreKeptInsideTheAvailableArea) {
    // A screen of 1280 x 1024 with a 30 px panel at the top.
    const QRect area(0, 30, 1280, 994);
    struct Case {
        const char* what;
        QSize frame;
        QRect owner;
        QPoint expected;
    };
    // An owner at 400,400 sized 400x300 has its centre at 600,550; minus half of 200x100 that
    // gives 500,500. An owner at 1200,950 would push the window past the edges, so it is pulled
    // back to 1280 - 300 = 980 and 1024 - 200 = 824. With no owner, the area's centre 640,527
    // gives 540,477.
    const Case cases[] = {
        {"owner in the middle: centred", {200, 100}, {400, 400, 400, 300}, {500, 500}},
        {"owner at 0,0 smaller than the window", {490, 450}, {0, 0, 480, 360}, {0, 30}},
        {"owner beyond the right and bottom edges", {300, 200}, {1200, 950, 400, 300}, {980, 824}},
        {"owner beyond the left edge", {300, 200}, {-500, 300, 400, 300}, {0, 350}},
        {"window larger than the screen: caption reachable",
         {1400, 1100},
         {0, 0, 400, 300},
         {0, 30}},
        {"no owner: centred on the area", {200, 100}, {}, {540, 477}},
    };
    for (const Case& c : cases) {
        const QRect r = CentredInside(c.frame, c.owner, area);
        EXPECT_EQ(r.topLeft(), c.expected) << c.what;
        EXPECT_EQ(r.size(), c.frame) << c.what;
    }
    EXPECT_EQ(MovedInside({10, 40, 100, 100}, area), QRect(10, 40, 100, 100));
    // MovedInside keeps the size and shifts only as far as needed: 1250 + 100 overruns 1280 by 70,
    // giving 1180, and 1000 + 100 overruns 1024 by 76, giving 924.
    EXPECT_EQ(MovedInside({1250, 1000, 100, 100}, area), QRect(1180, 924, 100, 100));
}

TEST(WindowPlacement, WindowShownLaterIsCentredOnItsOwnerEachTimeAndKeptOnTheScreen) {
    QWidget owner;
    owner.setGeometry(0, 0, 300, 200);
    owner.show();
    auto* window = new QDialog(&owner);
    window->setFixedSize(400, 300);
    CentreOnOwnerWhenShown(window);
    const QRect area = AvailableArea(&owner);
    window->show();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    // Centred on a 300x200 owner at the origin, the 400x300 dialog would start left of and above
    // the area, so it is clamped to the area's top-left corner.
    EXPECT_EQ(window->frameGeometry().topLeft(), area.topLeft());
    window->hide();
    // Moving the owner and showing the window again checks that centring is recomputed on each
    // show, not only the first.
    owner.move(area.center() - QPoint(150, 100));
    window->show();
    EXPECT_EQ(window->frameGeometry().center(), owner.frameGeometry().center());

    // A window placed from the settings beyond the screen comes back onto it.
    QWidget far;
    far.resize(200, 100);
    far.move(area.right() + 500, area.bottom() + 500);
    KeepInsideAvailableArea(&far);
    EXPECT_TRUE(area.contains(far.frameGeometry()));
}

}  // namespace
}  // namespace tolvane
