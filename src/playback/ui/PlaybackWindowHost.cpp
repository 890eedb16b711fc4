/*
 * Keeps at most one playback window. Each play request first closes any open window, then opens
 * the media in the player, and only when that succeeds builds, loads, shows and layers a new
 * window; otherwise the failure is reported.
 */
#include "playback/ui/PlaybackWindowHost.h"

#include "media/Player.h"
#include "playback/notices/PlaybackNotices.h"

namespace tolvane {

PlaybackWindowHost::~PlaybackWindowHost() { Close(); }

void PlaybackWindowHost::PlayFile(const std::string& path, bool alwaysFront) {
    if (path.empty()) return;
    // The old window's Unload closes the player, so it must run before the new media is opened.
    Close();
    Show(env_.player->Open(path), alwaysFront);
}

void PlaybackWindowHost::PlayTrack(const ImageTrack& track, bool alwaysFront) {
    Close();
    Show(env_.player->OpenTrack(track.track.file, track.track.extent), alwaysFront);
}

void PlaybackWindowHost::Show(MediaOpenResult opened, bool alwaysFront) {
    if (opened != MediaOpenResult::Opened) {
        Tell(interaction_, CannotPlayNotice());
        return;
    }
    auto* window = new PlaybackWindow(env_);
    // A window the user closes deletes itself, and the QPointer then reads null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window_ = window;
    window->Load();
    window->show();
    // This comes after show, so the flag is set on the existing native window without re-creating
    // it.
    window->SetAlwaysOnTop(alwaysFront);
}

void PlaybackWindowHost::Close() {
    if (!window_) return;
    PlaybackWindow* window = window_;
    window_ = nullptr;
    window->close();
    window->Unload();  // also for a window that was never shown
    delete window;
}

bool PlaybackWindowHost::IsShown() const { return window_ && window_->isVisible(); }

void PlaybackWindowHost::SetAlwaysFront(bool alwaysFront) {
    if (window_) window_->SetAlwaysOnTop(alwaysFront);
}

}  // namespace tolvane
