/*
 * Sets the main window's hooks for the check list, calculator, batch window, GOP analysis and DAT
 * conversion. Each hook captures the form, state, settings and interaction by reference, so they
 * must outlive the hooks.
 */
#include "app/ui/SubsystemWindows.h"

#include <QPointer>
#include <optional>

#include "app/ProgramState.h"
#include "app/ui/MainForm.h"
#include "calc/ui/BitRateCalculatorDialog.h"
#include "dat/ui/DatCommands.h"
#include "editing/ui/BatchRewriteDialog.h"
#include "editing/ui/CheckListWindow.h"
#include "gop/ui/GopAnalysis.h"

namespace tolvane {

void ConnectCheckList(MainForm& form, ProgramState& state, Interaction& interaction) {
    form.hooks.onViewCheckList = [&form, &state, &interaction] {
        ShowCheckList(QString::fromStdString(form.MpegFileName()), form.Values(), state.CurrentInfo,
                      state.Rewrite.PendingScript, interaction, &form);
    };
}

void ConnectCalculator(MainForm& form, SettingsFile& settings, Interaction& interaction) {
    form.hooks.onCalcBitrate = [&form, &settings, &interaction] {
        ShowBitRateCalculator(settings, interaction, &form);
    };
}

void ConnectBatchWindow(MainForm& form, Interaction& interaction) {
    // One QPointer shared by the three batch hooks; it turns null when the dialog is destroyed, so
    // the next opening makes a new one.
    auto batch = std::make_shared<QPointer<BatchRewriteDialog>>();
    const auto mainFields = [&form] { return form.Values(); };
    form.hooks.onFileAll = [&form, &interaction, batch, mainFields] {
        *batch = OpenBatchWindow(interaction, mainFields, &form, *batch);
    };
    form.hooks.onBatch = [&form, &interaction, batch, mainFields](const QStringList& files) {
        // Makes the dialog first so the dropped files join its list before it opens.
        if (!*batch) *batch = new BatchRewriteDialog(interaction, mainFields, &form);
        (*batch)->AddFiles(files);
        *batch = OpenBatchWindow(interaction, mainFields, &form, *batch);
    };
    form.hooks.onCloseBatch = [batch] {
        if (*batch) (*batch)->close();
    };
}

std::shared_ptr<GopAnalysis> ConnectGopAnalysis(MainForm& form, ProgramState& state,
                                                SettingsFile& settings, Interaction& interaction) {
    // Kept alive by the hooks' copies; ConnectSubsystemWindows drops the returned pointer.
    auto gop =
        std::make_shared<GopAnalysis>(&form, state.Range, state.StopFlag, settings, interaction);
    form.hooks.onGopAnalysis = [&form, gop] {
        std::optional<ShownGopTrack> shown;
        // A disc image's shown track is passed with its name.
        if (const auto& track = form.ShownTrack())
            shown = ShownGopTrack{*track, ImageTrackName(*track)};
        gop->AnalyseGops(form.DialogFileName(), shown);
    };
    form.hooks.onCloseGopViewer = [gop] { gop->CloseViewer(); };
    return gop;
}

void ConnectDatConversion(MainForm& form, ProgramState& state, Interaction& interaction) {
    form.hooks.onDat2Mpg = [&form, &state, &interaction] {
        Dat2MpgCommand(&form, state.StopFlag, interaction, form.DialogFileName());
    };
}

void ConnectSubsystemWindows(MainForm& form, ProgramState& state, SettingsFile& settings,
                             Interaction& interaction) {
    ConnectCheckList(form, state, interaction);
    ConnectCalculator(form, settings, interaction);
    ConnectBatchWindow(form, interaction);
    ConnectGopAnalysis(form, state, settings, interaction);
    ConnectDatConversion(form, state, interaction);
}

}  // namespace tolvane
