/*
 * Drives the main window: it wires menu items and buttons to commands or to hooks set elsewhere,
 * loads and saves options and the window position, and opens, analyses and shows a file. ShowFile
 * is the central path: it stops any running count, sends a disc image either to an in-place track
 * view or to an extraction, converts DAT files, analyses the result and fills the controls, then
 * starts a background frame count when a counter is set. The rewrite and restore commands act only
 * on a real file that has a recovery path, which OpenFile derives after each show. Track,
 * CurrentInfo, Rewrite and ReportText live in the shared state_.
 */
#include "app/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <system_error>
#include <utility>

#include "analysis/OpenFile.h"
#include "analysis/ReportExport.h"
#include "analysis/notices/OpenNotices.h"
#include "app/About.h"
#include "app/ProgramState.h"
#include "app/StartUp.h"
#include "app/ui/BackgroundCount.h"
#include "app/ui/LanguageMenu.h"
#include "app/ui/VersionInfoDialog.h"
#include "common/FileReader.h"
#include "common/Numbers.h"
#include "common/Translate.h"
#include "common/Version.h"
#include "dat/ui/DatCommands.h"
#include "disc/DiscImage.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "media/MediaCommands.h"
#include "notify/Interaction.h"
#include "settings/SettingsFile.h"
#include "ui/BusyPointer.h"
#include "ui/DesktopInteraction.h"
#include "ui/FileDrops.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

// Qt's std::string conversions, which use UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Size of the file, or 0 when it cannot be read, so that a missing file counts like an empty one
// in the drop checks.
std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// A hook may be left unset, and then its command does nothing.
void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

constexpr const char* kTrackNotRewritten =
    N_("ディスクイメージの中のトラックは書き換えられません。\n"
       "MPEGファイルに書き出してから開いてください。");

}  // namespace

MainForm::MainForm(ProgramState& state, SettingsFile& settings, Interaction& interaction,
                   MediaCommands& media, RandomSource& random, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      settings_(settings),
      interaction_(interaction),
      media_(media),
      random_(random),
      count_(new BackgroundCount(this)) {
    // The object names set here and on the controls are how Action and findChild find them later.
    setObjectName("MainForm");
    // The layout must exist before ConnectControls, which looks the controls up by name.
    c_ = BuildMainFormLayout(*this);
    ConnectControls();
}

// ---------------------------------------------------------------- commands

QAction* MainForm::Action(const char* name) const { return findChild<QAction*>(name); }

void MainForm::ConnectControls() {
    // Several commands only forward to hooks, so the subsystem windows can be attached after the
    // form is built.
    const std::pair<const char*, std::function<void()>> menuCommands[] = {
        {"mnuFileOpen", [this] { ChooseFile(); }},
        {"mnuFilePlay", [this] { PlayFile(); }},
        {"mnuDat2Mpg", [this] { Call(hooks.onDat2Mpg); }},
        {"mnuFileWrite", [this] { WriteInfoClick(); }},
        {"mnuFileRecovery", [this] { RecoveryClick(); }},
        {"mnuTxtOutput", [this] { ExportReport(); }},
        {"mnuViewBitrate", [this] { Call(hooks.onBitrate); }},
        {"mnuFileAll", [this] { Call(hooks.onFileAll); }},
        {"mnuFileExit", [this] { EndProgram(); }},
        {"mnuViewGOP", [this] { Call(hooks.onGopAnalysis); }},
        {"mnuCalcBitrate", [this] { Call(hooks.onCalcBitrate); }},
        {"mnuAbout", [this] { ShowAbout(); }},
    };
    for (const auto& [name, command] : menuCommands)
        connect(Action(name), &QAction::triggered, this, command);

    const std::pair<const char*, std::function<void()>> buttonCommands[] = {
        {"FileSelectButton", [this] { ChooseFile(); }},
        {"PlayFile", [this] { PlayFile(); }},
        {"ViewCheckList",
         [this] {
             // The check list is opened only while a file name is shown.
             if (!MpegFileName().empty()) Call(hooks.onViewCheckList);
         }},
        {"VCDValue",
         [this] {
             // The fields are filled with the Video-CD values first, and the matching script is
             // told after that.
             SetVideoCdValues();
             Tell(interaction_, {scripts::kVideoCdValues, ""});
         }},
        {"WriteInfo", [this] { WriteInfoClick(); }},
        {"Recovery", [this] { RecoveryClick(); }},
        {"ProgramEnd", [this] { EndProgram(); }},
    };
    for (const auto& [name, command] : buttonCommands)
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, command);

    // Looked up once here; Load, Unload and the handlers use these pointers rather than searching
    // again.
    settingsPlay_ = Action("mnuSettingsPlay");
    settingsPlayFront_ = Action("mnuSettingsPlayFront");
    writeRecoveryFile_ = Action("WriteRecoveryFile");
    addPadding_ = Action("AddPadding");
    settingsSstp_ = Action("mnuSettingsSSTP");
    txtOutput_ = Action("mnuTxtOutput");
    // triggered carries the new checked state, and the script is told only when the option is
    // switched on.
    connect(settingsPlay_, &QAction::triggered, this, [this](bool checked) {
        if (checked) Tell(interaction_, {scripts::kPlayAfterOpening, ""});
    });
    connect(settingsPlayFront_, &QAction::triggered, this, [this](bool checked) {
        if (hooks.onPlayFrontChanged) hooks.onPlayFrontChanged(checked);
        if (checked) Tell(interaction_, {scripts::kPlayWindowFront, ""});
    });
    // Toggling the padding option changes whether a recovery file can be asked for.
    connect(addPadding_, &QAction::triggered, this, &MainForm::UpdateRecoveryFileEnabling);
    connect(settingsSstp_, &QAction::triggered, this,
            [this](bool checked) { state_.Mascot.enabled = checked; });
    // The separator and the language submenu are added only when the layout has a settings menu.
    if (auto* settingsMenu = findChild<QMenu*>("mnuSettings")) {
        settingsMenu->addSeparator()->setObjectName("mnuSettingsBarLanguage");
        AddLanguageMenu(*settingsMenu, settings_, interaction_);
    }

    // The boxes check their values when they lose the focus; they and the other controls that
    // take the focus give the menu's shortcuts first.
    for (QLineEdit* box : c_.numberBoxes) box->installEventFilter(this);
    c_.videoBitRateCalc->installEventFilter(this);
    for (QWidget* target : c_.dropTargets) target->installEventFilter(this);
    // FileDrops is parented to the form; the whole window and each drop target pass their dropped
    // paths to HandleDroppedFiles.
    auto* drops =
        new FileDrops(this, [this](const QStringList& files) { HandleDroppedFiles(files); });
    drops->Add(this);
    for (QWidget* target : c_.dropTargets) drops->Add(target);
}

