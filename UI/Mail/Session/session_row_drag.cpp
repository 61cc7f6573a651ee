#include "UI/Mail/Session/session_row_drag.h"

#include <QCoreApplication>
#include <QDrag>
#include <QHoverEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "UI/Components/Common/overlay_scrollers.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "UI/Mail/Session/session_list_controller.h"

namespace kvm {

namespace {

constexpr int kRowDragImageSide = 48;

QImage dragPlaceholder() {
    QImage image(kRowDragImageSide, kRowDragImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(58, 145, 252), 2));
    p.setBrush(Qt::white);
    const QRectF envelope(4, 10, 40, 28);
    p.drawRoundedRect(envelope, 3, 3);
    p.drawLine(envelope.topLeft() + QPointF(2, 2), QPointF(24, 26));
    p.drawLine(envelope.topRight() + QPointF(-2, 2), QPointF(24, 26));
    return image;
}

}  // namespace

KVMSessionListView::KVMSessionListView(QWidget* parent) : QListView(parent) { useOverlayScroller(this); }

QMimeData* KVMSessionListView::mimeDataFor(const QModelIndexList& indexes) const {
    return writeRows ? writeRows(indexes) : nullptr;
}

void KVMSessionListView::startDrag(Qt::DropActions supportedActions) {
    QModelIndexList indexes = selectionModel()->selectedRows();
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QMimeData* data = mimeDataFor(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(dragPlaceholder()));
    // The image sits up and left of the pointer, as the placeholder's
    // envelope is meant to hang below it.
    drag->setHotSpot(QPoint(20, 28));
    // Rows dropped on a folder move there, which is all a drop of them
    // does: the move is offered whatever the list's models answer (their
    // default is a copy, which the sidebar refuses).
    const Qt::DropAction done = drag->exec(supportedActions | Qt::MoveAction, Qt::MoveAction);
    qInfo() << "drag end with operation =" << static_cast<unsigned long>(done);
}

QItemSelectionModel::SelectionFlags KVMSessionListView::selectionCommand(const QModelIndex& index,
                                                                         const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    // A click beside the rows (below the last one) clears the item view's
    // selection on its release; here it keeps the chosen rows.
    if (!index.isValid()) return (command & QItemSelectionModel::Clear) ? QItemSelectionModel::NoUpdate : command;
    if (!(command & (QItemSelectionModel::Toggle | QItemSelectionModel::Deselect))) return command;
    const QModelIndexList chosen = selectionModel()->selectedRows();
    if (chosen.size() == 1 && chosen.front().row() == index.row()) return QItemSelectionModel::NoUpdate;
    return command;
}

bool KVMSessionListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            pointer_ = static_cast<QMouseEvent*>(event)->position();
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            pointer_ = static_cast<QHoverEvent*>(event)->position();
            break;
        case QEvent::Wheel:
            pointer_ = static_cast<QWheelEvent*>(event)->position();
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::DragEnter:
        case QEvent::Hide:
            pointer_.reset();
            break;
        default:
            break;
    }
    return QListView::viewportEvent(event);
}

void KVMSessionListView::verticalScrollbarValueChanged(int value) {
    if (!pointer_ || !viewport()->rect().contains(pointer_->toPoint())) {
        QListView::verticalScrollbarValueChanged(value);
        return;
    }
    // What the item view does on a scroll, less asking where the pointer is.
    if (model() && verticalScrollBar()->maximum() == value && model()->canFetchMore(rootIndex())) {
        model()->fetchMore(rootIndex());
    }
    const QPointF at = *pointer_;
    QHoverEvent moved(QEvent::HoverMove, at, viewport()->mapToGlobal(at), at);
    QCoreApplication::sendEvent(viewport(), &moved);
}

QMimeData* SessionRowDrag::writeRows(const QList<int>& rows) {
    // Refused while the compact folder list is shown or a tag is shown.
    if (list_.canDragSessionBlock && !list_.canDragSessionBlock()) return nullptr;
    const WANFolder& folder = list_.curFolder();
    if (folder.isNull()) return nullptr;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QVariantList objects;
    int lowest = -1;
    for (int row : sorted) {
        const QVariant object = list_.objectAtRow(row);
        if (!object.isValid()) continue;
        objects.push_back(object);
        if (lowest == -1) lowest = row;
    }
    if (objects.isEmpty()) return nullptr;
    list_.firstOperatingRow_ = lowest;
    QList<mailsession::DragItem> items;
    for (const QVariant& object : objects) {
        if (object.metaType() == QMetaType::fromType<WANMail>()) {
            items.push_back(mailsession::mailDragItem(object.value<WANMail>().itemID()));
        } else if (object.metaType() == QMetaType::fromType<WANSession>()) {
            const WANSession session = object.value<WANSession>();
            // Calendar conversations stay where they are.
            if (session.bizType() == 1) continue;
            items.push_back(mailsession::sessionDragItem(session.sessionID(), folder.folderID()));
        }
    }
    if (items.isEmpty()) return nullptr;
    return mailsession::sessionListMimeData(items);
}

}  // namespace kvm
