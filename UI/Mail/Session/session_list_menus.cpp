/*
 * Decides which rows get a context menu, builds it, and turns a chosen entry into an action that
 * is then performed. Rows become variants holding either a WANSession or a WANMail, and that type
 * steers the later choices. Both delegate callbacks go through menuAction, which picks the source
 * folder and may yield no action, in which case nothing happens.
 */
#include "UI/Mail/Session/session_list_menus.h"

#include <algorithm>

#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_row_commands.h"

namespace kvm {

namespace {

// Exact type comparison: a variant that is merely convertible, or an invalid one, does not match.
bool menuIsSession(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANSession>(); }
bool menuIsMail(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANMail>(); }

}  // namespace

std::optional<bool> SessionListMenus::shouldShowMenuForRow(QAbstractItemView& view, int row) {
    return shouldShowMenuForRows(view, {row});
}

// One qualifying row is enough for the whole selection. A mail always qualifies, a session only
// when its bizType is not 1, so a selection made up of bizType 1 sessions gets no menu, and
// neither does an empty one.
std::optional<bool> SessionListMenus::shouldShowMenuForRows(QAbstractItemView& view, const QList<int>& rows) {
    for (int row : rows) {
        const QVariant object = list_.commands().objectAtRow(view, row);
        if (menuIsMail(object)) return true;
        if (menuIsSession(object) && object.value<WANSession>().bizType() != 1) return true;
    }
    return false;
}

// Sorting puts the objects in list order whatever order the rows were picked in: rows 7, 3, 5 give
// the objects of 3, 5, 7 and a first operating row of 3. Rows without a valid object are left out
// of the menu but still count for that first row.
std::optional<QMenu*> SessionListMenus::menuForRows(QAbstractItemView& view, const QList<int>& rows) {
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QVariantList daos;
    for (int row : sorted) {
        const QVariant object = list_.commands().objectAtRow(view, row);
        if (object.isValid()) daos.push_back(object);
    }
    // The list moves on from this row after removals.
    if (!sorted.isEmpty()) list_.firstOperatingRow_ = sorted.front();
    return menuForObjects(daos);
}

QMenu* SessionListMenus::menuForObjects(const QVariantList& daos) {
    if (daos.isEmpty()) return nullptr;
    WANFolder folder = list_.curFolder();
    if (list_.isSearching()) {
        // While searching, the first object stands for all: it must be a mail whose folder can be
        // found, otherwise there is no menu.
        if (!menuIsMail(daos.front())) return nullptr;
        folder = list_.folderWithRid(daos.front().value<WANMail>().folderRID());
        if (folder.isNull()) return nullptr;
    }
    auto* menu = new WANSessionMenu(daos, folder, list_.sessionTableView());
    // Made per right click: it goes once it has closed and its choice ran.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->setSessionMenuDelegate(this);
    return menu;
}

// The menu's action on its rows; mails found by a search act from the
// folder the first of them lies in.
std::shared_ptr<WANSessionAction> SessionListMenus::menuAction(WANSessionMenu* menu, quint64 type) const {
    std::shared_ptr<WANSessionAction> action;
    if (menu->isSession()) {
        action = WANSessionAction::actionWithType(type, menu->sessions(), list_.curFolder());
    } else {
        const QList<WANMail> mails = menu->mails();
        WANFolder source = list_.curFolder();
        if (list_.isSearching() && !mails.isEmpty()) {
            const WANFolder found = list_.folderWithRid(mails.front().folderRID());
            // If the folder is not found, the current folder stays the source.
            if (!found.isNull()) source = found;
        }
        action = WANSessionAction::actionWithType(type, mails, source);
    }
    if (action) action->setIsFromSearch(list_.isSearching());
    return action;
}

void SessionListMenus::sessionMenuAction(WANSessionMenu* menu, quint64 type) {
    const auto action = menuAction(menu, type);
    if (!action) return;
    if (!menu->isSession()) action->setSender(list_.headerStrip());
    action->perform();
}

void SessionListMenus::sessionMenuActionFolder(WANSessionMenu* menu, quint64 type, const WANFolder& target) {
    const auto action = menuAction(menu, type);
    if (!action) return;
    action->setTargetFolder(target);
    action->perform();
}

}  // namespace kvm
