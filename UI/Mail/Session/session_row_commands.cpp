/*
 * Turns key presses, row openings and clicks within a row into actions, reading windows and
 * callbacks, for both the conversation table and the search table. Each command gets its table as
 * an argument, or finds it from the index's model, then reads the row's object from that table's
 * model and works out the folder to act in. Mail actions end in `performAction`, while reading
 * windows and contact cards are opened directly. Selection state, such as `currentSelectedRow_`
 * and `keyMove_`, lives in the list controller and is shared with the code that announces the
 * selection.
 */
#include "UI/Mail/Session/session_row_commands.h"

#include <QKeyEvent>
#include <algorithm>

#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_list_paging.h"
#include "UI/Mail/Session/session_search_mode.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Mail/Session/session_windows.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_attendee.h"

namespace kvm {

namespace {

bool commandIsSession(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANSession>(); }
bool commandIsMail(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANMail>(); }

// Anything but an attendee becomes a null one, which `avatarPressed` takes as nobody to show.
WANAttendee commandPersonOf(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<WANAttendee>() ? v.value<WANAttendee>() : WANAttendee();
}

}  // namespace

bool SessionRowCommands::isSearchTable(const QAbstractItemView& view) const {
    return &view == list_.searchTableView();
}

bridge::ACDItemModel* SessionRowCommands::rowsOf(const QAbstractItemView& view) const {
    return isSearchTable(view) ? list_.searchRows() : list_.rows();
}

// A row outside the model gives an invalid variant. Callers may pass that on, as `performAction`
// does nothing with an object that is neither a conversation nor a mail.
QVariant SessionRowCommands::objectAtRow(const QAbstractItemView& view, int row) const {
    bridge::ACDItemModel* rows = rowsOf(view);
    if (!rows || row < 0 || row >= rows->rowCount()) return {};
    return rows->data(rows->index(row, 0), bridge::ACDItemModel::ObjectRole);
}

// Sorted because the selection model promises no row order; `chosenRow` relies on the last entry
// being the lowest row on screen.
QList<int> SessionRowCommands::selectedRows(const QAbstractItemView& view) const {
    QList<int> out;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) out.push_back(index.row());
    std::sort(out.begin(), out.end());
    return out;
}

// The current row counts only while it is selected, since a row can be current without being
// selected. With rows 2 and 5 selected and 7 merely current, the answer is 5; with nothing
// selected it is -1.
int SessionRowCommands::chosenRow(const QAbstractItemView& view) const {
    const QModelIndex current = view.selectionModel()->currentIndex();
    if (current.isValid() && view.selectionModel()->isSelected(current)) return current.row();
    const QList<int> rows = selectedRows(view);
    return rows.isEmpty() ? -1 : rows.back();
}

// Search results can come from different folders, so a found mail is acted on in its own folder. A
// found conversation gets a null folder, which `open` treats as type 0.
WANFolder SessionRowCommands::actionFolder(const QAbstractItemView& view, const QVariant& object) const {
    if (!isSearchTable(view)) return list_.curFolder();
    if (!commandIsMail(object)) return {};
    return list_.folderWithRid(object.value<WANMail>().folderRID());
}

SessionRowDelegate* SessionRowCommands::delegateOf(const QAbstractItemView& view) const {
    return isSearchTable(view) ? list_.searchRowDelegate() : list_.rowDelegate();
}

QAbstractItemView& SessionRowCommands::viewOf(const QModelIndex& index) const {
    // Both tables draw with the one delegate: a press names its table by
    // the model of its index.
    QAbstractItemView* search = list_.searchTableView();
    if (search && index.model() == search->model()) return *search;
    return *list_.sessionTableView();
}

