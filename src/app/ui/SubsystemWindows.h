// The main window's side of the subsystems' windows: one Connect… function a window, which sets
// the main window's hooks that open it (and close it at unload). The desktop program connects
// them all; a test connects the windows it drives. The playback and bit-rate windows have theirs
// beside (PlaybackHooks.h, BitrateHooks.h).
#pragma once

#include <memory>

namespace tolvane {

class GopAnalysis;
class Interaction;
class MainForm;
class SettingsFile;
struct ProgramState;

// The check list button: the check list of the main window's fields and the shown file.
void ConnectCheckList(MainForm& form, ProgramState& state, Interaction& interaction);
// The bit-rate calculator's menu item.
void ConnectCalculator(MainForm& form, SettingsFile& settings, Interaction& interaction);
// The batch window: one at a time, opened by its menu item or by a drop of several files, which
// fills its list first.
void ConnectBatchWindow(MainForm& form, Interaction& interaction);
// The GOP analysis's menu item and its report viewer, closed at unload. The analysis lives as long
// as the main window's hooks; the returned pointer shares it.
std::shared_ptr<GopAnalysis> ConnectGopAnalysis(MainForm& form, ProgramState& state,
                                                SettingsFile& settings, Interaction& interaction);
// The DAT conversion's menu item.
void ConnectDatConversion(MainForm& form, ProgramState& state, Interaction& interaction);

// All of the above.
void ConnectSubsystemWindows(MainForm& form, ProgramState& state, SettingsFile& settings,
                             Interaction& interaction);

}  // namespace tolvane