// ---------------------------------------------------------------- load and unload

void MainForm::Load() {
    // Options are set before the command-line file is opened, so that opening it already sees the
    // play option.
    const MainSettings main = ReadMainSettings(settings_);
    settingsPlay_->setChecked(main.openAfterPlay);
    writeRecoveryFile_->setChecked(main.writeRecoveryFile);
    addPadding_->setChecked(main.addPadding);
    settingsPlayFront_->setChecked(main.playDialogAlwaysFront);
    // Positions are stored in twips and converted to this window's pixels.
    move(TwipsToPixelsX(this, main.left), TwipsToPixelsY(this, main.top));
    // A position saved on a larger screen, or one that is gone, still opens on this one.
    KeepInsideAvailableArea(this);
    // The range is cleared each time the window loads.
    state_.Range = {};
    settingsSstp_->setChecked(state_.Mascot.enabled);
    SetVideoCdValues();
    // Without a command line the window opens empty; otherwise the file named there is opened, and
    // played if the option is set.
    if (state_.CommandLine.empty()) return;
    SetMpegFileName(ToLongPath(PathFromCommandLine(state_.CommandLine)));
    OpenFile();
    if (settingsPlay_->isChecked()) PlayFile();
}

void ShowMainFormAtStartUp(MainForm& form, DesktopInteraction& interaction) {
    // Held before Load so that a script sent while loading is delivered after the first draw.
    interaction.HoldScriptsUntilDrawn(&form);
    form.Load();
    form.show();
}

void MainForm::closeEvent(QCloseEvent* event) {
    // While a long operation runs the window is disabled and cannot be closed.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void MainForm::Unload() {
    // Makes a second call do nothing, so the settings are written only once.
    if (unloaded_) return;
    unloaded_ = true;
    // The count is stopped first, so its thread is joined before the other windows close and the
    // settings are written.
    StopCount();
    Call(hooks.onClosePlayback);
    Call(hooks.onCloseBatch);
    Call(hooks.onCloseGopViewer);
    MainSettings main;
    main.openAfterPlay = settingsPlay_->isChecked();
    main.writeRecoveryFile = writeRecoveryFile_->isChecked();
    main.addPadding = addPadding_->isChecked();
    main.playDialogAlwaysFront = settingsPlayFront_->isChecked();
    // Saved in twips, the unit Load reads back.
    main.top = PixelsToTwipsY(this, pos().y());
    main.left = PixelsToTwipsX(this, pos().x());
    // A settings file that cannot be written is not worth a message at the end of the program.
    WriteUnloadSettings(settings_, main, state_.Mascot);
}