void SessionRowCommands::pageOnFromLastRow(KVMSessionListView& view, QKeyEvent* event, const QAbstractItemModel& rows,
                                           SessionListPaging& paging) {
    if (event->key() != Qt::Key_Down && event->key() != Qt::Key_PageDown && event->key() != Qt::Key_End) return;
    // Called after the key has moved the selection, so arriving at the last row already asks for
    // more: with ten rows, Down from row 8 lands on 9 and loads. The `last >= 0` test matters for
    // an empty list, where `last` and the row of an invalid index are both -1 and would match.
    const int last = rows.rowCount() - 1;
    if (last >= 0 && view.selectionModel()->currentIndex().row() == last) paging.loadMore();
}

// Returns true when the key was used up here; false leaves it to the caller.
bool SessionRowCommands::handleKey(KVMSessionListView& view, QKeyEvent* event) {
    // Ctrl-keys stay with the application's shortcuts.
    if (event->modifiers() & Qt::ControlModifier) return false;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (isSearchTable(view)) {
                // The search table's selection is announced as it moves;
                // Down from its last result asks for the next page of them.
                view.moveByKey(event);
                pageOnFromLastRow(view, event, *list_.search_->rows(), *list_.search_->paging());
                return true;
            }
            // The view moves the selection here and now (no filter sees
            // this call); the change it makes is announced once it rests.
            list_.keyMove_ = true;
            view.moveByKey(event);
            // The flag must cover just this one move. `SessionListSelection::changed` reads it
            // during the call to choose the delayed announcement; left set, it would delay the
            // next click as well.
            list_.keyMove_ = false;
            // Down (or on) from the last conversation loads the older ones.
            pageOnFromLastRow(view, event, *list_.rows(), *list_.paging_);
            return true;
        case Qt::Key_R:
            replyCommand(view, WANSessionActionTypeReply);
            return true;
        case Qt::Key_A:
            replyCommand(view, WANSessionActionTypeReplyAll);
            return true;
        case Qt::Key_F:
            replyCommand(view, WANSessionActionTypeForward);
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            deleteCommand(view);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            open(&view);
            return true;
        default:
            return false;
    }
}

// Works on the controller's `currentSelectedRow_`, not on `chosenRow`. Storing it as the row acted
// on lets a later `moveToNext` come back to it.
void SessionRowCommands::replyCommand(KVMSessionListView& view, quint64 type) {
    list_.firstOperatingRow_ = list_.currentSelectedRow_;
    const QVariant object = objectAtRow(view, static_cast<int>(list_.currentSelectedRow_));
    performAction(type, object, actionFolder(view, object), isSearchTable(view));
}

void SessionRowCommands::deleteCommand(KVMSessionListView& view) {
    // The objects first: a delete may change the rows under the selection.
    QVariantList objects;
    for (int row : selectedRows(view)) {
        const QVariant object = objectAtRow(view, row);
        if (object.isValid()) objects.push_back(object);
    }
    // Each object gets an action of its own, because found mails may lie in different folders:
    // three selected results make three deletes.
    for (const QVariant& object : objects) {
        performAction(WANSessionActionTypeDelete, object, actionFolder(view, object), isSearchTable(view));
    }
    list_.firstOperatingRow_ = list_.currentSelectedRow_;
}

// The object's type picks the overload, each taking a list of one. The search mark is set before
// `perform`, so that the action has it while it runs.
void SessionRowCommands::performAction(quint64 type, const QVariant& dao, const WANFolder& folder, bool fromSearch) {
    std::shared_ptr<WANSessionAction> action;
    if (commandIsSession(dao)) {
        action = WANSessionAction::actionWithType(type, QList<WANSession>{dao.value<WANSession>()}, folder);
    } else if (commandIsMail(dao)) {
        action = WANSessionAction::actionWithType(type, QList<WANMail>{dao.value<WANMail>()}, folder);
    }
    if (!action) return;
    action->setIsFromSearch(fromSearch);
    action->perform();
}

