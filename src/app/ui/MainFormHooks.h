// What the main window calls to open the subsystems' windows and to ask about them. Each window's
// Connect… function in app/ui sets its hooks (SubsystemWindows.h, PlaybackHooks.h, BitrateHooks.h).
#pragma once

#include <QStringList>
#include <functional>

namespace tolvane {

// What the window calls to open the subsystems' windows, whose code lives elsewhere. An
// empty function does nothing.
struct MainFormHooks {
    std::function<void()> onPlayFile;
    std::function<void()> onViewCheckList;
    std::function<void()> onCalcBitrate;
    // The bit-rate window (ビットレート解析).
    std::function<void()> onBitrate;
    std::function<void()> onFileAll;
    // Several dropped files (each longer than 0 bytes) for the batch window.
    std::function<void(const QStringList& files)> onBatch;
    // The GOP analysis (GOP解析) and the menu's DAT conversion (DAT→MPEG変換).
    std::function<void()> onGopAnalysis;
    std::function<void()> onDat2Mpg;
    // The playback window: closed before an analysis and at unload; its z-order option.
    std::function<void()> onClosePlayback;
    std::function<void(bool alwaysFront)> onPlayFrontChanged;
    // Whether the playback window is shown (a rewrite then fails with its remark).
    std::function<bool()> playbackShown;
    // The batch window and the GOP report viewer, closed at unload.
    std::function<void()> onCloseBatch;
    std::function<void()> onCloseGopViewer;
};

}  // namespace tolvane