void MainForm::EndProgram() {
    if (interaction_.MascotAvailable()) {
        // With the mascot present the end may be refused at random, and then the window stays
        // open.
        if (EndIsRefused(random_.Next())) {
            interaction_.SendScript(scripts::kEndRefused);
            return;
        }
        interaction_.SendScript(scripts::kFarewell);
    }
    close();
}

// ---------------------------------------------------------------- rewrite and restore

bool MainForm::RefusedForTrack() {
    // Only a track shown in place is refused; a plain file passes without a message.
    if (!state_.Track) return false;
    interaction_.Beep();
    interaction_.ShowMessage(kTrackNotRewritten);
    return true;
}

void MainForm::WriteInfoClick() {
    if (RefusedForTrack()) return;
    const std::string path = MpegFileName();
    // Nothing is done without a shown file or without a recovery path.
    if (recoveryFilePath_.empty() || path.empty()) return;
    // Padding applies only while the option is both checked and enabled; it is disabled when the
    // file already has an audio padding pack, and then the ordinary rewrite runs.
    if (addPadding_->isChecked() && addPadding_->isEnabled()) {
        BusyPointer busy;
        InsertAudioPaddingPack(path, Values(), state_.CurrentInfo, interaction_);
        repaint();
        return;
    }
    {
        BusyPointer busy;
        const bool playbackShown = hooks.playbackShown && hooks.playbackShown();
        const RewriteRequest request{path, recoveryFilePath_, Values(),
                                     writeRecoveryFile_->isChecked(), playbackShown};
        const bool written = static_cast<bool>(
            WriteHeaderValues(request, state_.CurrentInfo, state_.Rewrite, interaction_));
        repaint();
        // A failed rewrite leaves the display as it was; a successful one shows the file again so
        // the window holds what was written.
        if (!written) return;
        ShowFile();
    }
    // Reported outside the busy block, after the file has been shown again.
    ReportRewriteDone(state_.Rewrite, interaction_);
}

void MainForm::RecoveryClick() {
    if (RefusedForTrack()) return;
    const std::string path = MpegFileName();
    if (recoveryFilePath_.empty() || path.empty()) return;
    // The restore runs only after the user confirms.
    if (!interaction_.AskOkCancel("ファイルを書換え前の状態に戻します。")) return;
    {
        BusyPointer busy;
        const bool playbackShown = hooks.playbackShown && hooks.playbackShown();
        // For a stream named X.dat the batch's X.dat.TVN may be the one that names it.
        if (!RestoreFromRecoveryFile({path, RecoveryFileToRestore(path), playbackShown},
                                     state_.CurrentInfo, state_.Rewrite, interaction_)) {
            // The window is repainted in both outcomes, but only a successful restore shows the
            // file again.
            repaint();
            return;
        }
        repaint();
        ShowFile();
    }
    ReportRestoreDone(interaction_);
}

void MainForm::UpdateRecoveryFileEnabling() {
    // The recovery-file option is disabled exactly when WriteInfoClick would take the padding
    // branch.
    writeRecoveryFile_->setEnabled(!(addPadding_->isEnabled() && addPadding_->isChecked()));
}

// ---------------------------------------------------------------- opening a file

std::string MainForm::MpegFileName() const { return S(c_.fileName->text()); }

void MainForm::SetMpegFileName(const std::string& path) { c_.fileName->setText(Q(path)); }

const std::optional<ImageTrack>& MainForm::ShownTrack() const { return state_.Track; }

std::string MainForm::WorkedOnPath() const {
    // Dialogs start from the disc image, because a track's display name is not a real path.
    return state_.Track ? state_.Track->image : MpegFileName();
}

bool MainForm::PlayFrontChecked() const { return settingsPlayFront_->isChecked(); }

std::string MainForm::AspectRatioText() const {
    // The lists are indexed by their CodeList value.
    return S(c_.lists[static_cast<int>(CodeList::AspectRatio)]->currentText());
}

