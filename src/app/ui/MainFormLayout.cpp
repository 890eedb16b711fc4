/*
 * Builds the main window's menu bar, client controls and fixed size, placing each widget in twips
 * converted against its parent. BuildMainFormLayout sets the title, flags and font, then builds
 * the menus from the kMenuEntries table, then a FrameBuilder makes the file row, the video, audio
 * and comment frames and the button row in that order. Each builder stores its widgets in one
 * MainFormControls record: number boxes and lists at their enum's index, value labels, and drop
 * targets, which MainForm later connects. The button row's top is derived from the audio frame's
 * bottom, so those numbers move together.
 */
#include "app/ui/MainFormLayout.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <iterator>
#include <map>
#include <string>

#include "editing/EditFields.h"
#include "ui/Translations.h"
#include "ui/Twips.h"
#include "ui/UpDownSpinner.h"
#include "ui/WindowTitles.h"

namespace tolvane {
namespace {

// The window is 7080 x 5040 twips outside; a single fixed border and the caption take about
// 120 x 465 of them, the rest is the client area below the menu bar.
constexpr int kWindowWidth = 7080 - 120;
// Gives a client area of 6960 x 4575 twips, fixed at the end of BuildMainFormLayout.
constexpr int kWindowHeight = 5040 - 465;

// Rows inside the frames, in twips.
constexpr int kRowHeight = 315;
// A box 285 high in a row 315 high leaves 30 twips between rows.
constexpr int kBoxHeight = 285;
// Taken out of a NumberBox's given width, so that width covers the box and its spinner together.
constexpr int kSpinnerWidth = 210;

// All four values are converted with the parent widget as reference, so the widget must already
// have its parent.
void Place(QWidget* w, int left, int top, int width, int height) {
    const QWidget* p = w->parentWidget();
    w->setGeometry(TwipsToPixelsX(p, left), TwipsToPixelsY(p, top), TwipsToPixelsX(p, width),
                   TwipsToPixelsY(p, height));
}

// Row 0 sits 240 twips down, below the group box's title; row 4 is at 240 + 4 x 315 = 1500.
int RowTop(int row) { return 240 + row * kRowHeight; }

// ---------------------------------------------------------------- menus

// One entry of the menu bar, in the order shown. An entry of a menu names the menu (made at its
// first entry, with `menuCaption`); an entry without a menu stands on the bar itself; an entry
// without a caption is a separator.
struct MenuEntry {
    // The menu's object name and map key; null for an entry standing on the bar.
    const char* menu;
    // Read only at the first entry of its menu, when the menu is made.
    const char* menuCaption;
    // Object name of the action or separator.
    const char* name;
    // Null makes the entry a separator.
    const char* caption;
    // Empty means no shortcut; the string is tested by its first character, so it must not be
    // null.
    const char* shortcut = "";
    bool checkable = false;
};

// Shared by every entry of a menu so they all find the same map key and caption.
constexpr const char* kFile = "mnuFile";
constexpr const char* kFileCaption = N_("ﾌｧｲﾙ(&F)");
constexpr const char* kSettings = "mnuSettings";
constexpr const char* kSettingsCaption = N_("設定(&S)");

// Menus join the bar at their first entry and bar entries at theirs, so the bar reads ﾌｧｲﾙ, GOP解析,
// ﾋﾞｯﾄﾚｰﾄ計算, 設定, ﾊﾞｰｼﾞｮﾝ情報.
const MenuEntry kMenuEntries[] = {
    {kFile, kFileCaption, "mnuFileOpen", N_("開く(&O)"), "Ctrl+O"},
    {kFile, kFileCaption, "mnuFilePlay", N_("再生(&P)"), "Ctrl+P"},
    {kFile, kFileCaption, "mnuFileBar6", nullptr},
    {kFile, kFileCaption, "mnuDat2Mpg", N_("DAT→MPEG変換(&D)")},
    {kFile, kFileCaption, "mnuFileBar2", nullptr},
    {kFile, kFileCaption, "mnuFileWrite", N_("情報書換(&W)"), "Ctrl+W"},
    {kFile, kFileCaption, "mnuFileRecovery", N_("情報復元(&R)"), "Ctrl+R"},
    {kFile, kFileCaption, "mnuFileBar5", nullptr},
    {kFile, kFileCaption, "mnuTxtOutput", N_("ﾃｷｽﾄ出力(&T)")},
    // The menu bar has no room left beside GOP解析 in the window's fixed width.
    {kFile, kFileCaption, "mnuViewBitrate", N_("ビットレート解析(&B)")},
    {kFile, kFileCaption, "mnuFileBar0", nullptr},
    {kFile, kFileCaption, "mnuFileAll", N_("一括処理(&A)"), "Ctrl+A"},
    {kFile, kFileCaption, "mnuFileBar1", nullptr},
    {kFile, kFileCaption, "mnuFileExit", N_("終了(&X)"), "Ctrl+Q"},
    {nullptr, nullptr, "mnuViewGOP", N_("GOP解析(&G)")},
    {nullptr, nullptr, "mnuCalcBitrate", N_("ﾋﾞｯﾄﾚｰﾄ計算(&C)")},
    {kSettings, kSettingsCaption, "mnuSettingsPlay", N_("ファイル解析後再生する(&P)"), "", true},
    {kSettings, kSettingsCaption, "mnuSettingsPlayFront",
     N_("再生ウィンドウを常に最前面に表示する(&F)"), "", true},
    {kSettings, kSettingsCaption, "mnuFileBar3", nullptr},
    {kSettings, kSettingsCaption, "WriteRecoveryFile", N_("復元用ファイルの書き込み(&R)"), "",
     true},
    {kSettings, kSettingsCaption, "AddPadding", N_("オーディオパディングパックの追加(&A)"), "",
     true},
    {kSettings, kSettingsCaption, "mnuFileBar4", nullptr},
    {kSettings, kSettingsCaption, "mnuSettingsSSTP", "Direct SSTP(&S)", "", true},
    {nullptr, nullptr, "mnuAbout", N_("ﾊﾞｰｼﾞｮﾝ情報(&A)")},
};

void BuildMenus(QMainWindow& window) {
    QMenuBar* bar = window.menuBar();
    std::map<std::string, QMenu*> menus;
    for (const MenuEntry& e : kMenuEntries) {
        QMenu* menu = nullptr;
        if (e.menu) {
            // The reference into the map is null on a menu's first lookup; assigning through it
            // stores the new menu for later entries.
            QMenu*& made = menus[e.menu];
            if (!made) {
                made = bar->addMenu(TrQ(e.menuCaption));
                made->setObjectName(e.menu);
                // The menu's own action carries the same name as the menu.
                made->menuAction()->setObjectName(e.menu);
            }
            menu = made;
        }
        // Separators are only added inside a menu; each separator row in the table names one.
        if (!e.caption) {
            menu->addSeparator()->setObjectName(e.name);
            continue;
        }
        // The actions are the window's own children, so that their shortcuts work wherever the
        // focus is in the window.
        auto* action = new QAction(TrQ(e.caption), &window);
        action->setObjectName(e.name);
        // Parsed as portable text, such as "Ctrl+O".
        if (*e.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(e.shortcut)));
        action->setCheckable(e.checkable);
        if (menu)
            menu->addAction(action);
        else
            bar->addAction(action);
    }
    // These lookups go by object name, so they must match the table's names: the recovery-file
    // option starts checked and the text output starts disabled.
    window.findChild<QAction*>("WriteRecoveryFile")->setChecked(true);
    window.findChild<QAction*>("mnuTxtOutput")->setEnabled(false);
}

// ---------------------------------------------------------------- frames

class FrameBuilder {
  public:
    // Keeps a reference to the caller's record; every builder method writes the widgets it makes
    // into it.
    explicit FrameBuilder(MainFormControls& controls) : c_(controls) {}

