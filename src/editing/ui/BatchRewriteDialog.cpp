/*
 * The batch window: a list filled by dropping local files onto it, four option boxes that start
 * checked, and a button that passes the list and options to RunBatch. During a run, the list's
 * current row follows the index RunBatch reports. The error log is a child dialog created once
 * with the window and cleared before each run. It is shown only when the run returned entries, and
 * closing the batch window closes it too. OpenBatchWindow reuses the window it is given or creates
 * one, and gives the mascot's hint on every opening.
 */
#include "editing/ui/BatchRewriteDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "editing/notices/EditNotices.h"
#include "ui/BusyPointer.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

namespace tolvane {
namespace {

// These flags are shared by both dialogs: a tool window with only a title and a close button, and
// a fixed-size hint on Windows.
constexpr Qt::WindowFlags kToolWindow = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint |
                                        Qt::MSWindowsFixedSizeDialogHint;

// Every box starts checked, so a new window runs with all four options on.
QCheckBox* CheckBox(const char* name, const QString& caption, const QString& tip, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setChecked(true);
    return box;
}

QPushButton* Button(const char* name, const QString& caption, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!tip.isEmpty()) button->setToolTip(tip);
    // With autoDefault off, a focused button is not pressed by the Enter key in the dialog.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

BatchErrorLog::BatchErrorLog(QWidget* parent) : QDialog(parent, kToolWindow) {
    setObjectName("ErrLog");
    setWindowTitle(TrQ("Tolvane    一括処理　エラーログ"));
    setModal(false);
    log_ = new QListWidget(this);
    log_->setObjectName("Log");
    auto* exit = Button("ExitLog", TrQ("閉じる"), {}, this);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(exit);
    layout->addLayout(row);
    setFixedSize(520, 240);
    CentreOnOwnerWhenShown(this);
}

BatchRewriteDialog::BatchRewriteDialog(Interaction& ui, std::function<FieldValues()> mainFields,
                                       QWidget* mainWindow)
    : QDialog(mainWindow, kToolWindow), ui_(ui), mainFields_(std::move(mainFields)) {
    setObjectName("WriteAll");
    setWindowTitle(TrQ("Tolvane    一括処理"));
    setModal(false);
    // Qt deletes the dialog when it is closed, and the error log, as its child, goes with it.
    setAttribute(Qt::WA_DeleteOnClose);

    list_ = new QListWidget(this);
    list_->setObjectName("MpegFileList");
    list_->setToolTip(TrQ("ここに、MPEGファイルをDrag&Dropするとリストに追加されます。"));
    // Drops are accepted on both the list and its viewport, and both are filtered, because a
    // scroll area's drag events arrive at its viewport.
    list_->setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    auto* options = new QGroupBox(TrQ("書き換えオプション"), this);
    writeRecovery_ = CheckBox(
        "WriteRecoveryFile", TrQ("復元用ファイルの書込"),
        TrQ("MPEGファイルと同パスに書換え前の状態に戻すのに必要な情報を書き込みます。"), options);
    falseVbv_ =
        CheckBox("FalseVBV", TrQ("VBVバッファの書き換えを行わない"),
                 TrQ("書き換えの必要性が低いと思われるVBVバッファを書き換えません。"), options);
    falseFrameRate_ =
        CheckBox("FalseFrameRate", TrQ("フレームレートの設定を無視する"),
                 TrQ("フレームレートが規格外の場合のみ、29.970fpsに書き換えます。"), options);
    falseAudioMode_ =
        CheckBox("FalseAudioMode", TrQ("チャンネルモードの設定を無視する"),
                 TrQ("チャンネルモードが規格外の場合のみ、「ステレオ」に書き換えます。"), options);
    auto* optionLayout = new QVBoxLayout(options);
    for (QCheckBox* box : {writeRecovery_, falseVbv_, falseFrameRate_, falseAudioMode_})
        optionLayout->addWidget(box);

    auto* clear = Button("ClearList", TrQ("クリア"), {}, this);
    auto* write = Button(
        "WriteInfo", TrQ("情報書換"),
        TrQ("リストに追加されているMPEGファイルの情報をVideo-CD規格の値に書き換えます。"), this);
    auto* exit = Button("ExitWriteAll", TrQ("閉じる"), TrQ("元の画面に戻ります。"), this);
    connect(clear, &QPushButton::clicked, list_, &QListWidget::clear);
    connect(write, &QPushButton::clicked, this, &BatchRewriteDialog::RunBatchRewrite);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(write);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(options);
    layout->addLayout(buttons);
    setFixedSize(480, 400);

    errLog_ = new BatchErrorLog(this);
    CentreOnOwnerWhenShown(this);
}

void BatchRewriteDialog::AddFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Folders, missing paths and empty files are skipped. The same file dropped twice is
        // listed twice.
        if (!info.isFile() || info.size() <= 0) continue;
        list_->addItem(info.absoluteFilePath());
    }
}

void BatchRewriteDialog::RunBatchRewrite() {
    BusyPointer busy;
    // An empty list returns here, and the previous run's log is kept.
    if (list_->count() == 0) return;
    errLog_->log()->clear();
    std::vector<std::string> files;
    // toStdString gives the path as UTF-8.
    for (int i = 0; i < list_->count(); ++i) files.push_back(list_->item(i)->text().toStdString());
    // The initialization is positional, so this order must match BatchOptions' members.
    const BatchOptions options{writeRecovery_->isChecked(), falseVbv_->isChecked(),
                               falseFrameRate_->isChecked(), falseAudioMode_->isChecked()};
    const auto log = RunBatch(files, mainFields_, options, [this](std::size_t index) {
        list_->setCurrentRow(static_cast<int>(index));
    });
    for (const std::string& entry : log) errLog_->log()->addItem(QString::fromStdString(entry));
    // Being non-modal, the log can stay open next to the batch window.
    if (!log.empty()) errLog_->show();
}

bool BatchRewriteDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent and QDragMoveEvent derive from QDropEvent, so this cast holds for both
        // types.
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            // Returning true consumes the event. Drags without URLs fall through to the base
            // filter.
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            QStringList paths;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) paths << url.toLocalFile();
            AddFiles(paths);
            drop->acceptProposedAction();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BatchRewriteDialog::closeEvent(QCloseEvent* event) {
    // The error log is closed with the window, so it does not stay open after its owner.
    errLog_->close();
    QDialog::closeEvent(event);
}

BatchRewriteDialog* OpenBatchWindow(Interaction& ui, std::function<FieldValues()> mainFields,
                                    QWidget* mainWindow, BatchRewriteDialog* window) {
    // A null window gets a new dialog, while a given one is only shown and raised again.
    if (!window) window = new BatchRewriteDialog(ui, std::move(mainFields), mainWindow);
    window->show();
    window->raise();
    // The message text is empty, so this notice is a script only.
    Tell(ui, {"\\h\\s[0]リストボックスに書き換えたいファイルをDrag&Dropしてください。\\n\\n"
              "書き換えられる数値は、メインウィンドウに表示されている値になります。"
              "\\u\\s[10]復元用ファイルは勝手に作られるみたいだよ",
              ""});
    return window;
}

}  // namespace tolvane
