#include "gop/ui/GopReportViewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>

#include "common/Files.h"
#include "common/NewFile.h"
#include "common/Numbers.h"
#include "common/Sjis.h"
#include "gop/notices/GopNotices.h"
#include "notify/Interaction.h"
#include "settings/SettingsFile.h"
#include "ui/Translations.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

constexpr const char* kSection = "GopView";
constexpr const char* kSummaryLastLine = "Max Frame Count in GOP : ";
constexpr const char* kClosedGop = "Closed GOP True";
// The text search begins this many characters after the caret.
constexpr int kSearchOffset = 10;

// The window's measures in twips, as the layout rules and the settings count them: its outer
// size is the inner size plus a fixed frame (borders and the tool window's caption), so that a
// size saved and restored is the same on every window manager.
constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 375;
constexpr int kDesignWidth = 4800;
constexpr int kDesignHeight = 5025;
constexpr int kMinimumWidth = 4920;
constexpr int kMinimumHeight = 1500;

// The report's text: code page 932 with CR LF, where only a file path holds characters beyond
// ASCII. Runs of ASCII lines are taken over as they are; the lines with other bytes are
// converted one by one.
QString ReportText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t ascii = 0;  // start of the run of ASCII lines not yet taken over
    std::size_t line = 0;
    bool lineAscii = true;
    for (std::size_t k = 0; k <= bytes.size(); ++k) {
        if (k < bytes.size() && bytes[k] != '\n') {
            lineAscii = lineAscii && static_cast<unsigned char>(bytes[k]) < 0x80;
            continue;
        }
        const std::size_t next = k < bytes.size() ? k + 1 : k;
        if (!lineAscii) {
            text += QLatin1String(bytes.substr(ascii, line - ascii));
            text += QString::fromStdString(SjisToUtf8(bytes.substr(line, next - line)));
            ascii = next;
        }
        line = next;
        lineAscii = true;
    }
    text += QLatin1String(bytes.substr(ascii));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace

GopReportViewer::GopReportViewer(SettingsFile& settings, Interaction& interaction)
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      settings_(settings),
      interaction_(interaction) {
    setObjectName("GOPView");
    setWindowTitle(QStringLiteral("GOP View"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    setFont(font);

    textArea_ = new QPlainTextEdit(this);
    textArea_->setObjectName("GOPViewText");
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setPointSize(9);
    textArea_->setFont(fixed);
    // Read-only with a caret that the keys and the mouse move: the searches start at the caret.
    textArea_->setReadOnly(true);
    textArea_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textArea_->setUndoRedoEnabled(false);

    closedGop_ = new QPushButton(QStringLiteral("Closed GOP"), this);
    closedGop_->setObjectName("SerchClosedGOP");
    closedGop_->setToolTip(TrQ("Closed GOPのフラグが立っている次のGOPに移動します。"));
    connect(closedGop_, &QPushButton::clicked, this, &GopReportViewer::JumpToNextClosedGop);
    searchText_ = new QLineEdit(this);
    searchText_->setObjectName("SerchTextText");
    search_ = new QPushButton(TrQ("検索"), this);
    search_->setObjectName("SerchText");
    search_->setToolTip(TrQ("指定した文字列で、解析結果の内容を検索します。"));
    connect(search_, &QPushButton::clicked, this, &GopReportViewer::SearchText);
    connect(searchText_, &QLineEdit::returnPressed, this, &GopReportViewer::SearchText);
    exit_ = new QPushButton(TrQ("閉じる"), this);
    exit_->setObjectName("ExitView");
    connect(exit_, &QPushButton::clicked, this, &QWidget::close);

    // Find, find next and save under a name of the user's, from anywhere in the window.
    auto* find = new QAction(this);
    find->setObjectName("FindInReport");
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, &GopReportViewer::FocusSearchField);
    addAction(find);
    auto* findNext = new QAction(this);
    findNext->setObjectName("FindNextInReport");
    findNext->setShortcut(Qt::Key_F3);
    findNext->setShortcutContext(Qt::WindowShortcut);
    connect(findNext, &QAction::triggered, this, &GopReportViewer::SearchText);
    addAction(findNext);
    saveAs_ = new QAction(TrQ("名前を付けて保存(&A)..."), this);
    saveAs_->setObjectName("SaveReportAs");
    saveAs_->setShortcut(QKeySequence::Save);
    saveAs_->setShortcutContext(Qt::WindowShortcut);
    connect(saveAs_, &QAction::triggered, this, &GopReportViewer::SaveReportAs);
    addAction(saveAs_);
    textArea_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(textArea_, &QWidget::customContextMenuRequested, this, &GopReportViewer::ShowTextMenu);

    setMinimumSize(TwipsToPixelsX(this, kMinimumWidth - kFrameWidth),
                   TwipsToPixelsY(this, kMinimumHeight - kFrameHeight));
    resize(TwipsToPixelsX(this, kDesignWidth - kFrameWidth),
           TwipsToPixelsY(this, kDesignHeight - kFrameHeight));
    ReadPlace();
}

void GopReportViewer::ReadPlace() {
    // Each with the window's current measure as its default; a text without a number reads 0.
    const auto read = [this](const char* key, double current) {
        return ReadLeadingNumber(settings_.ReadIniString(kSection, key, FormatShortest(current)));
    };
    const bool placed = !settings_.ReadIniString(kSection, "Left", "").empty() ||
                        !settings_.ReadIniString(kSection, "Top", "").empty();
    const double left = read("Left", PixelsToTwipsX(this, x()));
    const double top = read("Top", PixelsToTwipsY(this, y()));
    const double outerWidth = read("Width", PixelsToTwipsX(this, width()) + kFrameWidth);
    const double outerHeight = read("Height", PixelsToTwipsY(this, height()) + kFrameHeight);
    resize(TwipsToPixelsX(this, outerWidth - kFrameWidth),
           TwipsToPixelsY(this, outerHeight - kFrameHeight));
    // Without a saved place the window system places the window. A place saved on a larger
    // screen, or on one that is gone, still opens on this one.
    if (placed) {
        move(TwipsToPixelsX(this, left), TwipsToPixelsY(this, top));
        KeepInsideAvailableArea(this);
    }
}

void GopReportViewer::WritePlace() {
    // The plain decimal text of a single-precision number: at most 7 significant digits.
    const auto write = [this](const char* key, double twips) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(static_cast<float>(twips)));
        settings_.WriteIniString(kSection, key, text);
    };
    write("Left", PixelsToTwipsX(this, x()));
    write("Top", PixelsToTwipsY(this, y()));
    write("Width", PixelsToTwipsX(this, width()) + kFrameWidth);
    write("Height", PixelsToTwipsY(this, height()) + kFrameHeight);
}

void GopReportViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double windowWidth =
        std::max(PixelsToTwipsX(this, width()) + kFrameWidth, double(kMinimumWidth));
    const double windowHeight =
        std::max(PixelsToTwipsY(this, height()) + kFrameHeight, double(kMinimumHeight));
    const auto place = [this](QWidget* w, double left, double top, double across, double down) {
        w->setGeometry(TwipsToPixelsX(this, left), TwipsToPixelsY(this, top),
                       TwipsToPixelsX(this, across), TwipsToPixelsY(this, down));
    };
    const double textWidth = windowWidth - 330;
    const double textHeight = windowHeight - 1050;
    place(textArea_, 120, 120, textWidth, textHeight);
    const double bottom = 120 + textHeight;
    place(exit_, 120 + textWidth - 1215, bottom + 120, 1215, 375);
    place(closedGop_, 120, bottom + 120, 1215, 375);
    place(searchText_, 1440, bottom + 165, 1095, 270);
    place(search_, 2640, bottom + 120, 615, 375);
}

void GopReportViewer::closeEvent(QCloseEvent* event) {
    WritePlace();
    event->accept();
}

bool GopReportViewer::Load(const QString& path) {
    const auto bytes = ReadWholeFile(path.toStdString());
    bytes_ = bytes ? *bytes : std::string();
    text_ = bytes ? ReportText(*bytes) : QString();
    textArea_->setPlainText(text_);
    const int summary = text_.indexOf(QLatin1String(kSummaryLastLine), 0, Qt::CaseInsensitive);
    if (summary >= 0) {
        SetCaretPosition(summary);
        textArea_->ensureCursorVisible();
    }
    textArea_->setFocus();
    return bytes.has_value();
}

int GopReportViewer::CaretPosition() const { return textArea_->textCursor().position(); }

void GopReportViewer::SetCaretPosition(int position) {
    QTextCursor cursor = textArea_->textCursor();
    cursor.setPosition(position);
    textArea_->setTextCursor(cursor);
}

bool GopReportViewer::FindFrom(const QString& needle, int from) {
    const int found = from <= text_.size() ? text_.indexOf(needle, from, Qt::CaseInsensitive) : -1;
    if (found < 0) {
        interaction_.Beep();
        textArea_->setFocus();
        return false;
    }
    // Selected from its start, so that the caret stands after it where the next search begins.
    QTextCursor cursor = textArea_->textCursor();
    cursor.setPosition(found);
    cursor.setPosition(found + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
    textArea_->setTextCursor(cursor);
    textArea_->centerCursor();
    textArea_->setFocus();
    return true;
}

void GopReportViewer::JumpToNextClosedGop() {
    FindFrom(QLatin1String(kClosedGop), CaretPosition());
}

void GopReportViewer::SearchText() {
    const QString needle = searchText_->text();
    if (needle.isEmpty()) {
        interaction_.Beep();
        return;
    }
    // The beep alone goes unheard on most desktops.
    if (!FindFrom(needle, CaretPosition() + kSearchOffset))
        interaction_.ShowMessage(gop_notices::kNotFound);
}

void GopReportViewer::FocusSearchField() {
    searchText_->setFocus(Qt::ShortcutFocusReason);
    searchText_->selectAll();
}

void GopReportViewer::ShowTextMenu(const QPoint& at) {
    QMenu* menu = textArea_->createStandardContextMenu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(saveAs_);
    menu->popup(textArea_->viewport()->mapToGlobal(at));
}

void GopReportViewer::SaveReportAs() {
    FileDialogRequest request;
    request.title = N_("名前を付けて保存");
    request.filter = N_("テキストファイル (*.TXT)|*.TXT|すべてのファイル (*.*)|*.*");
    request.defaultExtension = ".txt";
    request.fileName = "GopView.txt";
    request.overwritePrompt = true;
    const auto path = interaction_.AskSaveFileName(request);
    if (!path || path->empty()) return;
    if (!WriteFileAtomically(*path, bytes_))
        interaction_.ShowMessage(gop_notices::kReportSaveFailed);
}

}  // namespace tolvane
