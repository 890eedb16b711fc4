/*
 * Builds the modal bit-rate calculator dialog around a Calculator model. Every click, key release
 * or focus change goes through Run, which copies the field texts into the model, performs one
 * model operation and shows the model's fields and enabled states back. An event filter on the
 * text boxes corrects typed numbers before each recalculation. The media capacities and the button
 * texts and tips are read from settings at construction and written back once when the dialog
 * finishes. ShowBitRateCalculator tells the opening hint, then runs the dialog until it is closed.
 */
#include "calc/ui/BitRateCalculatorDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "calc/CalculatorSettings.h"
#include "common/Numbers.h"
#include "notify/Interaction.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIndex.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

constexpr const char* kSection = kCalculatorSection;

// Told through the interaction each time the calculator is opened.
constexpr const char* kOpeningHint =
    "\\h\\s[0]計算したい項目を選択して\\nビットレート・ファイルサイズ・再生時間から\\n"
    "計算対象以外の項目を入力してください。\\u\\s[10]"
    "メディアのボタンを押せばメディアの容量を簡単に入力できるよ。";

// Conversions between the model's UTF-8 strings and Qt text.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string Utf8(const QString& text) { return text.toStdString(); }

// Sets a text only when it differs, so the caret and selection of a field being typed in stay.
void Show(QLineEdit* edit, const std::string& utf8) {
    const QString text = Text(utf8);
    if (edit->text() != text) edit->setText(text);
}

// A translated caption, right-aligned so that it sits against its field in the grid.
QLabel* Caption(const char* text, QWidget* parent) {
    auto* label = new QLabel(TrQ(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

// A fixed-size tool window whose title bar has only a close button.
BitRateCalculatorDialog::BitRateCalculatorDialog(SettingsFile& settings, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings) {
    setObjectName("CalcBitRate");
    setWindowTitle(TrQ(" ビットレート計算"));
    setModal(true);
    BuildControls();

    // The opening sequence: audio 224, the settings, then the clicks of HoldBitrate, Media74,
    // VideoCD and KeepVobSize (the model runs the same clicks).
    audioBitRate_->setCurrentText(QStringLiteral("224"));
    // Must come before Open, because Open presses Media74, which uses the capacities read here.
    ReadSettings();
    // The model's Open changes only the model, so the matching radio buttons are checked here by
    // hand.
    holdBitrate_->setChecked(true);
    videoCd_->setChecked(true);
    // Run pulls the fields first, so the model starts from the combo's "224" and the fields'
    // initial texts.
    Run([](Calculator& m) { m.Open(); });
    CentreOnOwnerWhenShown(this);
}

void BitRateCalculatorDialog::BuildControls() {
    // Controls must exist before they can be laid out or connected.
    MakeControls();
    LayOutControls();
    ConnectControls();
}

void BitRateCalculatorDialog::MakeControls() {
    // Every line edit gets the dialog's event filter, so eventFilter sees its focus and key
    // events. The DAT field also gets it but passes through unhandled.
    auto lineEdit = [this](const char* name, const char* text, const char* tip) {
        auto* edit = new QLineEdit(QString::fromUtf8(text), this);
        edit->setObjectName(name);
        edit->setToolTip(TrQ(tip));
        edit->installEventFilter(this);
        return edit;
    };
    auto option = [this](const char* name, const char* text, const char* tip) {
        auto* button = new QRadioButton(TrQ(text), this);
        button->setObjectName(name);
        button->setToolTip(TrQ(tip));
        return button;
    };

    videoBitRate_ =
        lineEdit("VideoBitRate", "1150", N_("ビデオストリームのビットレートを入力します。"));
    videoBitRate_->setMaxLength(10);
    audioBitRate_ = new QComboBox(this);
    audioBitRate_->setObjectName("AudioBitRate");
    for (const char* rate : kAudioBitRates) audioBitRate_->addItem(QString::fromUtf8(rate));
    audioBitRate_->setToolTip(
        TrQ("オーディオストリームのビットレートを選択します。("
            "音声に48kHz･16Bits･ｽﾃﾚｵのﾘﾆｱPCMを使用する場合は1536を選択します。)"));
    // The audio list is filtered only for its focus loss, which recalculates.
    audioBitRate_->installEventFilter(this);
    mpegFileSize_ =
        lineEdit("MpegFileSize", "740.00", N_("MPEGファイルのファイルサイズを入力します。"));
    mpegFileSize_->setMaxLength(10);
    datFileSize_ = lineEdit("DatFileSize", "749.00",
                            N_("Video-CDのDATファイルのファイルサイズを入力します。"));
    // The DAT/VOB field shows a result only and is never read back into the model.
    datFileSize_->setEnabled(false);
    discSize_ = Caption(N_("DATファイルサイズ"), this);
    discSize_->setObjectName("DiscSize");
    playMin_ = lineEdit("PlayMin", "50", N_("再生時間(分)を入力します。"));
    playMin_->setAlignment(Qt::AlignRight);
    playSec_ = lineEdit("PlaySec", "00", N_("再生時間(秒)を入力します。"));
    playSec_->setAlignment(Qt::AlignRight);
    // Ten digits' width plus 12 pixels of margin, so the width does not change with the font.
    for (QLineEdit* edit : {videoBitRate_, mpegFileSize_, datFileSize_})
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) +
                            12);
    for (QLineEdit* edit : {playMin_, playSec_})
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);

    // These options carry no text and sit in the fourth column beside the field they compute.
    holdBitrate_ = option("HoldBitrate", "", N_("計算の対象を選択します。"));
    holdMpegSize_ = option("HoldMpegSize", "", N_("計算の対象を選択します。"));
    holdTime_ = option("HoldTime", "", N_("計算の対象を選択します。"));
    // The group makes the three computing options exclusive; the disc options get their own group
    // below.
    auto* computedGroup = new QButtonGroup(this);
    for (QRadioButton* b : {holdBitrate_, holdMpegSize_, holdTime_}) computedGroup->addButton(b);

    dataDisc_ = option("DataDisc", "Data Disc",
                       N_("データディスクに書き込む物として、ファイルサイズを入力します。"));
    videoCd_ = option("VideoCD", "Video-CD",
                      N_("CDメディアの容量をXA Mode2 "
                         "Form2として入力します。また、DATファイルのサイズも計算します。"));
    dvdVideo_ =
        option("DVDVideo", "DVD-Video",
               N_("DVD-"
                  "Videoを作成する物として、メディアの容量を入力します。また、VOBファイルのサ"
                  "イズを計算します。"));
    auto* discGroup = new QButtonGroup(this);
    for (QRadioButton* b : {dataDisc_, videoCd_, dvdVideo_}) discGroup->addButton(b);

    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(TrQ(text), this);
        b->setObjectName(name);
        // Not auto-default, so Enter in a text field does not press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    // The media buttons' texts and tips come from the settings in ReadSettings.
    media74_ = button("Media74", "");
    media80_ = button("Media80", "");
    mediaDvd_ = button("MediaDVD", "");
    keepVobSize_ = new QCheckBox(TrQ("VOBｻｲｽﾞ固定"), this);
    keepVobSize_->setObjectName("KeepVobSize");
    keepVobSize_->setToolTip(
        TrQ("VOBファイルのサイズをメディアの容量に固定します。(端数が若干変動する場合が有ります)"));
    exitCalc_ = button("ExitCalc", N_("閉じる"));
    exitCalc_->setToolTip(TrQ("メイン画面に戻ります。"));
}

