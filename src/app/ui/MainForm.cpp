#include "app/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <utility>

#include "analysis/ProgramState.h"
#include "analysis/ReportExport.h"
#include "analysis/notices/OpenNotices.h"
#include "app/About.h"
#include "app/StartUp.h"
#include "app/ui/BackgroundCount.h"
#include "app/ui/LanguageMenu.h"
#include "app/ui/VersionInfoDialog.h"
#include "common/Numbers.h"
#include "common/Version.h"
#include "dat/ui/DatCommands.h"
#include "editing/RecoveryFile.h"
#include "editing/notices/EditNotices.h"
#include "media/MediaCommands.h"
#include "notify/Interaction.h"
#include "settings/SettingsFile.h"
#include "ui/BusyPointer.h"
#include "ui/DesktopInteraction.h"
#include "ui/Translations.h"
#include "ui/Twips.h"
#include "ui/UpDownSpinner.h"
#include "ui/WindowPlacement.h"
#include "ui/WindowTitles.h"

namespace tolvane {
namespace {

// The window is 7080 x 5040 twips outside; a single fixed border and the caption take about
// 120 x 465 of them, the rest is the client area below the menu bar.
constexpr int kWindowWidth = 7080 - 120;
constexpr int kWindowHeight = 5040 - 465;

// Rows inside the frames, in twips.
constexpr int kRowHeight = 315;
constexpr int kBoxHeight = 285;
constexpr int kSpinnerWidth = 210;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

void Place(QWidget* w, int left, int top, int width, int height) {
    const QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, left), TwipsToPixelsY(p, top), TwipsToPixelsX(p, width),
                   TwipsToPixelsY(p, height));
}

int RowTop(int row) { return 240 + row * kRowHeight; }

std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

