// The bit-rate calculator: video bit rate, audio bit rate, MPEG file size and play time of a
// stream meant for a disc, with the size of the file it becomes on a Video-CD (DAT) or a
// DVD-Video (VOB).
//
// The model works on the texts of the calculator window's fields, as the window shows them: every
// operation reads its inputs from the field texts (the number at the start of a text, none giving
// 0) and writes its results back as text. The window copies its controls into `fields` before an
// operation and shows `fields`, the enabled states and the size caption afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The quantity the calculator computes from the other ones.
enum class ComputedQuantity { VideoBitRate, MpegFileSize, PlayTime };

enum class DiscType { DataDisc, VideoCD, DVDVideo };

// The three media buttons: Media74, Media80, MediaDVD.
enum class Medium { Cd1, Cd2, Dvd };

// Capacities of the media buttons, from section "BitRateCalc" of the settings file.
struct MediaCapacities {
    double cdSectors1 = 332800;  // "CdMediaNumOfSector1"
    double cdSectors2 = 359999;  // "CdMediaNumOfSector2"
    double dvdSizeMb = 4482.27;  // "DvdMediaSize"
};

// The field texts; the initial contents are those of a freshly created window.
struct CalculatorFields {
    std::string VideoBitRate = "1150";           // kbit/s
    std::string AudioBitRate = "224";            // kbit/s, the selected list entry
    std::string MpegFileSize = "740.00";         // MB of 1,048,576 bytes
    std::string DatFileSize = "749.00";          // DAT or VOB size, display only
    std::string DiscSize = "DATファイルサイズ";  // the caption of DatFileSize
    std::string PlayMin = "50";
    std::string PlaySec = "00";

    bool operator==(const CalculatorFields&) const = default;
};

// Which controls are enabled, as the option clicks leave them.
struct CalculatorEnabled {
    bool VideoBitRate = true;
    bool MpegFileSize = true;
    bool PlayTime = true;      // PlayMin and PlaySec
    bool MediaButtons = true;  // Media74, Media80, MediaDVD
    bool KeepVobSize = true;
};

// The entries of the audio bit rate list, kbit/s; 1536 stands for 48 kHz 16-bit stereo linear PCM.
inline constexpr const char* kAudioBitRates[] = {"32",  "48",  "56",  "64",  "80",
                                                 "96",  "112", "128", "160", "192",
                                                 "224", "256", "320", "384", "1536"};

class Calculator {
  public:
    CalculatorFields fields;
    CalculatorEnabled enabled;
    ComputedQuantity computed = ComputedQuantity::VideoBitRate;
    DiscType disc = DiscType::VideoCD;
    bool keepVobSizeChecked = false;
    // The capacity in MB of the medium last chosen with a media button.
    double vobTarget = 0;
    MediaCapacities media;

    // The window's opening sequence after the settings are read: audio "224", then the clicks of
    // HoldBitrate, Media74, VideoCD and KeepVobSize.
    void Open();

    // Computes the chosen quantity and the disc file size from the fields.
    void Recalculate();
    // Moves MpegFileSize step by step until the VOB size equals `target` (at most 102 passes).
    void FitVobSize(double target);
    // FitVobSize with vobTarget while the VOB size is kept, otherwise Recalculate.
    void UpdateCalculator();

    // The clicks of the options, the check box and the media buttons.
    void SelectComputed(ComputedQuantity quantity);
    void SelectDisc(DiscType type);
    void ClickKeepVobSize();
    void PressMedium(Medium medium);

    bool KeepVobSizeActive() const { return keepVobSizeChecked && enabled.KeepVobSize; }

  private:
    void ApplyKeepRule();
};

// The four text boxes whose typing the window filters.
enum class CalcTextField { VideoBitRate, MpegFileSize, PlayMin, PlaySec };

struct FieldEdit {
    std::string text;
    bool selectAll = false;
};

// After a key release: the corrected text (to be selected) when the number went out of range,
// nothing when the text stays as typed.
std::optional<std::string> KeyReleaseCorrection(CalcTextField field, std::string_view text);

// The text a field gets when it loses the focus.
FieldEdit FocusLossText(CalcTextField field, std::string_view text);

}  // namespace tolvane