void MainForm::ChooseFile() {
    Tell(interaction_, {scripts::kChooseFile, ""});
    FileDialogRequest request;
    request.title = N_("MPEGファイルの選択");
    request.defaultExtension = ".MPG";
    request.filter =
        N_("MPEGファイル (*.MPG *.MPEG *.DAT)|*.MPG;*.MPEG;*.DAT|ディスクイメージ (*.CUE "
           "*.BIN)|*.CUE;*.BIN|すべてのファイル (*.*)|*.*");
    // Dialogs share dialogFileName_, so the name last chosen in any of them is offered.
    request.fileName = dialogFileName_;
    request.workedOnFile = WorkedOnPath();
    request.fileMustExist = true;
    const auto chosen = interaction_.AskOpenFileName(request);
    if (!chosen) return;
    dialogFileName_ = *chosen;
    SetMpegFileName(*chosen);
    OpenFile();
    // The same open-then-maybe-play sequence as Load and a single dropped file.
    if (settingsPlay_->isChecked()) PlayFile();
}

void MainForm::HandleDroppedFiles(const QStringList& paths) {
    // A single file is opened like a chosen one; several go to the batch hook instead.
    if (paths.size() == 1) {
        // A single empty or unreadable file is ignored.
        if (FileSize(S(paths.front())) == 0) return;
        SetMpegFileName(S(paths.front()));
        OpenFile();
        if (settingsPlay_->isChecked()) PlayFile();
        return;
    }
    QStringList files;
    // Empty files are left out, and the batch hook is called even when none remain.
    for (const QString& p : paths)
        if (FileSize(S(p)) > 0) files << p;
    if (hooks.onBatch) hooks.onBatch(files);
}

void MainForm::OpenFile() {
    // Redrawn at once, before the blocking work that follows.
    repaint();
    // The scanner needs the media alias that playback holds.
    Call(hooks.onClosePlayback);
    ShowFile();
    // A track shown in place has no recovery file: it is never rewritten.
    recoveryFilePath_ = state_.Track ? "" : tolvane::RecoveryFilePath(MpegFileName());
}

// Clears the track, the file name, the comment and the bit-rate estimate, and disables the text
// export; the other fields keep their content.
void MainForm::ClearDisplay() {
    state_.Track.reset();
    c_.fileName->clear();
    c_.comment->clear();
    c_.videoBitRateCalc->clear();
    txtOutput_->setEnabled(false);
}

namespace {

// True when the file's first bytes are those of an MPEG-1 program stream (a stream named .bin).
bool StartsAsMpeg(const std::string& path) {
    FileReader head(path);
    return head.Ok() && KindOfFileHead(head.Read(1, 15)) == FileKind::Mpeg;
}

}  // namespace

void MainForm::ShowFile() {
    // Stopped first so that the old file's count can no longer write into the fields being filled
    // again.
    StopCount();
    state_.Track.reset();
    AnalyseOptions options;
    // With a background counter the analysis skips counting; without one it counts before the file
    // is shown.
    options.countFrames = !counter_;
    FileAnalysis analysis;
    // A disc-image name whose head does not read as MPEG is handled as an image; a stream with
    // such a name goes on to the normal analysis.
    if (IsDiscImageName(MpegFileName()) && !StartsAsMpeg(MpegFileName())) {
        // A disc image: the chosen MPEG track is either shown in place, or extracted as a .DAT
        // file is converted and the new file shown.
        const auto track = ChooseDiscTrack(interaction_, MpegFileName());
        // Every cancelled or failed step clears the display rather than leaving the previous file
        // shown.
        if (!track) {
            ClearDisplay();
            return;
        }
        // Declining to write the track out shows it in place; accepting extracts it to a file.
        if (!AskWriteTrackOut(interaction_)) {
            ShowTrackInPlace(*track);
            return;
        }
        const auto target = ExtractDiscTrack(this, state_.StopFlag, interaction_, *track);
        if (!target) {
            ClearDisplay();
            return;
        }
        dialogFileName_ = *target;
        SetMpegFileName(*target);
        // The kind check is turned off for the extracted file.
        options.checkKind = false;
    }
    {
        BusyPointer busy;
        analysis = AnalyseFile(MpegFileName(), media_, interaction_, options);
    }
    if (analysis.result == OpenResult::DatFile) {
        // A Video-CD DAT file is converted to MPEG first, and the new file is shown.
        const std::string source = MpegFileName();
        const auto target = interaction_.AskSaveFileName(DatTargetDialog(source));
        // An empty name counts as a cancel.
        if (!target || target->empty()) {
            ClearDisplay();
            return;
        }
        dialogFileName_ = *target;
        if (!ConvertDatToMpeg(this, state_.StopFlag, interaction_, source, *target)) {
            ClearDisplay();
            return;
        }
        SetMpegFileName(*target);
        // The busy pointer lasts to the end of this block and covers the second analysis.
        BusyPointer busy;
        options.checkKind = false;
        analysis = AnalyseFile(*target, media_, interaction_, options);
    }
    // Any result other than Analysed clears the display.
    if (analysis.result != OpenResult::Analysed) {
        ClearDisplay();
        return;
    }
    {
        BusyPointer busy;
        ShowAnalysis(analysis);
    }
    // The count starts only after the fields are filled, with the analysis as its base.
    if (counter_) StartCount(analysis, counter_);
}