MainForm::MainForm(ProgramState& state, SettingsFile& settings, Interaction& interaction,
                   MediaCommands& media, RandomSource& random, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      settings_(settings),
      interaction_(interaction),
      media_(media),
      random_(random),
      gop_(this, state, settings, interaction),
      count_(new BackgroundCount(this)) {
    setObjectName("MainForm");
    setWindowTitle(QString::fromUtf8(kStandardTitle));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    setFont(font);
    setAcceptDrops(true);

    BuildMenus();
    auto* client = new QWidget(this);
    client->setObjectName("Client");
    setCentralWidget(client);
    BuildFileRow(client);
    BuildVideoFrame(client);
    BuildAudioFrame(client);
    BuildCommentFrame(client);
    BuildButtonRow(client);
    setFixedSize(TwipsToPixelsX(this, kWindowWidth), TwipsToPixelsY(this, kWindowHeight));
}

// ---------------------------------------------------------------- menus

QAction* MainForm::Action(const char* name, const QString& caption, const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

void MainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    auto separator = [](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(name);
    };

    QMenu* file = bar->addMenu(TrQ("ﾌｧｲﾙ(&F)"));
    file->setObjectName("mnuFile");
    file->menuAction()->setObjectName("mnuFile");
    QAction* open = Action("mnuFileOpen", TrQ("開く(&O)"), QKeySequence(QStringLiteral("Ctrl+O")));
    connect(open, &QAction::triggered, this, &MainForm::ChooseFile);
    file->addAction(open);
    QAction* play = Action("mnuFilePlay", TrQ("再生(&P)"), QKeySequence(QStringLiteral("Ctrl+P")));
    connect(play, &QAction::triggered, this, &MainForm::PlayFile);
    file->addAction(play);
    separator(file, "mnuFileBar6");
    QAction* dat = Action("mnuDat2Mpg", TrQ("DAT→MPEG変換(&D)"));
    connect(dat, &QAction::triggered, this,
            [this] { Dat2MpgCommand(this, state_.StopFlag, interaction_, dialogFileName_); });
    file->addAction(dat);
    separator(file, "mnuFileBar2");
    QAction* write =
        Action("mnuFileWrite", TrQ("情報書換(&W)"), QKeySequence(QStringLiteral("Ctrl+W")));
    connect(write, &QAction::triggered, this, &MainForm::WriteInfoClick);
    file->addAction(write);
    QAction* recovery =
        Action("mnuFileRecovery", TrQ("情報復元(&R)"), QKeySequence(QStringLiteral("Ctrl+R")));
    connect(recovery, &QAction::triggered, this, &MainForm::RecoveryClick);
    file->addAction(recovery);
    separator(file, "mnuFileBar5");
    txtOutput_ = Action("mnuTxtOutput", TrQ("ﾃｷｽﾄ出力(&T)"));
    txtOutput_->setEnabled(false);
    connect(txtOutput_, &QAction::triggered, this, &MainForm::ExportReport);
    file->addAction(txtOutput_);
    // The menu bar has no room left beside GOP解析 in the window's fixed width.
    QAction* bitrate = Action("mnuViewBitrate", TrQ("ビットレート解析(&B)"));
    connect(bitrate, &QAction::triggered, this, [this] { Call(hooks.onBitrate); });
    file->addAction(bitrate);
    separator(file, "mnuFileBar0");
    QAction* all =
        Action("mnuFileAll", TrQ("一括処理(&A)"), QKeySequence(QStringLiteral("Ctrl+A")));
    connect(all, &QAction::triggered, this, [this] { Call(hooks.onFileAll); });
    file->addAction(all);
    separator(file, "mnuFileBar1");
    QAction* exit = Action("mnuFileExit", TrQ("終了(&X)"), QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(exit, &QAction::triggered, this, &MainForm::EndProgram);
    file->addAction(exit);

    QAction* gop = Action("mnuViewGOP", TrQ("GOP解析(&G)"));
    connect(gop, &QAction::triggered, this, [this] { gop_.AnalyseGops(dialogFileName_); });
    bar->addAction(gop);
    QAction* calc = Action("mnuCalcBitrate", TrQ("ﾋﾞｯﾄﾚｰﾄ計算(&C)"));
    connect(calc, &QAction::triggered, this, [this] { Call(hooks.onCalcBitrate); });
    bar->addAction(calc);

    QMenu* settingsMenu = bar->addMenu(TrQ("設定(&S)"));
    settingsMenu->setObjectName("mnuSettings");
    settingsMenu->menuAction()->setObjectName("mnuSettings");
    settingsPlay_ = Action("mnuSettingsPlay", TrQ("ファイル解析後再生する(&P)"));
    settingsPlayFront_ =
        Action("mnuSettingsPlayFront", TrQ("再生ウィンドウを常に最前面に表示する(&F)"));
    writeRecoveryFile_ = Action("WriteRecoveryFile", TrQ("復元用ファイルの書き込み(&R)"));
    addPadding_ = Action("AddPadding", TrQ("オーディオパディングパックの追加(&A)"));
    settingsSstp_ = Action("mnuSettingsSSTP", QStringLiteral("Direct SSTP(&S)"));
    for (QAction* a :
         {settingsPlay_, settingsPlayFront_, writeRecoveryFile_, addPadding_, settingsSstp_})
        a->setCheckable(true);
    writeRecoveryFile_->setChecked(true);
    settingsMenu->addAction(settingsPlay_);
    settingsMenu->addAction(settingsPlayFront_);
    separator(settingsMenu, "mnuFileBar3");
    settingsMenu->addAction(writeRecoveryFile_);
    settingsMenu->addAction(addPadding_);
    separator(settingsMenu, "mnuFileBar4");
    settingsMenu->addAction(settingsSstp_);
    separator(settingsMenu, "mnuSettingsBarLanguage");
    AddLanguageMenu(*settingsMenu, settings_, interaction_);

    connect(settingsPlay_, &QAction::triggered, this, [this](bool checked) {
        if (checked) Tell(interaction_, {scripts::kPlayAfterOpening, ""});
    });
    connect(settingsPlayFront_, &QAction::triggered, this, [this](bool checked) {
        if (hooks.onPlayFrontChanged) hooks.onPlayFrontChanged(checked);
        if (checked) Tell(interaction_, {scripts::kPlayWindowFront, ""});
    });
    connect(addPadding_, &QAction::triggered, this, &MainForm::UpdateRecoveryFileEnabling);
    connect(settingsSstp_, &QAction::triggered, this,
            [this](bool checked) { state_.Mascot.enabled = checked; });

    QAction* about = Action("mnuAbout", TrQ("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    connect(about, &QAction::triggered, this, &MainForm::ShowAbout);
    bar->addAction(about);
}

// ---------------------------------------------------------------- frames

QLabel* MainForm::Caption(const QString& text, QWidget* parent, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    Place(label, left, top, width, kBoxHeight);
    return label;
}

QLabel* MainForm::Value(const char* name, QWidget* parent, int left, int top, int width) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    Place(label, left, top, width, kBoxHeight);
    return label;
}

QLineEdit* MainForm::NumberBox(NumberField field, QWidget* parent, int left, int top, int width) {
    const NumberFieldDef& def = FieldDef(field);
    auto* box = new QLineEdit(parent);
    box->setObjectName(def.name);
    box->setAlignment(Qt::AlignRight);
    box->installEventFilter(this);
    Place(box, left, top, width - kSpinnerWidth, kBoxHeight);
    auto* spinner = new UpDownSpinner(box, def.spinnerStep, def.spinnerMinimum, def.spinnerMaximum,
                                      def.spinnerInitial, parent);
    spinner->setObjectName(def.spinnerName);
    Place(spinner, left + width - kSpinnerWidth, top, kSpinnerWidth, kBoxHeight);
    numberBoxes_[static_cast<int>(field)] = box;
    return box;
}

QComboBox* MainForm::List(CodeList list, QWidget* parent, int left, int top, int width) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(ListFields()[static_cast<std::size_t>(list)].name);
    combo->setEditable(false);  // selection only
    for (const CodeEntry& e : CodeTable(list)) combo->addItem(TrQ(e.text), e.code);
    combo->setCurrentIndex(-1);
    Place(combo, left, top, width, kBoxHeight);
    lists_[static_cast<int>(list)] = combo;
    return combo;
}

QWidget* MainForm::BuildFileRow(QWidget* parent) {
    auto* label = Caption(TrQ("ファイル"), parent, 120, 105, 600);
    label->setObjectName("FileNameLabel");
    fileName_ = new QLineEdit(parent);
    fileName_->setObjectName("MpegFileName");
    fileName_->setReadOnly(true);
    fileName_->setToolTip(TrQ("情報変更を行うMPEGファイルを指定します。"));
    Place(fileName_, 720, 90, 5160, kBoxHeight + 30);
    AcceptDrops(fileName_);
    auto* browse = new QPushButton(TrQ("参照"), parent);
    browse->setObjectName("FileSelectButton");
    Place(browse, 5970, 75, 870, 345);
    connect(browse, &QPushButton::clicked, this, &MainForm::ChooseFile);
    return fileName_;
}

QGroupBox* MainForm::BuildVideoFrame(QWidget* parent) {
    auto* frame = new QGroupBox(TrQ(" ビデオストリーム "), parent);
    frame->setObjectName("Video");
    Place(frame, 120, 480, 6720, RowTop(5) + 45);
    AcceptDrops(frame);
    // Two columns of caption, value and unit, in twips. A value is wide enough for nine digits
    // (104857500, the highest video bit rate) in the program's 9 pt font.
    constexpr int kCaption1 = 120, kValue1 = 1260, kValueWidth1 = 1350, kUnit1 = 2640;
    constexpr int kCaption2 = 3390, kValue2 = 4470, kValueWidth2 = 1140, kUnit2 = 5640;
    constexpr int kCaptionWidth1 = kValue1 - kCaption1, kCaptionWidth2 = kValue2 - kCaption2;
    constexpr int kUnitWidth1 = kCaption2 - kUnit1 - 30, kUnitWidth2 = 1020;

    Caption(TrQ("フレームサイズ"), frame, kCaption1, RowTop(0), kCaptionWidth1);
    NumberBox(NumberField::FrameWidth, frame, kValue1, RowTop(0), 840)
        ->setToolTip(TrQ("フレームの幅をピクセル単位で入力します。"));
    Caption(QStringLiteral("×"), frame, kValue1 + 870, RowTop(0), 210)
        ->setAlignment(Qt::AlignCenter);
    NumberBox(NumberField::FrameHeight, frame, kValue1 + 1110, RowTop(0), 840)
        ->setToolTip(TrQ("フレームの高さをピクセル単位で入力します。"));
    Caption(TrQ("アスペクト比"), frame, kCaption2, RowTop(0), kCaptionWidth2);
    List(CodeList::AspectRatio, frame, kValue2, RowTop(0), kValueWidth2)
        ->setToolTip(TrQ("アスペクト比を選択します。"));

    Caption(TrQ("VBV バッファ"), frame, kCaption1, RowTop(1), kCaptionWidth1);
    NumberBox(NumberField::VBVBuffer, frame, kValue1, RowTop(1), kValueWidth1)
        ->setToolTip(TrQ("ＶＢＶバッファを入力します。"));
    Caption(QStringLiteral("Bytes"), frame, kUnit1, RowTop(1), kUnitWidth1);
    Caption(TrQ("フレームレート"), frame, kCaption2, RowTop(1), kCaptionWidth2);
    List(CodeList::FrameRate, frame, kValue2, RowTop(1), kValueWidth2)
        ->setToolTip(TrQ("フレームレートを選択します。"));
    Caption(QStringLiteral("Frames/Sec"), frame, kUnit2, RowTop(1), kUnitWidth2);

    Caption(TrQ("ビットレート"), frame, kCaption1, RowTop(2), kCaptionWidth1);
    NumberBox(NumberField::VideoBitRate, frame, kValue1, RowTop(2), kValueWidth1)
        ->setToolTip(TrQ("ビデオストリームのビットレートを入力します。"));
    Caption(QStringLiteral("Bits/Sec"), frame, kUnit1, RowTop(2), kUnitWidth1);
    Caption(TrQ("→　 推定値"), frame, kCaption2, RowTop(2), kCaptionWidth2);
    videoBitRateCalc_ = new QLineEdit(frame);
    videoBitRateCalc_->setObjectName("VideoBitRateCalc");
    videoBitRateCalc_->setReadOnly(true);
    videoBitRateCalc_->setAlignment(Qt::AlignRight);
    videoBitRateCalc_->setToolTip(TrQ("およその計算上のビットレートを表示します。"));
    videoBitRateCalc_->installEventFilter(this);  // for the menu shortcuts
    Place(videoBitRateCalc_, kValue2, RowTop(2), kValueWidth2, kBoxHeight);
    Caption(QStringLiteral("Bits/Sec"), frame, kUnit2, RowTop(2), kUnitWidth2);

    Caption(TrQ("フレーム数"), frame, kCaption1, RowTop(3), kCaptionWidth1);
    numberOfFrames_ = Value("NumberOfFrames", frame, kValue1, RowTop(3), kValueWidth1);
    numberOfFrames_->setToolTip(TrQ("MPEGファイルの総フレーム数"));
    Caption(QStringLiteral("Frames"), frame, kUnit1, RowTop(3), kUnitWidth1);
    Caption(TrQ("再生時間"), frame, kCaption2, RowTop(3), kCaptionWidth2);
    numberOfTimes_ = Value("NumberOfTimes", frame, kValue2, RowTop(3), kValueWidth2);
    numberOfTimes_->setToolTip(
        TrQ("フレームレートの情報を書き換えている場合正常な値が表示されない場合があります。"));
    Caption(QStringLiteral("Seconds"), frame, kUnit2, RowTop(3), kUnitWidth2);

    Caption(TrQ("パックサイズ"), frame, kCaption1, RowTop(4), kCaptionWidth1);
    videoPackSize_ = Value("VideoPackSize", frame, kValue1, RowTop(4), kValueWidth1);
    Caption(QStringLiteral("Bytes"), frame, kUnit1, RowTop(4), kUnitWidth1);
    Caption(TrQ("Ｍｕｘレート"), frame, kCaption2, RowTop(4), kCaptionWidth2);
    muxRate_ = Value("MuxRate", frame, kValue2, RowTop(4), kValueWidth2);
    Caption(QStringLiteral("Bytes"), frame, kUnit2, RowTop(4), kUnitWidth2);
    return frame;
}

QGroupBox* MainForm::BuildAudioFrame(QWidget* parent) {
    auto* frame = new QGroupBox(TrQ(" オーディオストリーム "), parent);
    frame->setObjectName("Audio");
    Place(frame, 120, 2280, 3840, RowTop(4) + 45);
    AcceptDrops(frame);
    Caption(TrQ("ビットレート"), frame, 120, RowTop(0), 1500);
    List(CodeList::AudioBitRate, frame, 1620, RowTop(0), 1230)
        ->setToolTip(TrQ("オーディオストリームのビットレートを選択します。"));
    Caption(QStringLiteral("Bits/Sec"), frame, 2910, RowTop(0), 870);
    Caption(TrQ("サンプリング周波数"), frame, 120, RowTop(1), 1500);
    List(CodeList::SamplingRate, frame, 1620, RowTop(1), 1230)
        ->setToolTip(TrQ("オーディオのサンプリング周波数を選択します。"));
    Caption(QStringLiteral("Hz"), frame, 2910, RowTop(1), 870);
    Caption(TrQ("チャンネルモード"), frame, 120, RowTop(2), 1500);
    // Wide enough for the longest mode, "デュアルチャンネル", beside the list's arrow.
    List(CodeList::AudioMode, frame, 1620, RowTop(2), 1860)
        ->setToolTip(TrQ("オーディオのチャンネルモードを選択します。"));
    Caption(TrQ("パックサイズ"), frame, 120, RowTop(3), 1500);
    audioPackSize_ = Value("AudioPackSize", frame, 1620, RowTop(3), 1230);
    Caption(QStringLiteral("Bytes"), frame, 2910, RowTop(3), 870);
    return frame;
}

QGroupBox* MainForm::BuildCommentFrame(QWidget* parent) {
    const QString tip = TrQ("MPEGファイルに埋め込まれているコメントを表示します。");
    auto* frame = new QGroupBox(TrQ("コメント"), parent);
    frame->setObjectName("Comment");
    frame->setToolTip(tip);
    Place(frame, 4020, 2280, 2820, RowTop(4) + 45);
    AcceptDrops(frame);
    comment_ = new QPlainTextEdit(frame);
    comment_->setObjectName("MpegComment");
    comment_->setReadOnly(true);
    comment_->setLineWrapMode(QPlainTextEdit::NoWrap);
    comment_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    comment_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    comment_->setToolTip(tip);
    Place(comment_, 120, 240, 2580, RowTop(4) - 300);
    AcceptDrops(comment_);
    AcceptDrops(comment_->viewport());
    return frame;
}

void MainForm::BuildButtonRow(QWidget* parent) {
    struct Button {
        const char* name;
        QString caption;
        QString tip;
        int width;  // twips
        std::function<void()> click;
    };
    const Button buttons[] = {
        {"PlayFile", TrQ("再    生"), TrQ("現在指定しているファイルを再生します。"), 900,
         [this] { PlayFile(); }},
        {"ViewCheckList", TrQ("チェックリスト"),
         TrQ("NTSC仕様のビデオＣＤに準拠したMPEGファイルかどうか判定します。"), 1230,
         [this] {
             if (!MpegFileName().empty()) Call(hooks.onViewCheckList);
         }},
        {"VCDValue", TrQ("VCD規格値入力"),
         TrQ("VBVバッファ以外の項目をVideo-CD規格(NTSC)の値にそろえます。"), 1410,
         [this] {
             SetVideoCdValues();
             Tell(interaction_, {scripts::kVideoCdValues, ""});
         }},
        {"WriteInfo", TrQ("情報書換"), TrQ("変更した各MPEG情報をファイルに書込みます。"), 1080,
         [this] { WriteInfoClick(); }},
        {"Recovery", TrQ("復    元"),
         TrQ("復元用ファイルの情報をもとに、MPEGファイルを書換え前の状態に戻します。"), 900,
         [this] { RecoveryClick(); }},
        {"ProgramEnd", TrQ("終 了"), TrQ("プログラムを終了します。"), 900,
         [this] { EndProgram(); }},
    };
    // The row spans the frames above it, from 120 to 6840 twips, with equal gaps.
    const int top = 2280 + RowTop(4) + 45 + 75;
    constexpr int kRowLeft = 120, kRowWidth = 6720;
    int total = 0;
    for (const Button& b : buttons) total += b.width;
    const int gap = (kRowWidth - total) / static_cast<int>(std::size(buttons) - 1);
    int left = kRowLeft;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.caption, parent);
        button->setObjectName(b.name);
        button->setToolTip(b.tip);
        Place(button, left, top, b.width, 375);
        connect(button, &QPushButton::clicked, this, b.click);
        left += b.width + gap;
    }
}

