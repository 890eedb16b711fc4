#include "ui/FileDialog.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeView>

#include "common/Files.h"

namespace tolvane {
namespace {

// The detail columns of Qt's file list.
enum Column { kName = 0, kSize = 1, kType = 2, kDateModified = 3 };

// Qt writes sizes and dates in the system's locale, which is English when the program runs
// in the C locale; these are written in the program's own locale, Japanese.
class JapaneseFileDetails : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kSize && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == kDateModified)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

FileDialog::FileDialog(QWidget* owner, const QString& title) : QFileDialog(owner, title) {
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new JapaneseFileDetails(this));
    // The detail columns as wide as what they show; the name takes the rest.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(kName, QHeaderView::Stretch);
        for (int column : {kSize, kType, kDateModified})
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

void FileDialog::accept() {
    if (acceptMode() == QFileDialog::AcceptOpen) {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !QFileInfo::exists(chosen.front())) {
            const QFileInfo typed(chosen.front());
            if (const auto match = FindCaseInsensitive(typed.absolutePath().toStdString(),
                                                       typed.fileName().toStdString()))
                SetTypedName(QString::fromStdString(match->string()));
        }
    }
    QFileDialog::accept();
}

void FileDialog::SetTypedName(const QString& path) {
    if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        box->setText(path);
    else
        selectFile(path);
}

}  // namespace tolvane