    // Returns the label so a caller can chain a name or alignment onto it.
    QLabel* Caption(const QString& text, QWidget* parent, int left, int top, int width) {
        auto* label = new QLabel(text, parent);
        Place(label, left, top, width, kBoxHeight);
        return label;
    }

    // A sunken, right-aligned panel for numbers set later; unlike a caption it gets an object
    // name.
    QLabel* Value(const char* name, QWidget* parent, int left, int top, int width) {
        auto* label = new QLabel(parent);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        Place(label, left, top, width, kBoxHeight);
        return label;
    }

    // Example: width 840 at left 1260 gives a box 630 wide and a spinner at 1890, 210 wide; only
    // the box is stored in the record.
    QLineEdit* NumberBox(NumberField field, QWidget* parent, int left, int top, int width) {
        const NumberFieldDef& def = FieldDef(field);
        auto* box = new QLineEdit(parent);
        box->setObjectName(def.name);
        box->setAlignment(Qt::AlignRight);
        Place(box, left, top, width - kSpinnerWidth, kBoxHeight);
        // The spinner is bound to the box with the step, range and start from the field's
        // definition.
        auto* spinner = new UpDownSpinner(box, def.spinnerStep, def.spinnerMinimum,
                                          def.spinnerMaximum, def.spinnerInitial, parent);
        spinner->setObjectName(def.spinnerName);
        Place(spinner, left + width - kSpinnerWidth, top, kSpinnerWidth, kBoxHeight);
        c_.numberBoxes[static_cast<int>(field)] = box;
        return box;
    }