void BitRateCalculatorDialog::LayOutControls() {
    auto unit = [this](const char* text) { return new QLabel(TrQ(text), this); };
    // Fields: caption, field, unit, computing option.
    auto* fieldsGrid = new QGridLayout;
    fieldsGrid->addWidget(Caption(N_("ビデオビットレート"), this), 0, 0);
    fieldsGrid->addWidget(videoBitRate_, 0, 1);
    fieldsGrid->addWidget(unit("kbps"), 0, 2);
    fieldsGrid->addWidget(holdBitrate_, 0, 3);
    fieldsGrid->addWidget(Caption(N_("オーディオビットレート"), this), 1, 0);
    fieldsGrid->addWidget(audioBitRate_, 1, 1);
    fieldsGrid->addWidget(unit("kbps"), 1, 2);
    fieldsGrid->addWidget(Caption(N_("MPEGファイルサイズ"), this), 2, 0);
    fieldsGrid->addWidget(mpegFileSize_, 2, 1);
    fieldsGrid->addWidget(unit("MBytes"), 2, 2);
    fieldsGrid->addWidget(holdMpegSize_, 2, 3);
    fieldsGrid->addWidget(discSize_, 3, 0);
    fieldsGrid->addWidget(datFileSize_, 3, 1);
    fieldsGrid->addWidget(unit("MBytes"), 3, 2);
    auto* time = new QHBoxLayout;
    time->addWidget(playMin_);
    time->addWidget(unit(N_("分")));
    time->addWidget(playSec_);
    time->addWidget(unit(N_("秒")));
    time->addStretch();
    fieldsGrid->addWidget(Caption(N_("再生時間"), this), 4, 0);
    fieldsGrid->addLayout(time, 4, 1);
    fieldsGrid->addWidget(holdTime_, 4, 3);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* discs = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(dataDisc_), static_cast<QWidget*>(videoCd_),
                       static_cast<QWidget*>(dvdVideo_)})
        discs->addWidget(w);
    auto* buttons = new QGridLayout;
    buttons->addWidget(media74_, 0, 0);
    buttons->addWidget(media80_, 1, 0);
    buttons->addWidget(keepVobSize_, 0, 1);
    buttons->addWidget(mediaDvd_, 1, 1);
    buttons->addWidget(exitCalc_, 1, 2);

    auto* layout = new QVBoxLayout(this);
    // The dialog is held at its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(fieldsGrid);
    layout->addWidget(rule);
    layout->addLayout(discs);
    layout->addLayout(buttons);
}

