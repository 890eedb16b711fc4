/*
 * Routes one notice either to the mascot as a script or to a beep and a message box.
 */
#include "notify/Interaction.h"

namespace tolvane {

void Tell(Interaction& ui, const Notice& notice) {
    // With alwaysMessage set, the mascot is not asked about at all, so no connection is opened for
    // the check.
    if (!notice.alwaysMessage && ui.MascotAvailable()) {
        if (!notice.script.empty()) ui.SendScript(notice.script);
        return;
    }
    if (notice.beep) ui.Beep();
    if (!notice.message.empty()) ui.ShowMessage(notice.message);
}

}  // namespace tolvane