void MainForm::AcceptDrops(QWidget* target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

// ---------------------------------------------------------------- load and unload

void MainForm::Load() {
    const MainSettings main = ReadMainSettings(settings_);
    settingsPlay_->setChecked(main.openAfterPlay);
    writeRecoveryFile_->setChecked(main.writeRecoveryFile);
    addPadding_->setChecked(main.addPadding);
    settingsPlayFront_->setChecked(main.playDialogAlwaysFront);
    move(TwipsToPixelsX(this, main.left), TwipsToPixelsY(this, main.top));
    // A position saved on a larger screen, or one that is gone, still opens on this one.
    KeepInsideAvailableArea(this);
    state_.RangeStartPercent = 0;
    state_.RangeEndPercent = 100;
    settingsSstp_->setChecked(state_.Mascot.enabled);
    SetVideoCdValues();
    if (state_.CommandLine.empty()) return;
    SetMpegFileName(ToLongPath(PathFromCommandLine(state_.CommandLine)));
    OpenFile();
    if (settingsPlay_->isChecked()) PlayFile();
}

void ShowMainFormAtStartUp(MainForm& form, DesktopInteraction& interaction) {
    interaction.HoldScriptsUntilDrawn(&form);
    form.Load();
    form.show();
}

void MainForm::closeEvent(QCloseEvent* event) {
    // While a long operation runs the window is disabled and cannot be closed.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void MainForm::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    StopCount();
    Call(hooks.onClosePlayback);
    Call(hooks.onCloseBatch);
    gop_.CloseViewer();
    MainSettings main;
    main.openAfterPlay = settingsPlay_->isChecked();
    main.writeRecoveryFile = writeRecoveryFile_->isChecked();
    main.addPadding = addPadding_->isChecked();
    main.playDialogAlwaysFront = settingsPlayFront_->isChecked();
    main.top = PixelsToTwipsY(this, pos().y());
    main.left = PixelsToTwipsX(this, pos().x());
    // A settings file that cannot be written is not worth a message at the end of the program.
    WriteUnloadSettings(settings_, main, state_.Mascot);
}

void MainForm::EndProgram() {
    if (interaction_.MascotAvailable()) {
        if (EndIsRefused(random_.Next())) {
            interaction_.SendScript(scripts::kEndRefused);
            return;
        }
        interaction_.SendScript(scripts::kFarewell);
    }
    close();
}

// ---------------------------------------------------------------- rewrite and restore

void MainForm::WriteInfoClick() {
    const std::string path = MpegFileName();
    if (recoveryFilePath_.empty() || path.empty()) return;
    if (addPadding_->isChecked() && addPadding_->isEnabled()) {
        BusyPointer busy;
        InsertAudioPaddingPack(path, Values(), state_, interaction_);
        repaint();
        return;
    }
    {
        BusyPointer busy;
        const bool playbackShown = hooks.playbackShown && hooks.playbackShown();
        const RewriteRequest request{path, recoveryFilePath_, Values(),
                                     writeRecoveryFile_->isChecked(), playbackShown};
        const bool written = static_cast<bool>(WriteHeaderValues(request, state_, interaction_));
        repaint();
        if (!written) return;
        ShowFile();
    }
    ReportRewriteDone(state_, interaction_);
}

void MainForm::RecoveryClick() {
    const std::string path = MpegFileName();
    if (recoveryFilePath_.empty() || path.empty()) return;
    if (!interaction_.AskOkCancel("ファイルを書換え前の状態に戻します。")) return;
    {
        BusyPointer busy;
        const bool playbackShown = hooks.playbackShown && hooks.playbackShown();
        // For a stream named X.dat the batch's X.dat.TVN may be the one that names it.
        if (!RestoreFromRecoveryFile({path, RecoveryFileToRestore(path), playbackShown}, state_,
                                     interaction_)) {
            repaint();
            return;
        }
        repaint();
        ShowFile();
    }
    ReportRestoreDone(interaction_);
}

void MainForm::UpdateRecoveryFileEnabling() {
    writeRecoveryFile_->setEnabled(!(addPadding_->isEnabled() && addPadding_->isChecked()));
}

// ---------------------------------------------------------------- edit fields

FieldValues MainForm::Values() const {
    FieldValues v;
    for (const NumberFieldDef& def : NumberFields())
        v.Text(def.field) = S(numberBoxes_[static_cast<int>(def.field)]->text());
    for (const ListFieldDef& def : ListFields()) {
        const int index = lists_[static_cast<int>(def.list)]->currentIndex();
        v.Selection(def.list) = index < 0 ? std::nullopt : std::optional<int>(index);
    }
    return v;
}

void MainForm::SetValues(const FieldValues& values) {
    for (const NumberFieldDef& def : NumberFields())
        numberBoxes_[static_cast<int>(def.field)]->setText(Q(values.Text(def.field)));
    for (const ListFieldDef& def : ListFields())
        lists_[static_cast<int>(def.list)]->setCurrentIndex(
            values.Selection(def.list).value_or(-1));
}

void MainForm::SetVideoCdValues() {
    FieldValues values = Values();
    tolvane::SetVideoCdValues(values, !MpegFileName().empty());
    SetValues(values);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusOut: {
            // A context menu or another window holding the focus for a while does not move it
            // away from the box; the check waits until the focus goes to another control.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
            for (const NumberFieldDef& def : NumberFields()) {
                QLineEdit* box = numberBoxes_[static_cast<int>(def.field)];
                if (watched == box) box->setText(Q(CheckedFieldText(def.field, S(box->text()))));
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // The menu's shortcuts come before a text box's own keys: Ctrl+A opens the batch
            // window even while a box that would take it as "select all" has the focus.
            const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
            for (const QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
                if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    event->ignore();
                    return true;
                }
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DroppedFiles(drag).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const QStringList files = DroppedFiles(drop); !files.isEmpty()) {
                drop->acceptProposedAction();
                HandleDroppedFiles(files);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- opening a file

std::string MainForm::MpegFileName() const { return S(fileName_->text()); }

void MainForm::SetMpegFileName(const std::string& path) { fileName_->setText(Q(path)); }

bool MainForm::PlayFrontChecked() const { return settingsPlayFront_->isChecked(); }

std::string MainForm::AspectRatioText() const {
    return S(lists_[static_cast<int>(CodeList::AspectRatio)]->currentText());
}

void MainForm::ChooseFile() {
    Tell(interaction_, {scripts::kChooseFile, ""});
    FileDialogRequest request;
    request.title = "MPEGファイルの選択";
    request.defaultExtension = ".MPG";
    request.filter =
        "MPEGファイル (*.MPG *.MPEG *.DAT)|*.MPG;*.MPEG;*.DAT|すべてのファイル (*.*)|*.*";
    request.fileName = dialogFileName_;
    request.workedOnFile = MpegFileName();
    request.fileMustExist = true;
    const auto chosen = interaction_.AskOpenFileName(request);
    if (!chosen) return;
    dialogFileName_ = *chosen;
    SetMpegFileName(*chosen);
    OpenFile();
    if (settingsPlay_->isChecked()) PlayFile();
}

QStringList MainForm::DroppedFiles(const QDropEvent* event) const {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

// Only a drop that carries local files is taken; web links and text are not files to open.
void MainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event).isEmpty()) event->acceptProposedAction();
}

void MainForm::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event);
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    HandleDroppedFiles(files);
}

