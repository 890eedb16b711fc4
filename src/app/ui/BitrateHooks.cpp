/*
 * Installs the main window's bit-rate hook. The hook picks the file to analyse: the shown one, or
 * one chosen in an open dialog. It creates the bit-rate window on first use and reuses it, then
 * starts an analysis either of the file by path or of a disc image's track read through its
 * sectors. The window's openPlaybackAt callback plays the file or track and then pauses the
 * playback window and moves it to the clicked frame.
 */
#include "app/ui/BitrateHooks.h"

#include <QPointer>
#include <optional>

#include "app/ui/MainForm.h"
#include "bitrate/ui/BitrateWindow.h"
#include "common/Translate.h"
#include "dat/ui/DatCommands.h"
#include "disc/TrackStream.h"
#include "notify/Interaction.h"
#include "playback/ui/PlaybackWindowHost.h"

namespace tolvane {

void ConnectBitrateWindow(MainForm& form, PlaybackWindowHost& player, Interaction& interaction) {
    // Shared by every call of the hook; the QPointer turns null when the window is destroyed, so
    // the next call builds a new one.
    auto window = std::make_shared<QPointer<BitrateWindow>>();
    form.hooks.onBitrate = [&form, &player, &interaction, window] {
        std::string path = form.MpegFileName();
        const std::optional<ImageTrack> track = form.ShownTrack();
        // The dialog is asked only when no file is shown; cancelling it does nothing.
        if (path.empty()) {
            FileDialogRequest request;
            request.title = N_("ビットレート解析");
            request.filter = N_("MPEGファイル (*.MPG)|*.MPG");
            request.fileMustExist = true;
            const auto chosen = interaction.AskOpenFileName(request);
            if (!chosen) return;
            path = *chosen;
        }
        // Built as a child of the form, and openPlaybackAt is set only at that time.
        if (!*window) {
            *window = new BitrateWindow(interaction, &form);
            (*window)->openPlaybackAt = [&form, &player](const std::string& file,
                                                         std::int32_t frame) {
                // The shown track of a disc image plays from the image.
                const auto& shown = form.ShownTrack();
                // Compared by name because the window reports the name it analysed, which for a
                // track is the image-track name rather than a file path.
                if (shown && file == ImageTrackName(*shown))
                    player.PlayTrack(*shown, form.PlayFrontChecked());
                else
                    player.PlayFile(file, form.PlayFrontChecked());
                PlaybackWindow* playback = player.Window();
                // Playing may leave no playback window, and then there is nothing to pause or
                // move.
                if (!playback) return;
                // Paused before the jump so that the window stays on the clicked frame.
                playback->Transport().PauseClick();
                playback->Transport().GoToFrame(frame);
            };
        }
        // A plain file is analysed by its path; a track gets a function that reads its pictures
        // instead.
        if (!track) {
            (*window)->Analyse(path);
            return;
        }
        // A disc image's track shown in place is read through its sectors.
        (*window)->Analyse(path, [&track] {
            TrackStream stream(track->track.file, track->track.extent);
            // A track whose stream cannot be opened yields a result marked Unreadable.
            if (!stream.Ok()) {
                PictureReadResult unreadable;
                unreadable.end = PictureReadEnd::Unreadable;
                return unreadable;
            }
            return ReadCodedPictures(stream);
        });
    };
}

}  // namespace tolvane