    QComboBox* List(CodeList list, QWidget* parent, int left, int top, int width) {
        auto* combo = new QComboBox(parent);
        // The name comes from ListFields at the enum's index, so that table's order must follow
        // CodeList.
        combo->setObjectName(ListFields()[static_cast<std::size_t>(list)].name);
        combo->setEditable(false);  // selection only
        // Each item shows its translated text and carries its code as item data.
        for (const CodeEntry& e : CodeTable(list)) combo->addItem(TrQ(e.text), e.code);
        // Starts with nothing selected, which reads back as no selection.
        combo->setCurrentIndex(-1);
        Place(combo, left, top, width, kBoxHeight);
        c_.lists[static_cast<int>(list)] = combo;
        return combo;
    }

    template <typename Widget>
    Widget* TakesDrops(Widget* target) {
        target->setAcceptDrops(true);
        // Recorded so the window can handle drops on it.
        c_.dropTargets.push_back(target);
        return target;
    }

    void FileRow(QWidget* parent);
    void VideoFrame(QWidget* parent);
    void AudioFrame(QWidget* parent);
    void CommentFrame(QWidget* parent);
    void ButtonRow(QWidget* parent);

  private:
    MainFormControls& c_;
};

void FrameBuilder::FileRow(QWidget* parent) {
    Caption(TrQ("ファイル"), parent, 120, 105, 600)->setObjectName("FileNameLabel");
    c_.fileName = TakesDrops(new QLineEdit(parent));
    c_.fileName->setObjectName("MpegFileName");
    c_.fileName->setReadOnly(true);
    c_.fileName->setToolTip(TrQ("情報変更を行うMPEGファイルを指定します。"));
    // Read-only, so only the browse button or a drop sets the path; it stands 30 twips taller than
    // other boxes.
    Place(c_.fileName, 720, 90, 5160, kBoxHeight + 30);
    auto* browse = new QPushButton(TrQ("参照"), parent);
    browse->setObjectName("FileSelectButton");
    Place(browse, 5970, 75, 870, 345);
}

void FrameBuilder::VideoFrame(QWidget* parent) {
    auto* frame = TakesDrops(new QGroupBox(TrQ(" ビデオストリーム "), parent));
    frame->setObjectName("Video");
    // Rows 0 to 4 make the frame RowTop(5) + 45 = 1860 twips high, 6720 wide.
    Place(frame, 120, 480, 6720, RowTop(5) + 45);
    // Two columns of caption, value and unit, in twips. A value is wide enough for nine digits
    // (104857500, the highest video bit rate) in the program's 9 pt font.
    constexpr int kCaption1 = 120, kValue1 = 1260, kValueWidth1 = 1350, kUnit1 = 2640;
    constexpr int kCaption2 = 3390, kValue2 = 4470, kValueWidth2 = 1140, kUnit2 = 5640;
    // Caption widths come out as 1140 and 1080 twips.
    constexpr int kCaptionWidth1 = kValue1 - kCaption1, kCaptionWidth2 = kValue2 - kCaption2;
    // The left unit ends 30 twips before the right caption: 3390 - 2640 - 30 = 720.
    constexpr int kUnitWidth1 = kCaption2 - kUnit1 - 30, kUnitWidth2 = 1020;
    // Each row: the left caption, its value, its unit; the right caption, its value, its unit.
    const auto captions = [&](int row, const QString& left, const QString& leftUnit,
                              const QString& right, const QString& rightUnit) {
        Caption(left, frame, kCaption1, RowTop(row), kCaptionWidth1);
        if (!leftUnit.isEmpty()) Caption(leftUnit, frame, kUnit1, RowTop(row), kUnitWidth1);
        Caption(right, frame, kCaption2, RowTop(row), kCaptionWidth2);
        if (!rightUnit.isEmpty()) Caption(rightUnit, frame, kUnit2, RowTop(row), kUnitWidth2);
    };

    captions(0, TrQ("フレームサイズ"), {}, TrQ("アスペクト比"), {});
    NumberBox(NumberField::FrameWidth, frame, kValue1, RowTop(0), 840)
        ->setToolTip(TrQ("フレームの幅をピクセル単位で入力します。"));
    // The "×" sits at 2130, between the width box ending at 2100 and the height box starting at
    // 2370.
    Caption(QStringLiteral("×"), frame, kValue1 + 870, RowTop(0), 210)
        ->setAlignment(Qt::AlignCenter);
    NumberBox(NumberField::FrameHeight, frame, kValue1 + 1110, RowTop(0), 840)
        ->setToolTip(TrQ("フレームの高さをピクセル単位で入力します。"));
    List(CodeList::AspectRatio, frame, kValue2, RowTop(0), kValueWidth2)
        ->setToolTip(TrQ("アスペクト比を選択します。"));

    captions(1, TrQ("VBV バッファ"), QStringLiteral("Bytes"), TrQ("フレームレート"),
             QStringLiteral("Frames/Sec"));
    NumberBox(NumberField::VBVBuffer, frame, kValue1, RowTop(1), kValueWidth1)
        ->setToolTip(TrQ("ＶＢＶバッファを入力します。"));
    List(CodeList::FrameRate, frame, kValue2, RowTop(1), kValueWidth2)
        ->setToolTip(TrQ("フレームレートを選択します。"));

    captions(2, TrQ("ビットレート"), QStringLiteral("Bits/Sec"), TrQ("→　 推定値"),
             QStringLiteral("Bits/Sec"));
    NumberBox(NumberField::VideoBitRate, frame, kValue1, RowTop(2), kValueWidth1)
        ->setToolTip(TrQ("ビデオストリームのビットレートを入力します。"));
    // A plain read-only line edit, not a NumberBox, so it has no spinner and no slot in
    // numberBoxes.
    c_.videoBitRateCalc = new QLineEdit(frame);
    c_.videoBitRateCalc->setObjectName("VideoBitRateCalc");
    c_.videoBitRateCalc->setReadOnly(true);
    c_.videoBitRateCalc->setAlignment(Qt::AlignRight);
    c_.videoBitRateCalc->setToolTip(TrQ("およその計算上のビットレートを表示します。"));
    Place(c_.videoBitRateCalc, kValue2, RowTop(2), kValueWidth2, kBoxHeight);

    captions(3, TrQ("フレーム数"), QStringLiteral("Frames"), TrQ("再生時間"),
             QStringLiteral("Seconds"));
    // Filled after the file's analysis and its frame count.
    c_.numberOfFrames = Value("NumberOfFrames", frame, kValue1, RowTop(3), kValueWidth1);
    c_.numberOfFrames->setToolTip(TrQ("MPEGファイルの総フレーム数"));
    c_.numberOfTimes = Value("NumberOfTimes", frame, kValue2, RowTop(3), kValueWidth2);
    c_.numberOfTimes->setToolTip(
        TrQ("フレームレートの情報を書き換えている場合正常な値が表示されない場合があります。"));

    captions(4, TrQ("パックサイズ"), QStringLiteral("Bytes"), TrQ("Ｍｕｘレート"),
             QStringLiteral("Bytes"));
    c_.videoPackSize = Value("VideoPackSize", frame, kValue1, RowTop(4), kValueWidth1);
    c_.muxRate = Value("MuxRate", frame, kValue2, RowTop(4), kValueWidth2);
}

void FrameBuilder::AudioFrame(QWidget* parent) {
    auto* frame = TakesDrops(new QGroupBox(TrQ(" オーディオストリーム "), parent));
    frame->setObjectName("Audio");
    // Four rows give RowTop(4) + 45 = 1545 twips of height.
    Place(frame, 120, 2280, 3840, RowTop(4) + 45);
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
    c_.audioPackSize = Value("AudioPackSize", frame, 1620, RowTop(3), 1230);
    Caption(QStringLiteral("Bytes"), frame, 2910, RowTop(3), 870);
}

void FrameBuilder::CommentFrame(QWidget* parent) {
    const QString tip = TrQ("MPEGファイルに埋め込まれているコメントを表示します。");
    auto* frame = TakesDrops(new QGroupBox(TrQ("コメント"), parent));
    frame->setObjectName("Comment");
    frame->setToolTip(tip);
    // Same top and height as the audio frame; its right edge, 4020 + 2820 = 6840, lines up with
    // the video frame's.
    Place(frame, 4020, 2280, 2820, RowTop(4) + 45);
    c_.comment = TakesDrops(new QPlainTextEdit(frame));
    c_.comment->setObjectName("MpegComment");
    c_.comment->setReadOnly(true);
    c_.comment->setLineWrapMode(QPlainTextEdit::NoWrap);
    c_.comment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c_.comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c_.comment->setToolTip(tip);
    // The text area is RowTop(4) - 300 = 1200 twips high inside the frame.
    Place(c_.comment, 120, 240, 2580, RowTop(4) - 300);
    // Drops on a plain text edit arrive at its viewport, so the viewport is registered too.
    TakesDrops(c_.comment->viewport());
}

// The button row below the frames, left to right.
struct ButtonEntry {
    const char* name;
    const char* caption;
    const char* tip;
    int width;  // twips
};

const ButtonEntry kButtons[] = {
    {"PlayFile", N_("再    生"), N_("現在指定しているファイルを再生します。"), 900},
    {"ViewCheckList", N_("チェックリスト"),
     N_("NTSC仕様のビデオＣＤに準拠したMPEGファイルかどうか判定します。"), 1230},
    {"VCDValue", N_("VCD規格値入力"),
     N_("VBVバッファ以外の項目をVideo-CD規格(NTSC)の値にそろえます。"), 1410},
    {"WriteInfo", N_("情報書換"), N_("変更した各MPEG情報をファイルに書込みます。"), 1080},
    {"Recovery", N_("復    元"),
     N_("復元用ファイルの情報をもとに、MPEGファイルを書換え前の状態に戻します。"), 900},
    {"ProgramEnd", N_("終 了"), N_("プログラムを終了します。"), 900},
};

// With the table's widths the buttons take 6420 twips, so each of the five gaps is (6720 - 6420) /
// 5 = 60 and the last button ends at 6840.
void FrameBuilder::ButtonRow(QWidget* parent) {
    // The row spans the frames above it, from 120 to 6840 twips, with equal gaps.
    const int top = 2280 + RowTop(4) + 45 + 75;
    constexpr int kRowLeft = 120, kRowWidth = 6720;
    int total = 0;
    for (const ButtonEntry& b : kButtons) total += b.width;
    // Integer division; any remainder stays at the row's right end.
    const int gap = (kRowWidth - total) / static_cast<int>(std::size(kButtons) - 1);
    int left = kRowLeft;
    for (const ButtonEntry& b : kButtons) {
        auto* button = new QPushButton(TrQ(b.caption), parent);
        button->setObjectName(b.name);
        button->setToolTip(TrQ(b.tip));
        Place(button, left, top, b.width, 375);
        left += b.width + gap;
    }
}

}  // namespace

MainFormControls BuildMainFormLayout(QMainWindow& window) {
    window.setWindowTitle(QString::fromUtf8(kStandardTitle));
    // With CustomizeWindowHint only the listed title, system menu and close hints remain, so the
    // window has no minimize or maximize button.
    window.setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    // The 9 pt size is the one the value widths in VideoFrame are sized for.
    font.setPointSize(9);
    window.setFont(font);

    BuildMenus(window);
    auto* client = new QWidget(&window);
    client->setObjectName("Client");
    window.setCentralWidget(client);
    MainFormControls controls;
    FrameBuilder frames(controls);
    frames.FileRow(client);
    frames.VideoFrame(client);
    frames.AudioFrame(client);
    frames.CommentFrame(client);
    frames.ButtonRow(client);
    // Fixed last, after all controls exist, at 6960 x 4575 twips.
    window.setFixedSize(TwipsToPixelsX(&window, kWindowWidth),
                        TwipsToPixelsY(&window, kWindowHeight));
    return controls;
}

}  // namespace tolvane
