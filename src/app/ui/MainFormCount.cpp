// The main window's frame count beside its thread: the header values are shown at once, the
// count's fields say "計数中" with the percentage until it ends.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "analysis/notices/OpenNotices.h"
#include "app/ProgramState.h"
#include "app/ui/BackgroundCount.h"
#include "app/ui/MainForm.h"
#include "notify/Interaction.h"
#include "ui/Translations.h"

namespace tolvane {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Only stores the counter; nothing starts here, and StartCount takes its own counter as an
// argument.
void MainForm::CountInBackground(FrameCounter counter) { counter_ = std::move(counter); }

bool MainForm::Counting() const { return count_->Running(); }

void MainForm::StopCount() {
    // Cleared even when no count runs, so a play request queued by PlayFile is dropped either way.
    playWhenCounted_ = false;
    if (!count_->Running()) return;
    count_->Stop();
    // The three fields lose their "計数中" percentage; counted_ is not applied, so they stay empty
    // until the next count.
    c_.numberOfFrames->clear();
    c_.numberOfTimes->clear();
    c_.videoBitRateCalc->clear();
}

void MainForm::StartCount(const FileAnalysis& analysis, FrameCounter counter) {
    // CountFinished applies the result to this copy, so a later StartCount replaces the analysis
    // the result lands in.
    counted_ = analysis;
    // The report and the estimate need the count: the export waits for it.
    txtOutput_->setEnabled(false);
    // Shows 0% at once, before the first progress call, so no earlier file's values remain
    // visible.
    ShowCounting(0);
    count_->Start(
        analysis.info.FilePath, std::move(counter), [this](int percent) { ShowCounting(percent); },
        [this](const FrameCount& count) { CountFinished(count); });
}

void MainForm::ShowCounting(int percent) {
    const QString text = TrQ("計数中 %1%").arg(percent);
    c_.numberOfFrames->setText(text);
    c_.numberOfTimes->setText(text);
    c_.videoBitRateCalc->setText(text);
}

void MainForm::CountFinished(const FrameCount& count) {
    // Must run first: it fills frameCountFailed and the texts read in the lines below.
    ApplyFrameCount(counted_, count);
    if (counted_.frameCountFailed) TellFrameCountFailed(interaction_);
    state_.CurrentInfo.FrameCount = counted_.info.FrameCount;
    state_.CurrentInfo.PlayTimeMs = counted_.info.PlayTimeMs;
    c_.numberOfTimes->setText(Q(counted_.playTimeText));
    c_.numberOfFrames->setText(Q(counted_.frameCountText));
    c_.videoBitRateCalc->setText(Q(counted_.estimatedVideoBitRate));
    state_.ReportText = counted_.reportText;
    txtOutput_->setEnabled(true);
    // The flag is reset before the hook runs, so it ends false whether or not a hook is set, and a
    // play queued during the count runs once.
    if (std::exchange(playWhenCounted_, false) && hooks.onPlayFile) hooks.onPlayFile();
}

void MainForm::PlayFile() {
    // While counting, playing waits for CountFinished; Escape or StopCount cancels the wait.
    if (Counting()) {
        playWhenCounted_ = true;
        return;
    }
    if (hooks.onPlayFile) hooks.onPlayFile();
}

void MainForm::keyPressEvent(QKeyEvent* event) {
    // Escape is taken only while a count runs; otherwise the base class gets the key.
    if (event->key() == Qt::Key_Escape && Counting()) {
        StopCount();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace tolvane
