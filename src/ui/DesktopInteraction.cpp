/*
 * Carries out the program's messages and questions with Qt message boxes, a list choice and file
 * dialogs, all parented to owner_ and with translated texts. File dialogs remember the last folder
 * chosen and ask their own overwrite and create questions. Mascot scripts go through notifier_.
 * While a window waits for its first paint, the scripts are held, then sent in order, and the
 * notifier's connection is released.
 */
#include "ui/DesktopInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "ui/FileDialog.h"
#include "ui/Translations.h"

namespace tolvane {

// The filter holds alternating description and pattern fields split by '|'. For example,
// "Video|*.mpg;*.mpeg" becomes "Video (*.mpg *.mpeg)". A description already ending in its pattern
// list is kept as is, and a trailing field without a partner is dropped.
QStringList ToQtFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        const QString suffix = QStringLiteral("(%1)").arg(patterns);
        result << (description.endsWith(suffix) ? description
                                                : description + QLatin1Char(' ') + suffix);
    }
    return result;
}

// Prefers the folder of the file being worked on, then the last folder used, each only while it
// exists as a folder. An empty result leaves the dialog's own start folder.
QString DialogStartFolder(const FileDialogRequest& request, const QString& lastUsedFolder) {
    if (!request.workedOnFile.empty()) {
        const QFileInfo file(QString::fromStdString(request.workedOnFile));
        if (QFileInfo(file.absolutePath()).isDir()) return file.absolutePath();
    }
    if (!lastUsedFolder.isEmpty() && QFileInfo(lastUsedFolder).isDir()) return lastUsedFolder;
    return {};
}

// The notifier gets three callbacks: the owner window's native id (0 while there is no owner), the
// modal message box and the non-modal one.
DesktopInteraction::DesktopInteraction(const MascotSettings& mascot)
    : notifier_(
          mascot,
          [this]() -> std::int64_t {
              return owner_ ? static_cast<std::int64_t>(owner_->winId()) : 0;
          },
          [this](const std::string& text) { ShowMessage(text); },
          [this](const std::string& text) { Remark(text); }) {}

void DesktopInteraction::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tolvane"), TrQ(text), QMessageBox::Ok,
                    owner_);
    box.exec();
}

// Unlike ShowMessage, this returns at once: the box is non-modal and deletes itself when closed.
void DesktopInteraction::Remark(const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Tolvane"), TrQ(text),
                                QMessageBox::Ok, owner_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool DesktopInteraction::AskOkCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvane"), TrQ(text),
                    QMessageBox::Ok | QMessageBox::Cancel, owner_);
    return box.exec() == QMessageBox::Ok;
}

bool DesktopInteraction::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvane"), TrQ(text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void DesktopInteraction::Beep() { QApplication::beep(); }

std::optional<std::string> DesktopInteraction::AskOpenFileName(const FileDialogRequest& request) {
    return AskFileName(request, false);
}

std::optional<std::string> DesktopInteraction::AskSaveFileName(const FileDialogRequest& request) {
    return AskFileName(request, true);
}

// The first item starts selected, and a double-click accepts like OK. Cancel, or an empty list
// (current row -1), gives nothing.
std::optional<std::size_t> DesktopInteraction::AskChoice(const ChoiceRequest& request) {
    QDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("Choice"));
    dialog.setWindowTitle(TrQ(request.title));
    auto* layout = new QVBoxLayout(&dialog);
    if (!request.prompt.empty()) layout->addWidget(new QLabel(TrQ(request.prompt)));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("choiceList"));
    for (const std::string& item : request.items) list->addItem(QString::fromStdString(item));
    if (list->count() > 0) list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return static_cast<std::size_t>(list->currentRow());
}

// Loops until the answer is final. A refused overwrite or create question reopens the same dialog,
// and only an accepted name updates lastUsedFolder_.
std::optional<std::string> DesktopInteraction::AskFileName(const FileDialogRequest& request,
                                                           bool save) {
    FileDialog dialog(owner_, TrQ(request.title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The overwrite question is asked below, in a box of the program's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(ToQtFilters(Tr(request.filter)));
    QString suffix = QString::fromStdString(request.defaultExtension);
    // Qt takes the default suffix without its dot, so ".mpg" becomes "mpg".
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (const QString folder = DialogStartFolder(request, lastUsedFolder_); !folder.isEmpty())
        dialog.setDirectory(folder);
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        if (request.overwritePrompt && QFileInfo::exists(chosen) && !AskReplace(chosen)) continue;
        // A name that does not exist yet is confirmed before the caller creates it.
        if (request.createPrompt && !QFileInfo::exists(chosen) &&
            !AskOkCancel(Fill(Tr("%s は存在しません。\nファイルを作成しますか?"),
                              {QFileInfo(chosen).fileName().toStdString()})))
            continue;
        lastUsedFolder_ = QFileInfo(chosen).absolutePath();
        return chosen.toStdString();
    }
}

bool DesktopInteraction::AskReplace(const QString& path) {
    // Qt's own question would carry the dialog's long title, which a narrow box cuts off.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tolvane"),
                    QString::fromStdString(Fill(Tr("%s は既に存在します。\n置き換えますか?"),
                                                {QFileInfo(path).fileName().toStdString()})),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    // No is the default, so a stray Enter keeps the existing file.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// When no scripts are held, the connection is released on the next turn of the event loop, after
// this turn's calls. holding_ is checked again there, since holding may have begun meanwhile, and
// SendHeldScripts then releases it instead.
bool DesktopInteraction::MascotAvailable() {
    const bool available = notifier_.MascotAvailable();
    if (available && !holding_)
        QTimer::singleShot(0, &context_, [this] {
            if (!holding_) notifier_.ReleaseConnection();
        });
    return available;
}

void DesktopInteraction::SendScript(const std::string& script) {
    if (holding_)
        held_.push_back(script);
    else
        notifier_.SendScript(script);
}

namespace {

// Calls `drawn` once, on the next turn of the event loop after the first paint of its window.
class FirstPaintWatch : public QObject {
  public:
    // Parented to the window, so it goes away with a window destroyed before painting. drawn is
    // queued on context_ and is dropped once that object is gone.
    FirstPaintWatch(QWidget* window, QObject* context, std::function<void()> drawn)
        : QObject(window), context_(context), drawn_(std::move(drawn)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The filter is removed at the first paint so drawn runs once; returning false still
            // lets the paint through.
            watched->removeEventFilter(this);
            if (context_) QTimer::singleShot(0, context_.data(), drawn_);
            deleteLater();
        }
        return false;
    }

  private:
    QPointer<QObject> context_;
    std::function<void()> drawn_;
};

}  // namespace

// Two triggers are armed: the first paint and a 3-second timer. Whichever fires second finds
// holding_ false and does nothing.
void DesktopInteraction::HoldScriptsUntilDrawn(QWidget* window) {
    holding_ = true;
    new FirstPaintWatch(window, &context_, [this] { SendHeldScripts(); });
    // A window that is never drawn (shown on a desktop not in view) lets them go after a while.
    QTimer::singleShot(3000, &context_, [this] { SendHeldScripts(); });
}

void DesktopInteraction::SendHeldScripts() {
    if (!holding_) return;
    holding_ = false;
    // holding_ is cleared and held_ emptied before sending, so a script sent during the loop goes
    // straight to the notifier.
    const std::vector<std::string> scripts = std::move(held_);
    held_.clear();
    for (const std::string& script : scripts) notifier_.SendScript(script);
    notifier_.ReleaseConnection();
}

}  // namespace tolvane