void MainForm::HandleDroppedFiles(const QStringList& paths) {
    if (paths.size() == 1) {
        if (FileSize(S(paths.front())) == 0) return;
        SetMpegFileName(S(paths.front()));
        OpenFile();
        if (settingsPlay_->isChecked()) PlayFile();
        return;
    }
    QStringList files;
    for (const QString& p : paths)
        if (FileSize(S(p)) > 0) files << p;
    if (hooks.onBatch) hooks.onBatch(files);
}

void MainForm::OpenFile() {
    repaint();
    // The scanner needs the media alias that playback holds.
    Call(hooks.onClosePlayback);
    ShowFile();
    recoveryFilePath_ = tolvane::RecoveryFilePath(MpegFileName());
}

void MainForm::ClearDisplay() {
    fileName_->clear();
    comment_->clear();
    videoBitRateCalc_->clear();
    txtOutput_->setEnabled(false);
}

void MainForm::ShowFile() {
    StopCount();
    AnalyseOptions options;
    options.countFrames = !counter_;
    FileAnalysis analysis;
    {
        BusyPointer busy;
        analysis = AnalyseFile(MpegFileName(), media_, interaction_, options);
    }
    if (analysis.result == OpenResult::DatFile) {
        // A Video-CD DAT file is converted to MPEG first, and the new file is shown.
        const std::string source = MpegFileName();
        const auto target = interaction_.AskSaveFileName(DatTargetDialog(source));
        if (!target || target->empty()) {
            ClearDisplay();
            return;
        }
        dialogFileName_ = *target;
        if (!ConvertDatToMpeg(this, state_.StopFlag, interaction_, source, *target)) {
            ClearDisplay();
            return;
        }
        SetMpegFileName(*target);
        BusyPointer busy;
        options.checkKind = false;
        analysis = AnalyseFile(*target, media_, interaction_, options);
    }
    if (analysis.result != OpenResult::Analysed) {
        ClearDisplay();
        return;
    }
    {
        BusyPointer busy;
        ShowAnalysis(analysis);
    }
    if (counter_) StartCount(analysis);
}

