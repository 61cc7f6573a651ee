// Dragging rows of the mail list onto a folder of the sidebar: the list
// view starts the drag with the session list's mime data under a 48 x 48
// placeholder, and `SessionRowDrag` writes that data for the chosen rows.
// GUI thread.
#pragma once

#include <QList>
#include <QListView>
#include <functional>
#include <optional>

class QMimeData;

namespace kvm {

class KVMMailSessionViewController;

// The list view: a flat QListView whose drags carry the session list's
// mime data (the controller writes it) under a 48 x 48 placeholder.
//
// A scroll moves the hovered row to the one now under the pointer, as the
// item view does, but from where the pointer was last seen over the rows
// rather than by asking the display server on every scroll step (a round
// trip that waits behind everything the server has to do).
//
// Its scroll bar lies over the rows and shows while it is used, so that
// rows joining a long list below what is in view leave the list still.
//
// A list with rows never has none chosen: a Ctrl+click (or Ctrl+Space) on
// the only chosen row keeps it, and a click beside the rows changes nothing.
class KVMSessionListView final : public QListView {
public:
    explicit KVMSessionListView(QWidget* parent = nullptr);
    std::function<QMimeData*(const QModelIndexList& indexes)> writeRows;
    // The view's own handling of a key.
    void moveByKey(QKeyEvent* event) { QListView::keyPressEvent(event); }

protected:
    QMimeData* mimeDataFor(const QModelIndexList& indexes) const;
    void startDrag(Qt::DropActions supportedActions) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    bool viewportEvent(QEvent* event) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    // The pointer in the viewport, while it is over it.
    std::optional<QPointF> pointer_;
};

class SessionRowDrag {
public:
    explicit SessionRowDrag(KVMMailSessionViewController& list) : list_(list) {}
    // The drag's mime data of these rows of the conversation list, or null
    // when nothing may be dragged (a tag shown, the compact folder list
    // shown, only calendar conversations).
    QMimeData* writeRows(const QList<int>& rows);

private:
    KVMMailSessionViewController& list_;
};

}  // namespace kvm
