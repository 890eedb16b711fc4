// The main window's controller: opening and showing a file, the edit fields, the rewrite and the
// restore, the frame count, the text export and the options. Its controls are made by
// MainFormLayout; every subsystem's window is opened through a hook, which that window's Connect…
// function in app/ui sets (SubsystemWindows.h, PlaybackHooks.h, BitrateHooks.h).
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "analysis/FrameCount.h"
#include "analysis/OpenFile.h"
#include "app/ui/MainFormHooks.h"
#include "app/ui/MainFormLayout.h"
#include "disc/DiscImage.h"
#include "editing/EditFields.h"

class QAction;

namespace tolvane {

class BackgroundCount;
class DesktopInteraction;
class Interaction;
class MediaCommands;
class RandomSource;
class SettingsFile;
struct ProgramState;

class MainForm : public QMainWindow {
    Q_OBJECT
  public:
    using Hooks = MainFormHooks;

    MainForm(ProgramState& state, SettingsFile& settings, Interaction& interaction,
             MediaCommands& media, RandomSource& random, QWidget* parent = nullptr);

    Hooks hooks;

    // The load steps: options and position from the settings, the GOP range, the Video-CD
    // values, and the command-line file.
    void Load();

    // The nine edit fields.
    FieldValues Values() const;
    void SetValues(const FieldValues& values);

    // Opening and showing a file.
    void OpenFile();
    void ShowFile();
    // Fills the window from a successful analysis of the file named in MpegFileName.
    void ShowAnalysis(const FileAnalysis& analysis);

    // Counts the frames of each shown file with `counter` beside the window's thread: the header
    // values are shown at once; the frame count, the play time and the estimate say "計数中" with
    // the percentage until the count ends, and the text export waits for it. Without a counter
    // the media service is asked before the file is shown.
    void CountInBackground(FrameCounter counter);
    // A count under way.
    bool Counting() const;
    // Stops a count under way: its fields are left empty and nothing of it is shown.
    void StopCount();
    // The play button: plays the shown file, or, while its frames are counted, once they are.
    void PlayFile();
    void HandleDroppedFiles(const QStringList& paths);
    void ChooseFile();  // the click of FileSelectButton

    void SetVideoCdValues();
    void WriteInfoClick();  // the rewrite button and menu item: rewrite, or the padded copy
    void RecoveryClick();   // the restore button and menu item
    void ExportReport();    // the text export (ﾃｷｽﾄ出力)
    void ShowAbout();       // the version window (ﾊﾞｰｼﾞｮﾝ情報)
    void EndProgram();      // the click of ProgramEnd

    // The text of the file-name box: the shown file's path, or the name of a disc image's track
    // shown in place ("disc.cue (トラック 2)").
    std::string MpegFileName() const;
    void SetMpegFileName(const std::string& path);
    // The disc image's track shown in place (read through its sectors, never written); nothing
    // when a file is shown.
    const std::optional<ImageTrack>& ShownTrack() const;
    const std::string& RecoveryFilePath() const { return recoveryFilePath_; }
    // The option "playback window always on top".
    bool PlayFrontChecked() const;
    // The text of the aspect-ratio list ("1.0950"); "" without a selection.
    std::string AspectRatioText() const;

    MediaCommands& Media() { return media_; }
    // The name the shared file dialog last held: offered again by every dialog that shares it.
    std::string& DialogFileName() { return dialogFileName_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Connects the menu items and the buttons to their commands, and the window's event filter
    // to the boxes and the drop targets.
    void ConnectControls();
    QAction* Action(const char* name) const;

    void ClearDisplay();
    // Shows a disc image's track read in place: nothing is written.
    void ShowTrackInPlace(const ImageTrack& track);
    // The file the dialogs start from: the shown file, or the image of a track shown in place.
    std::string WorkedOnPath() const;
    // A write into the shown file (the rewrite, the padded copy, the restore) asked for while a
    // disc image's track is shown in place: told, and true (nothing is written).
    bool RefusedForTrack();
    void StartCount(const FileAnalysis& analysis, FrameCounter counter);
    void ShowCounting(int percent);
    void CountFinished(const FrameCount& count);
    void Unload();
    void UpdateRecoveryFileEnabling();

    ProgramState& state_;
    SettingsFile& settings_;
    Interaction& interaction_;
    MediaCommands& media_;
    RandomSource& random_;

    std::string recoveryFilePath_;
    std::string dialogFileName_;  // the shared file dialog keeps the name it last held
    bool unloaded_ = false;

    FrameCounter counter_;  // empty: the media service counts before the file is shown
    BackgroundCount* count_ = nullptr;
    FileAnalysis counted_;          // the shown file's analysis, waiting for its count
    bool playWhenCounted_ = false;  // the play button was pressed during the count

    MainFormControls c_;

    QAction* settingsPlay_ = nullptr;
    QAction* settingsPlayFront_ = nullptr;
    QAction* writeRecoveryFile_ = nullptr;
    QAction* addPadding_ = nullptr;
    QAction* settingsSstp_ = nullptr;
    QAction* txtOutput_ = nullptr;
};

// Start-up: the load steps, then the window is shown. A script the load sends (the reading of a
// command-line file's comment) goes to the host once the window has been drawn, so that a slow
// host never keeps the window from appearing.
void ShowMainFormAtStartUp(MainForm& form, DesktopInteraction& interaction);

}  // namespace tolvane