void MainForm::ShowAnalysis(const FileAnalysis& analysis) {
    const MpegInfo& info = analysis.info;
    state_.CurrentInfo = info;
    SetValues(FieldValuesFromRecord(info));
    videoPackSize_->setText(QString::number(info.VideoPackSize));
    muxRate_->setText(QString::number(info.MuxRate));
    audioPackSize_->setText(QString::number(info.AudioPackSize));

    addPadding_->setEnabled(!info.HasAudioPaddingPack);
    UpdateRecoveryFileEnabling();

    numberOfTimes_->setText(Q(analysis.playTimeText));
    numberOfFrames_->setText(Q(analysis.frameCountText));
    comment_->setPlainText(Q(analysis.shownComment));

    state_.ReportText = analysis.reportText;
    txtOutput_->setEnabled(true);
    videoBitRateCalc_->setText(Q(analysis.estimatedVideoBitRate));
}

// ---------------------------------------------------------------- the frame count

void MainForm::CountInBackground(FrameCounter counter) { counter_ = std::move(counter); }

bool MainForm::Counting() const { return count_->Running(); }

void MainForm::StopCount() {
    playWhenCounted_ = false;
    if (!count_->Running()) return;
    count_->Stop();
    numberOfFrames_->clear();
    numberOfTimes_->clear();
    videoBitRateCalc_->clear();
}

