// The bit-rate calculator window. The arithmetic and the enabling rules are the Calculator model's;
// this window shows its fields, filters what is typed and keeps the media capacities and the media
// buttons' texts in section "BitRateCalc" of the settings file.
#pragma once

#include <QDialog>

#include "calc/Calculator.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvane {

class Interaction;
class SettingsFile;

class BitRateCalculatorDialog : public QDialog {
    Q_OBJECT
  public:
    // Reads the settings and runs the opening sequence.
    BitRateCalculatorDialog(SettingsFile& settings, QWidget* parent);

    const Calculator& Model() const { return model_; }

    // Closing (by ExitCalc, the close box or Esc) writes the nine settings.
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    // The fields, the options and the buttons with their names, texts and tips.
    void MakeControls();
    // The fields in a grid (caption, field, unit, computing option), then the disc options and
    // the buttons.
    void LayOutControls();
    // Each option and button runs its operation of the model.
    void ConnectControls();
    void ReadSettings();
    void WriteSettings();
    // Copies the controls into the model, runs one of its operations and shows the result.
    template <typename Operation>
    void Run(Operation operation);
    void PullFields();
    void ShowModel();

    SettingsFile& settings_;
    Calculator model_;

    QLineEdit* videoBitRate_ = nullptr;
    QComboBox* audioBitRate_ = nullptr;
    QLineEdit* mpegFileSize_ = nullptr;
    QLineEdit* datFileSize_ = nullptr;
    QLabel* discSize_ = nullptr;
    QLineEdit* playMin_ = nullptr;
    QLineEdit* playSec_ = nullptr;
    QRadioButton* holdBitrate_ = nullptr;
    QRadioButton* holdMpegSize_ = nullptr;
    QRadioButton* holdTime_ = nullptr;
    QRadioButton* dataDisc_ = nullptr;
    QRadioButton* videoCd_ = nullptr;
    QRadioButton* dvdVideo_ = nullptr;
    QPushButton* media74_ = nullptr;
    QPushButton* media80_ = nullptr;
    QPushButton* mediaDvd_ = nullptr;
    QCheckBox* keepVobSize_ = nullptr;
    QPushButton* exitCalc_ = nullptr;
    bool settingsWritten_ = false;
};

// The menu command "ﾋﾞｯﾄﾚｰﾄ計算": the mascot's hint when it is there, then the window, modal and
// owned by `owner`.
void ShowBitRateCalculator(SettingsFile& settings, Interaction& interaction, QWidget* owner);

}  // namespace tolvane
