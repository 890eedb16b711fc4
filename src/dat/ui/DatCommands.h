// The DAT conversion in the windows: ConvertDatToMpeg with its progress window, the menu command
// "DAT→MPEG変換" (Dat2MpgCommand), and the target dialog that the command shares with the opening
// of a DAT file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dat/DatConversion.h"
#include "disc/DiscImage.h"
#include "notify/Interaction.h"

class QWidget;

namespace tolvane {

// The save dialog that asks where the converted stream goes, proposing the source's name without
// its ".DAT".
FileDialogRequest DatTargetDialog(std::string_view sourcePath);

// Converts with the progress window "DAT→MPEG変換" shown over `mainWindow`, which is disabled
// (with the busy pointer) while the packs are copied; window events are let run after every pack,
// where the stop button and the close box are served through `stopFlag`. At the end the main
// window is enabled under its standard title and the progress window closed. A refusal or a
// failure (a source without any pack among them) is then told through `ui`, and so is a last pack
// cut off by the end of the source; a stop is not. True when the target holds the converted
// stream (after a stop, the whole packs copied so far).
bool ConvertDatToMpeg(QWidget* mainWindow, std::int16_t& stopFlag, Interaction& ui,
                      const std::string& sourcePath, const std::string& targetPath,
                      const DatConversionOptions& options = {});

// The menu command: the source dialog, its checks, the target dialog, the conversion. Nothing is
// said after a conversion and the new file is not shown. `dialogFileName` is the name that the
// main window's shared file dialog holds; the command clears it and leaves the last chosen name.
void Dat2MpgCommand(QWidget* mainWindow, std::int16_t& stopFlag, Interaction& ui,
                    std::string& dialogFileName);

// Opening a disc image (a CUE sheet, or a lone .bin): the list of its MPEG tracks with their play
// times asks which one. The chosen track, or nothing when the image cannot be read (told through
// `ui`), holds no MPEG track (told), or the choice was cancelled.
std::optional<ImageTrack> ChooseDiscTrack(Interaction& ui, const std::string& imagePath);

// The question after the choice: whether the track is written out to an MPEG file first (true),
// or shown in place from the image.
bool AskWriteTrackOut(Interaction& ui);

// The name a track shown in place goes by in the file-name box, the report and the titles:
// "disc.cue (トラック 2)", with the image's path as the user gave it.
std::string ImageTrackName(const ImageTrack& track);

// The extraction of a chosen track: the target dialog where its stream goes, then the extraction
// with the progress window, as ConvertDatToMpeg converts a .DAT file. The path of the new stream,
// or nothing when the dialog was cancelled or the extraction failed (told by ConvertDatToMpeg).
std::optional<std::string> ExtractDiscTrack(QWidget* mainWindow, std::int16_t& stopFlag,
                                            Interaction& ui, const ImageTrack& track);

}  // namespace tolvane