void MainForm::StartCount(const FileAnalysis& analysis) {
    counted_ = analysis;
    // The report and the estimate need the count: the export waits for it.
    txtOutput_->setEnabled(false);
    ShowCounting(0);
    count_->Start(
        analysis.info.FilePath, counter_, [this](int percent) { ShowCounting(percent); },
        [this](const FrameCount& count) { CountFinished(count); });
}

void MainForm::ShowCounting(int percent) {
    const QString text = TrQ("計数中 %1%").arg(percent);
    numberOfFrames_->setText(text);
    numberOfTimes_->setText(text);
    videoBitRateCalc_->setText(text);
}

void MainForm::CountFinished(const FrameCount& count) {
    ApplyFrameCount(counted_, count);
    if (counted_.frameCountFailed) TellFrameCountFailed(interaction_);
    state_.CurrentInfo.FrameCount = counted_.info.FrameCount;
    state_.CurrentInfo.PlayTimeMs = counted_.info.PlayTimeMs;
    numberOfTimes_->setText(Q(counted_.playTimeText));
    numberOfFrames_->setText(Q(counted_.frameCountText));
    videoBitRateCalc_->setText(Q(counted_.estimatedVideoBitRate));
    state_.ReportText = counted_.reportText;
    txtOutput_->setEnabled(true);
    if (std::exchange(playWhenCounted_, false)) Call(hooks.onPlayFile);
}

void MainForm::PlayFile() {
    if (Counting()) {
        playWhenCounted_ = true;
        return;
    }
    Call(hooks.onPlayFile);
}

void MainForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && Counting()) {
        StopCount();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------- text export and about

void MainForm::ExportReport() {
    FileDialogRequest request;
    request.title = "出力するテキストファイルの名前を指定してください。";
    request.defaultExtension = ".txt";
    request.filter = "テキストファイル (*.TXT)|*.TXT";
    request.workedOnFile = MpegFileName();
    request.overwritePrompt = true;
    request.createPrompt = true;
    const auto path = interaction_.AskSaveFileName(request);
    if (!path || path->empty()) return;
    dialogFileName_ = *path;
    ReportExportDone(ExportReportText(*path, state_.ReportText), interaction_);
}

void MainForm::ShowAbout() {
    if (interaction_.MascotAvailable()) {
        interaction_.SendScript(AboutScript(ProgramVersion(), MakerHomePage()));
        return;
    }
    VersionInfoDialog dialog(this);
    dialog.exec();
}

}  // namespace tolvane