void BitRateCalculatorDialog::ConnectControls() {
    // Connected to clicked, which setChecked does not emit, so the constructor's checks run no
    // model operation.
    connect(holdBitrate_, &QRadioButton::clicked, this, [this] {
        Run([](Calculator& m) { m.SelectComputed(ComputedQuantity::VideoBitRate); });
    });
    connect(holdMpegSize_, &QRadioButton::clicked, this, [this] {
        Run([](Calculator& m) { m.SelectComputed(ComputedQuantity::MpegFileSize); });
    });
    connect(holdTime_, &QRadioButton::clicked, this,
            [this] { Run([](Calculator& m) { m.SelectComputed(ComputedQuantity::PlayTime); }); });
    connect(dataDisc_, &QRadioButton::clicked, this,
            [this] { Run([](Calculator& m) { m.SelectDisc(DiscType::DataDisc); }); });
    connect(videoCd_, &QRadioButton::clicked, this,
            [this] { Run([](Calculator& m) { m.SelectDisc(DiscType::VideoCD); }); });
    connect(dvdVideo_, &QRadioButton::clicked, this,
            [this] { Run([](Calculator& m) { m.SelectDisc(DiscType::DVDVideo); }); });
    // The box's new state is set on the model before the click is handled.
    connect(keepVobSize_, &QCheckBox::clicked, this, [this](bool checked) {
        Run([checked](Calculator& m) {
            m.keepVobSizeChecked = checked;
            m.ClickKeepVobSize();
        });
    });
    connect(media74_, &QPushButton::clicked, this,
            [this] { Run([](Calculator& m) { m.PressMedium(Medium::Cd1); }); });
    connect(media80_, &QPushButton::clicked, this,
            [this] { Run([](Calculator& m) { m.PressMedium(Medium::Cd2); }); });
    connect(mediaDvd_, &QPushButton::clicked, this,
            [this] { Run([](Calculator& m) { m.PressMedium(Medium::Dvd); }); });
    // Any change of audio rate recalculates with the new entry.
    connect(audioBitRate_, &QComboBox::currentIndexChanged, this,
            [this] { Run([](Calculator& m) { m.UpdateCalculator(); }); });
    // Closing ends in done, which writes the settings.
    connect(exitCalc_, &QPushButton::clicked, this, &QDialog::close);
}

void BitRateCalculatorDialog::ReadSettings() {
    const auto read = [this](const char* key) { return ReadSetting(settings_, kSection, key); };
    // The model's capacities replace its defaults; the press in Open and later presses use them.
    model_.media = ReadMediaCapacities(settings_);
    media74_->setText(TrQ(read("CdMediaText1")));
    media80_->setText(TrQ(read("CdMediaText2")));
    mediaDvd_->setText(TrQ(read("DvdMediaText")));
    media74_->setToolTip(TrQ(read("CdMediaToolTipText1")));
    media80_->setToolTip(TrQ(read("CdMediaToolTipText2")));
    mediaDvd_->setToolTip(TrQ(read("DvdMediaToolTipText")));
}

// The capacities are stored in shortest form, and the button texts and tips are stored as the
// buttons now show them.
void BitRateCalculatorDialog::WriteSettings() {
    const auto write = [this](const char* key, const std::string& value) {
        settings_.WriteIniString(kSection, key, value);
    };
    write("CdMediaNumOfSector1", FormatShortest(model_.media.cdSectors1));
    write("CdMediaNumOfSector2", FormatShortest(model_.media.cdSectors2));
    write("DvdMediaSize", FormatShortest(model_.media.dvdSizeMb));
    write("CdMediaText1", Utf8(media74_->text()));
    write("CdMediaText2", Utf8(media80_->text()));
    write("DvdMediaText", Utf8(mediaDvd_->text()));
    write("CdMediaToolTipText1", Utf8(media74_->toolTip()));
    write("CdMediaToolTipText2", Utf8(media80_->toolTip()));
    write("DvdMediaToolTipText", Utf8(mediaDvd_->toolTip()));
}

