#include "app/ui/BitrateHooks.h"

#include <QPointer>

#include "app/ui/MainForm.h"
#include "bitrate/ui/BitrateWindow.h"
#include "common/Translate.h"
#include "notify/Interaction.h"
#include "playback/ui/PlaybackWindowHost.h"

namespace tolvane {

void ConnectBitrateWindow(MainForm& form, PlaybackWindowHost& player, Interaction& interaction) {
    auto window = std::make_shared<QPointer<BitrateWindow>>();
    form.hooks.onBitrate = [&form, &player, &interaction, window] {
        std::string path = form.MpegFileName();
        if (path.empty()) {
            FileDialogRequest request;
            request.title = N_("ビットレート解析");
            request.filter = N_("MPEGファイル (*.MPG)|*.MPG");
            request.fileMustExist = true;
            const auto chosen = interaction.AskOpenFileName(request);
            if (!chosen) return;
            path = *chosen;
        }
        if (!*window) {
            *window = new BitrateWindow(interaction, &form);
            (*window)->openPlaybackAt = [&form, &player](const std::string& file,
                                                         std::int32_t frame) {
                player.PlayFile(file, form.PlayFrontChecked());
                PlaybackWindow* playback = player.Window();
                if (!playback) return;
                playback->Transport().PauseClick();
                playback->Transport().GoToFrame(frame);
            };
        }
        (*window)->Analyse(path);
    };
}

}  // namespace tolvane
