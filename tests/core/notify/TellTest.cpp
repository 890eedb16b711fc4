// Tell: the mascot's script when the mascot is there, else the message box; a notice marked
// alwaysMessage is the message box either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/Interaction.h"
#include "support/ScriptedInteraction.h"

namespace tolvane {
namespace {

TEST(Tell, ScriptWithTheMascotMessageBoxWithoutItOrWhenTheNoticeAsksForIt) {
    const struct {
        const char* name;
        bool mascot;
        Notice notice;
        std::vector<std::string> events;
    } cases[] = {
        {"mascot", true, {"\\h\\s[0]s", "m"}, {"script: \\h\\s[0]s"}},
        {"no mascot", false, {"\\h\\s[0]s", "m", true}, {"beep", "message: m"}},
        {"mascot, no script", true, {"", "m"}, {}},
        {"always the message box",
         true,
         {.script = "", .message = "m", .beep = false, .alwaysMessage = true},
         {"message: m"}},
        {"always the message box, no mascot",
         false,
         {.script = "", .message = "m", .beep = false, .alwaysMessage = true},
         {"message: m"}},
    };
    for (const auto& c : cases) {
        test::ScriptedInteraction ui;
        ui.mascotAvailable = c.mascot;
        Tell(ui, c.notice);
        EXPECT_EQ(ui.events, c.events) << c.name;
    }
}

}  // namespace
}  // namespace tolvane
