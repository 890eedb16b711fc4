/*
 * Drops are handled by an event filter installed on each added widget. Drag enter and drag move
 * are accepted only while the drag carries at least one local file, and a drop hands the local
 * paths to the callback given at construction. Any other drag, and any other event, goes on to the
 * widget unchanged.
 */
#include "ui/FileDrops.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace tolvane {

QStringList DroppedFiles(const QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

FileDrops::FileDrops(QObject* parent, std::function<void(const QStringList&)> onFiles)
    : QObject(parent), onFiles_(std::move(onFiles)) {}

void FileDrops::Add(QWidget* target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A DragEnter event is a QDragEnterEvent, which derives from QDragMoveEvent, so one
            // cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedFiles(drag).isEmpty()) break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = DroppedFiles(drop);
            if (files.isEmpty()) break;
            drop->acceptProposedAction();
            // The drop is accepted before onFiles_ runs, and returning true keeps the widget from
            // handling it as well.
            onFiles_(files);
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvane
