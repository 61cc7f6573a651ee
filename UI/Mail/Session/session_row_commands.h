// What the mail list's rows do when a key is pressed on them, one is opened,
// or its avatar, read dot or read-status eye is pressed or hovered: each
// command acts on the table it came from, in the search table on its own
// rows, each mail with its own folder and as coming from a search.
// GUI thread.
#pragma once

#include <QList>
#include <QVariant>

#include "bridge/records/wan_folder.h"

class QAbstractItemModel;
class QAbstractItemView;
class QKeyEvent;
class QModelIndex;

namespace bridge {
class ACDItemModel;
}  // namespace bridge

namespace kvm {

class KVMMailSessionViewController;
class KVMSessionListView;
class SessionListPaging;
class SessionRowDelegate;

class SessionRowCommands {
public:
    explicit SessionRowCommands(KVMMailSessionViewController& list) : list_(list) {}

    // True when the key was a row command (it ran).
    bool handleKey(KVMSessionListView& view, QKeyEvent* event);
    void performAction(quint64 type, const QVariant& dao, const WANFolder& folder, bool fromSearch);
    // Opens the current row of `table`.
    void open(QAbstractItemView* table);
    void avatarPressed(const QModelIndex& index);
    void readDotPressed(const QModelIndex& index);
    void readStatusHovered(const QModelIndex& index, bool entered);

    bool isSearchTable(const QAbstractItemView& view) const;
    bridge::ACDItemModel* rowsOf(const QAbstractItemView& view) const;
    QVariant objectAtRow(const QAbstractItemView& view, int row) const;
    QList<int> selectedRows(const QAbstractItemView& view) const;
    // The row a table's selection announces: its current row when that is
    // selected, else its last selected row; -1 without a selection.
    int chosenRow(const QAbstractItemView& view) const;
    // The source folder of a command on `object` in `view`: the current
    // folder, or in the search table the mail's own (null when not found).
    WANFolder actionFolder(const QAbstractItemView& view, const QVariant& object) const;
    // The table a row's index belongs to: both draw with one delegate.
    QAbstractItemView& viewOf(const QModelIndex& index) const;
    SessionRowDelegate* delegateOf(const QAbstractItemView& view) const;

private:
    // Down (or PageDown, End) that lands on the last row of `rows` asks
    // `paging` for the next page.
    static void pageOnFromLastRow(KVMSessionListView& view, QKeyEvent* event, const QAbstractItemModel& rows,
                                  SessionListPaging& paging);
    void replyCommand(KVMSessionListView& view, quint64 type);
    void deleteCommand(KVMSessionListView& view);

    KVMMailSessionViewController& list_;
};

}  // namespace kvm
