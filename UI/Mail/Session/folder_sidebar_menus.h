// The folder sidebar's context menus and their commands: whether rows get a
// menu and which, the folder or tag the menu was opened on (its target),
// and the commands on it: create a folder or tag, rename or delete a
// folder, delete a tag, mark all read, clear the trash or spam. A menu sets
// its own target and clears the other, so a command never acts on an
// earlier menu's row. GUI thread.
#pragma once

#include <QList>
#include <QObject>

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"

namespace mailsession {

class FolderSidebarView;

// The sidebar's context menus.
enum class SidebarMenu { None, Blank, Folder, SystemFolder, Trash, Tag };

// The commands a menu offers, in order.
enum class SidebarCommand { CreateSubFolder, CreateTag, RenameFolder, DeleteFolder, DeleteTag, MarkAllRead, ClearFolder };
QList<SidebarCommand> commandsOf(SidebarMenu menu);

class FolderSidebarMenus final : public QObject {
public:
    FolderSidebarMenus(FolderSidebarCore& core, const FolderSidebarRows& rows, QObject* parent = nullptr);

    // Where names are asked for and errors shown; none: those commands do
    // nothing.
    void setView(FolderSidebarView* view) { view_ = view; }

    // Whether the rows get a menu, and which (which also makes the menu's
    // row the target of its commands).
    bool shouldShowMenuForRows(const QList<int>& rows) const;
    SidebarMenu menuForRows(const QList<int>& rows);
    SidebarMenu blankContextMenu();
    // The menu of a row's object (null: headers only), made its target.
    SidebarMenu menuForObject(const FolderSidebarRows::Entry* first);
    // Which menu an object gets, without choosing it.
    static bool shouldShowMenuFor(const FolderSidebarRows::Entry* first, bool includesRowZero);
    static SidebarMenu menuKindFor(const FolderSidebarRows::Entry* first);

    // The header's create button.
    void createSubItem(int row);
    void perform(SidebarCommand command);
    void createSubFolder();
    void createTag();
    void renameFolder();
    void deleteFolder();
    void deleteTag();
    void markAllRead();
    void clearFolder();
    const WANFolder& currentOperationFolder() const { return operationFolder_; }
    const WANTag& currentOperationTag() const { return operationTag_; }

private:
    // A name the service refuses (one already taken, say) changes no row:
    // the user is told so, with the service's reason, rather than left to
    // wonder whether the command ran.
    void showRefusal(const char* key, const WANError& error);

    FolderSidebarCore& core_;
    const FolderSidebarRows& rows_;
    FolderSidebarView* view_ = nullptr;
    WANFolder operationFolder_;
    WANTag operationTag_;
};

}  // namespace mailsession