void BitRateCalculatorDialog::done(int result) {
    // The flag makes sure the settings are written only once, however often done is called.
    if (!settingsWritten_) {
        settingsWritten_ = true;
        WriteSettings();
    }
    QDialog::done(result);
}

template <typename Operation>
void BitRateCalculatorDialog::Run(Operation operation) {
    // Pulling first lets the operation see what was just typed; showing afterwards pushes results
    // and enabled states to the widgets.
    PullFields();
    operation(model_);
    ShowModel();
}

// DatFileSize and DiscSize are not pulled; the model only writes them.
void BitRateCalculatorDialog::PullFields() {
    CalculatorFields& f = model_.fields;
    f.VideoBitRate = Utf8(videoBitRate_->text());
    f.AudioBitRate = Utf8(audioBitRate_->currentText());
    f.MpegFileSize = Utf8(mpegFileSize_->text());
    f.PlayMin = Utf8(playMin_->text());
    f.PlaySec = Utf8(playSec_->text());
    model_.keepVobSizeChecked = keepVobSize_->isChecked();
}

// Uses the file's Show helper, so a field left unchanged keeps its caret while the user types.
void BitRateCalculatorDialog::ShowModel() {
    const CalculatorFields& f = model_.fields;
    Show(videoBitRate_, f.VideoBitRate);
    Show(mpegFileSize_, f.MpegFileSize);
    Show(datFileSize_, f.DatFileSize);
    Show(playMin_, f.PlayMin);
    Show(playSec_, f.PlaySec);
    discSize_->setText(TrQ(f.DiscSize));
    const CalculatorEnabled& e = model_.enabled;
    videoBitRate_->setEnabled(e.VideoBitRate);
    mpegFileSize_->setEnabled(e.MpegFileSize);
    playMin_->setEnabled(e.PlayTime);
    playSec_->setEnabled(e.PlayTime);
    for (QPushButton* b : {media74_, media80_, mediaDvd_}) b->setEnabled(e.MediaButtons);
    keepVobSize_->setEnabled(e.KeepVobSize);
}

bool BitRateCalculatorDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the focus loss of the audio list matters; the event is still passed on.
    if (watched == audioBitRate_) {
        if (event->type() == QEvent::FocusOut) Run([](Calculator& m) { m.UpdateCalculator(); });
        return QDialog::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Events of any other watched object, including the DAT field, pass through untouched.
    CalcTextField field{};
    if (edit == videoBitRate_)
        field = CalcTextField::VideoBitRate;
    else if (edit == mpegFileSize_)
        field = CalcTextField::MpegFileSize;
    else if (edit == playMin_)
        field = CalcTextField::PlayMin;
    else if (edit == playSec_)
        field = CalcTextField::PlaySec;
    else
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
        case QEvent::FocusIn:
            // After the line edit has placed the caret for a mouse click.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
            break;
        case QEvent::KeyRelease:
            // A corrected value replaces the text and is selected, so the next key overwrites it.
            // Every key release then recalculates.
            if (const auto corrected = KeyReleaseCorrection(field, Utf8(edit->text()))) {
                edit->setText(Text(*corrected));
                edit->selectAll();
            }
            Run([](Calculator& m) { m.UpdateCalculator(); });
            break;
        case QEvent::FocusOut: {
            // Switching to another window or opening a popup is not leaving the field.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            const FieldEdit result = FocusLossText(field, Utf8(edit->text()));
            edit->setText(Text(result.text));
            // Only a seconds value clamped to 59 is selected.
            if (result.selectAll) edit->selectAll();
            Run([](Calculator& m) { m.UpdateCalculator(); });
            break;
        }
        default:
            break;
    }
    // Events are never consumed, so the line edits still handle every key and focus change
    // themselves.
    return QDialog::eventFilter(watched, event);
}

// The dialog lives on the stack for the length of exec; its settings are written in done before it
// returns.
void ShowBitRateCalculator(SettingsFile& settings, Interaction& interaction, QWidget* owner) {
    Tell(interaction, {kOpeningHint, ""});
    BitRateCalculatorDialog window(settings, owner);
    window.exec();
}

}  // namespace tolvane