void SessionRowCommands::open(QAbstractItemView* table) {
    if (!table) return;
    const int row = chosenRow(*table);
    if (row < 0) return;
    const QVariant object = objectAtRow(*table, row);
    // A search result is a draft or an outbox mail by its own folder.
    const WANFolder folder = actionFolder(*table, object);
    // A null folder counts as type 0, so its row goes on to a reading window.
    const qint32 folderType = folder.isNull() ? 0 : folder.type();
    if (folderType == kFolderTypeDrafts || folderType == kFolderTypeOutbox) {
        // Drafts and outbox mails are edited, not read. A conversation row in such a folder does
        // nothing, as the return below applies to it too.
        if (commandIsMail(object)) performAction(WANSessionActionTypeEdit, object, folder, isSearchTable(*table));
        return;
    }
    if (commandIsSession(object)) {
        const WANSession session = object.value<WANSession>();
        // A calendar conversation opens nothing.
        if (session.bizType() != 1) openSessionReadingWindow(session);
    } else if (commandIsMail(object)) {
        // The flag is true only outside a search and with a filter type other than 1, the same
        // condition `announceMail` uses for `shouldShowSession`.
        openMailReadingWindow(object.value<WANMail>(), !list_.isSearching() && list_.currentFilterType() != 1);
    }
}

// Finds the person behind the picture: a conversation's first sender or a mail's sender. In the
// sent and drafts folders the first recipient replaces the sender, who remains if the mail has no
// recipients yet.
void SessionRowCommands::avatarPressed(const QModelIndex& index) {
    QAbstractItemView& view = viewOf(index);
    const QVariant object = objectAtRow(view, index.row());
    WANAttendee person;
    if (commandIsSession(object)) {
        const QVariantList senders = object.value<WANSession>().senders();
        if (!senders.isEmpty()) person = commandPersonOf(senders.front());
    } else if (commandIsMail(object)) {
        const WANMail mail = object.value<WANMail>();
        person = commandPersonOf(mail.sender());
        const WANFolder& folder = list_.curFolder();
        const qint32 type = folder.isNull() ? 0 : folder.type();
        if (type == kFolderTypeSent || type == kFolderTypeDrafts) {
            const QVariantList to = mail.toRecipients();
            if (!to.isEmpty()) person = commandPersonOf(to.front());
        }
    }
    if (person.isNull() || !list_.seams_.showContactCard) return;
    // The rectangle is in the coordinates of the table's viewport, since it is laid out from
    // `visualRect`.
    list_.seams_.showContactCard(person.name(), person.email(),
                                 delegateOf(view)->geometry(view.visualRect(index), index).avatar);
}

void SessionRowCommands::readStatusHovered(const QModelIndex& index, bool entered) {
    if (!list_.seams_.readStatusHovered || !index.isValid()) return;
    QAbstractItemView& view = viewOf(index);
    SessionRowDelegate* delegate = delegateOf(view);
    const QRect row = view.visualRect(index);
    // Stays a null rectangle when the row shows no read-status icon; the callback still runs, for
    // leaving as well as entering.
    QRect eye;
    for (const auto& [icon, square] : delegate->geometry(row, index).icons) {
        if (icon == SessionRowDelegate::Icon::ReadStatus) eye = square;
    }
    list_.seams_.readStatusHovered(delegate->modelFor(index)->answers().latestSentMail, view.viewport(), eye, entered);
}

// Toggles the state: a read row is marked unread, an unread one read. An object of another type
// has no state to toggle and is ignored.
void SessionRowCommands::readDotPressed(const QModelIndex& index) {
    const QVariant object = objectAtRow(viewOf(index), index.row());
    bool read = false;
    if (commandIsSession(object)) {
        read = object.value<WANSession>().isRead();
    } else if (commandIsMail(object)) {
        read = object.value<WANMail>().isRead();
    } else {
        return;
    }
    performAction(read ? WANSessionActionTypeUnread : WANSessionActionTypeRead, object, list_.curFolder(), false);
}

}  // namespace kvm
