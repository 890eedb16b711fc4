/*
 * Runs the DAT conversion and the extraction of disc-image tracks from the windows. Dat2MpgCommand
 * asks for a source, checks it with CheckDatSource, asks for a target through DatTargetDialog and
 * hands both to ConvertDatToMpeg. ExtractDiscTrack uses the same dialog and conversion, with the
 * track's extent set as the part to copy. During the copy, ConvertDatToMpeg keeps the main window
 * disabled and reads stopFlag, which the progress window sets. Its notices are told only after the
 * progress window is closed and the main window enabled again.
 */
#include "dat/ui/DatCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "dat/notices/DatNotices.h"
#include "disc/DiscImage.h"
#include "ui/BusyPointer.h"
#include "ui/ProgressWindow.h"
#include "ui/Translations.h"
#include "ui/WindowTitles.h"

namespace tolvane {
FileDialogRequest DatTargetDialog(std::string_view sourcePath) {
    FileDialogRequest request;
    request.title = N_("出力するMPEGファイルの名前を指定してください。");
    request.filter = N_("MPEGファイル (*.MPG)|*.MPG");
    request.defaultExtension = ".MPG";
    request.fileName = ProposedMpegPath(sourcePath);
    request.workedOnFile = std::string(sourcePath);
    request.overwritePrompt = true;
    request.createPrompt = true;
    return request;
}

bool ConvertDatToMpeg(QWidget* mainWindow, std::int16_t& stopFlag, Interaction& ui,
                      const std::string& sourcePath, const std::string& targetPath,
                      const DatConversionOptions& options) {
    DatConversion result;
    {
        BusyPointer busy;
        // Reset before anything runs, so a -1 left by an earlier stop does not end this conversion
        // at its first pack.
        stopFlag = 0;
        // With WA_DeleteOnClose the window is deleted if the user closes it during processEvents.
        // The QPointer then reads null, which guards ShowFraction and the closing at the end.
        QPointer<ProgressWindow> progress =
            new ProgressWindow(mainWindow, stopFlag, TrQ("DAT→MPEG変換"), TrQ("変換中..."));
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->ShowOverOwner();
        if (mainWindow) {
            mainWindow->setEnabled(false);
            mainWindow->repaint();
        }
        // Disabling the owner disables the windows it owns; the stop button must stay usable.
        progress->setEnabled(true);

        // The progress line is drawn at most every 40 ms: a new text after every pack would cost
        // far more drawing than copying, and nobody reads faster.
        QElapsedTimer sinceShown;
        result = ConvertDatFile(
            sourcePath, targetPath,
            [&](std::int64_t position, std::int64_t length) {
                // Events run first so that a stop button press or close box served here is seen by
                // the read of stopFlag just after it.
                QCoreApplication::processEvents();
                const bool stopAsked = stopFlag == -1;
                // An invalid timer on the first call draws at once. After that, calls 10, 25 and
                // 45 ms after a drawing redraw only at 45.
                if (progress && (!sinceShown.isValid() || sinceShown.elapsed() >= 40)) {
                    progress->ShowFraction(static_cast<double>(position) /
                                           static_cast<double>(length));
                    sinceShown.start();
                }
                // False asks ConvertDatFile to stop copying.
                return !stopAsked;
            },
            options);

        if (mainWindow) {
            mainWindow->setWindowTitle(QString::fromUtf8(kStandardTitle));
            mainWindow->setEnabled(true);
        }
        if (progress) {
            progress->hide();
            progress->close();
        }
    }
    // A refusal or failure notice comes first. The cut-pack notice follows only when the target
    // was written.
    if (const auto notice = dat_notices::NoticeFor(result.outcome)) Tell(ui, *notice);
    const bool written = TargetWritten(result, options);
    if (written && result.shortPackBytes > 0) Tell(ui, dat_notices::CutPackNotice());
    return written;
}

void Dat2MpgCommand(QWidget* mainWindow, std::int16_t& stopFlag, Interaction& ui,
                    std::string& dialogFileName) {
    // The script is sent only when the mascot is there. The dialog below opens either way.
    if (ui.MascotAvailable()) ui.SendScript(dat_notices::kChooseDatScript);
    FileDialogRequest request;
    request.title = N_("Video-CDのDATファイルを選択してください。");
    request.filter = N_("DATファイル (*.DAT)|*.DAT");
    request.defaultExtension = ".DAT";
    request.fileMustExist = true;
    // Cleared first, so a cancelled source dialog leaves the shared name empty.
    dialogFileName.clear();
    const auto source = ui.AskOpenFileName(request);
    if (!source) return;
    dialogFileName = *source;

    DatSourceKind kind;
    {
        BusyPointer busy;
        kind = CheckDatSource(*source);
    }
    // An unreadable source gets a plain message box with no script, unlike NotDat below.
    if (kind == DatSourceKind::Unreadable) {
        ui.ShowMessage(dat_notices::kBadFileName);
        return;
    }
    if (kind == DatSourceKind::NotDat) {
        Tell(ui, {dat_notices::kNotDatScript, dat_notices::kNotDat});
        return;
    }

    const auto target = ui.AskSaveFileName(DatTargetDialog(*source));
    // An empty name is treated like a cancel.
    if (!target || target->empty()) return;
    dialogFileName = *target;
    ConvertDatToMpeg(mainWindow, stopFlag, ui, *source, *target);
}

std::optional<ImageTrack> ChooseDiscTrack(Interaction& ui, const std::string& imagePath) {
    DiscImage image;
    {
        BusyPointer busy;
        image = ReadDiscImage(imagePath);
    }
    if (!image.Ok()) {
        // A message box even when the mascot is there: the reason is the system's text.
        ui.Beep();
        ui.ShowMessage(std::string(Tr("ディスクイメージを読み込めません。")) + "\n" + image.error);
        return std::nullopt;
    }
    // Kept in step with request.items: choice k is tracks[k]. Tracks that are not MPEG get no
    // entry in either.
    std::vector<const DiscTrack*> tracks;
    ChoiceRequest request;
    request.title = N_("トラックの選択");
    request.prompt = N_("表示するMPEGトラックを選んでください。");
    for (const DiscTrack& t : image.tracks) {
        if (t.kind != DiscTrackKind::Mpeg) continue;
        tracks.push_back(&t);
        const auto seconds = static_cast<long long>(t.PlaySeconds());
        char time[32];
        // Minutes and zero-padded seconds, e.g. 125 s gives "2:05".
        std::snprintf(time, sizeof time, "%lld:%02lld", seconds / 60, seconds % 60);
        request.items.push_back(
            Fill(Tr("トラック %s　再生時間 %s"), {std::to_string(t.number), time}));
    }
    if (tracks.empty()) {
        ui.Beep();
        ui.ShowMessage(N_("MPEGトラックがありません。"));
        return std::nullopt;
    }
    const auto chosen = ui.AskChoice(request);
    // A choice past the list is treated like a cancel.
    if (!chosen || *chosen >= tracks.size()) return std::nullopt;
    return ImageTrack{imagePath, *tracks[*chosen]};
}

bool AskWriteTrackOut(Interaction& ui) {
    return ui.AskYesNo(
        N_("トラックをMPEGファイルに書き出してから表示しますか？\n"
           "「いいえ」: 書き出さずにイメージから直接表示します（書換えはできません）。"));
}

std::string ImageTrackName(const ImageTrack& track) {
    return Fill(Tr("%s (トラック %s)"), {track.image, std::to_string(track.track.number)});
}

std::optional<std::string> ExtractDiscTrack(QWidget* mainWindow, std::int16_t& stopFlag,
                                            Interaction& ui, const ImageTrack& track) {
    FileDialogRequest target = DatTargetDialog(track.image);
    // replace_extension() drops the extension but keeps the directory, so "dir/disc.cue" with
    // track 2 proposes "dir/disc_track2.MPG".
    std::filesystem::path proposed(track.image);
    proposed.replace_extension();
    target.fileName = proposed.string() + "_track" + std::to_string(track.track.number) + ".MPG";
    const auto path = ui.AskSaveFileName(target);
    if (!path || path->empty()) return std::nullopt;
    DatConversionOptions options;
    options.part = track.track.extent;
    // The track's own file is the source, not the image path, and options.part limits the copy to
    // the track's extent.
    if (!ConvertDatToMpeg(mainWindow, stopFlag, ui, track.track.file, *path, options))
        return std::nullopt;
    return *path;
}

}  // namespace tolvane