void MainForm::ShowTrackInPlace(const ImageTrack& track) {
    const std::string name = ImageTrackName(track);
    AnalyseOptions options;
    options.countFrames = !counter_;
    FileAnalysis analysis;
    {
        BusyPointer busy;
        // The stream reads the track's extent from the image file and lives only for this
        // analysis.
        TrackStream stream(track.track.file, track.track.extent);
        analysis = AnalyseFile(stream, name, interaction_, options);
    }
    if (analysis.result != OpenResult::Analysed) {
        ClearDisplay();
        return;
    }
    // The image stays the name the file dialogs offer.
    dialogFileName_ = track.image;
    // The box shows the track's display name, which MpegFileName then returns.
    SetMpegFileName(name);
    // Set only after the analysis succeeds; OpenFile reads it afterwards to leave the recovery
    // path empty.
    state_.Track = track;
    {
        BusyPointer busy;
        ShowAnalysis(analysis);
    }
    // Without a background counter the analysis has already counted the frames.
    if (!counter_) return;
    // The count walks the track through its sectors, as the extracted stream would be walked.
    StartCount(analysis, [file = track.track.file, extent = track.track.extent](
                             const std::string&, ProgressObserver& progress) {
        // The path argument is ignored; the captured file and extent locate the track.
        return CountTrackFramesByWalk(file, extent, &progress);
    });
}

void MainForm::ShowAnalysis(const FileAnalysis& analysis) {
    const MpegInfo& info = analysis.info;
    // Kept in the state so that the rewrite and the restore work from the values that were shown.
    state_.CurrentInfo = info;
    SetValues(FieldValuesFromRecord(info));
    c_.videoPackSize->setText(QString::number(info.VideoPackSize));
    c_.muxRate->setText(QString::number(info.MuxRate));
    c_.audioPackSize->setText(QString::number(info.AudioPackSize));

    // Padding can be added only to a file that has no audio padding pack yet.
    addPadding_->setEnabled(!info.HasAudioPaddingPack);
    // Run again because the padding option's enabled state has just changed.
    UpdateRecoveryFileEnabling();

    c_.numberOfTimes->setText(Q(analysis.playTimeText));
    c_.numberOfFrames->setText(Q(analysis.frameCountText));
    c_.comment->setPlainText(Q(analysis.shownComment));

    // The report is kept in the state for the text export, which becomes available here.
    state_.ReportText = analysis.reportText;
    txtOutput_->setEnabled(true);
    c_.videoBitRateCalc->setText(Q(analysis.estimatedVideoBitRate));
}

// ---------------------------------------------------------------- text export and about

void MainForm::ExportReport() {
    FileDialogRequest request;
    request.title = N_("出力するテキストファイルの名前を指定してください。");
    request.defaultExtension = ".txt";
    request.filter = N_("テキストファイル (*.TXT)|*.TXT");
    request.workedOnFile = WorkedOnPath();
    request.overwritePrompt = true;
    request.createPrompt = true;
    const auto path = interaction_.AskSaveFileName(request);
    // A cancel or an empty name writes nothing.
    if (!path || path->empty()) return;
    dialogFileName_ = *path;
    ReportExportDone(ExportReportText(*path, state_.ReportText), interaction_);
}

void MainForm::ShowAbout() {
    // With the mascot available the version goes out as a script; otherwise the modal dialog is
    // shown.
    if (interaction_.MascotAvailable()) {
        interaction_.SendScript(AboutScript(ProgramVersion(), MakerHomePage()));
        return;
    }
    VersionInfoDialog dialog(this);
    dialog.exec();
}

}  // namespace tolvane
