// The main window: the file row, the video, audio and comment frames, the button row and the
// menus; opening and showing a file, the edit fields, the text export and the options.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "analysis/FrameCount.h"
#include "analysis/OpenFile.h"
#include "editing/EditFields.h"
#include "gop/ui/GopAnalysis.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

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
    // What the window calls on commands whose windows and routines live elsewhere. An empty
    // function does nothing.
    struct Hooks {
        std::function<void()> onPlayFile;
        std::function<void()> onViewCheckList;
        std::function<void()> onCalcBitrate;
        // The bit-rate window (ビットレート解析).
        std::function<void()> onBitrate;
        std::function<void()> onFileAll;
        // Several dropped files (each longer than 0 bytes) for the batch window.
        std::function<void(const QStringList& files)> onBatch;
        // The playback window: closed before an analysis and at unload; its z-order option.
        std::function<void()> onClosePlayback;
        std::function<void(bool alwaysFront)> onPlayFrontChanged;
        // Whether the playback window is shown (a rewrite then fails with its remark).
        std::function<bool()> playbackShown;
        // The batch window, closed at unload.
        std::function<void()> onCloseBatch;
    };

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
    void WriteInfoClick();  // WriteInfo and mnuFileWrite: rewrite, or the padded copy
    void RecoveryClick();   // Recovery and mnuFileRecovery
    void ExportReport();    // mnuTxtOutput
    void ShowAbout();       // mnuAbout
    void EndProgram();      // the click of ProgramEnd

    std::string MpegFileName() const;
    void SetMpegFileName(const std::string& path);
    const std::string& RecoveryFilePath() const { return recoveryFilePath_; }
    // The option "playback window always on top" (mnuSettingsPlayFront).
    bool PlayFrontChecked() const;
    // The text of the aspect-ratio list ("1.0950"); "" without a selection.
    std::string AspectRatioText() const;

    MediaCommands& Media() { return media_; }
    // The GOP analysis (mnuViewGOP) and its report viewer, closed at unload.
    GopAnalysis& Gop() { return gop_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    QWidget* BuildFileRow(QWidget* parent);
    QGroupBox* BuildVideoFrame(QWidget* parent);
    QGroupBox* BuildAudioFrame(QWidget* parent);
    QGroupBox* BuildCommentFrame(QWidget* parent);
    void BuildButtonRow(QWidget* parent);

    QLineEdit* NumberBox(NumberField field, QWidget* parent, int left, int top, int width);
    QComboBox* List(CodeList list, QWidget* parent, int left, int top, int width);
    QLabel* Caption(const QString& text, QWidget* parent, int left, int top, int width);
    QLabel* Value(const char* name, QWidget* parent, int left, int top, int width);
    QAction* Action(const char* name, const QString& caption, const QKeySequence& shortcut = {});
    void AcceptDrops(QWidget* target);

    void ClearDisplay();
    void StartCount(const FileAnalysis& analysis);
    void ShowCounting(int percent);
    void CountFinished(const FrameCount& count);
    void Unload();
    void UpdateRecoveryFileEnabling();
    QStringList DroppedFiles(const QDropEvent* event) const;

    ProgramState& state_;
    SettingsFile& settings_;
    Interaction& interaction_;
    MediaCommands& media_;
    RandomSource& random_;

    std::string recoveryFilePath_;
    std::string dialogFileName_;  // the shared file dialog keeps the name it last held
    GopAnalysis gop_;
    bool unloaded_ = false;

    FrameCounter counter_;  // empty: the media service counts before the file is shown
    BackgroundCount* count_ = nullptr;
    FileAnalysis counted_;          // the shown file's analysis, waiting for its count
    bool playWhenCounted_ = false;  // the play button was pressed during the count

    QLineEdit* fileName_ = nullptr;
    QLineEdit* numberBoxes_[4] = {};
    QComboBox* lists_[5] = {};
    QLabel* numberOfFrames_ = nullptr;
    QLabel* numberOfTimes_ = nullptr;
    QLabel* videoPackSize_ = nullptr;
    QLabel* muxRate_ = nullptr;
    QLabel* audioPackSize_ = nullptr;
    QLineEdit* videoBitRateCalc_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;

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
