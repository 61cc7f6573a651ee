/*
 * Picks the context menu for the clicked sidebar rows, keeps the folder or tag it was opened on,
 * and runs the chosen command against that target. The menu functions and createSubItem overwrite
 * the target, and the commands take no row of their own, so a menu has to be chosen before perform
 * is called. Commands that wait for a name or for a list of mails copy the target first, because
 * another menu may open meanwhile. Their callbacks hold this object through a QPointer and do
 * nothing once it is gone.
 */
#include "UI/Mail/Session/folder_sidebar_menus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsattributedstring_wanex.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"

namespace mailsession {

FolderSidebarMenus::FolderSidebarMenus(FolderSidebarCore& core, const FolderSidebarRows& rows, QObject* parent)
    : QObject(parent), core_(core), rows_(rows) {}

QList<SidebarCommand> commandsOf(SidebarMenu menu) {
    using C = SidebarCommand;
    switch (menu) {
        case SidebarMenu::Folder:
            return {C::CreateSubFolder, C::RenameFolder, C::DeleteFolder, C::MarkAllRead};
        case SidebarMenu::SystemFolder:
            return {C::MarkAllRead};
        // Spam folders get this menu too, see menuKindFor, so ClearFolder has to work for both.
        case SidebarMenu::Trash:
            return {C::MarkAllRead, C::ClearFolder};
        case SidebarMenu::Blank:
            // The target is null under this menu, so createSubFolder passes a null parent; from a
            // folder's menu it passes that folder.
            return {C::CreateSubFolder, C::CreateTag};
        case SidebarMenu::Tag:
            return {C::DeleteTag};
        case SidebarMenu::None:
            break;
    }
    return {};
}

bool FolderSidebarMenus::shouldShowMenuFor(const FolderSidebarRows::Entry* first, bool includesRowZero) {
    // No object means that the rows were headers, out of range or none at all. A click on empty
    // space, with no rows, gets the blank menu, and so does a later header; row 0, the first
    // header, gets none.
    if (!first) return !includesRowZero;
    if (!first->folder.isNull()) return first->folder.type() != folder_type::kDrafts;
    if (!first->tag.isNull()) {
        const QString& value = first->tag.tagValue();
        return value != tag_value::kRedFlag && value != tag_value::kTwo && !isImportantTagValue(value);
    }
    // Reached by a header entry passed in directly, which holds neither a folder nor a tag.
    return false;
}

// Does not repeat the test of shouldShowMenuFor: a drafts folder still gets a kind here, so a
// caller has to ask that function first.
SidebarMenu FolderSidebarMenus::menuKindFor(const FolderSidebarRows::Entry* first) {
    if (!first) return SidebarMenu::Blank;
    if (!first->folder.isNull()) {
        const qint64 type = first->folder.type();
        // Tested before isSystemFolder, whose menu has no ClearFolder command.
        if (type == folder_type::kTrash || type == folder_type::kSpam) return SidebarMenu::Trash;
        return isSystemFolder(type) ? SidebarMenu::SystemFolder : SidebarMenu::Folder;
    }
    if (!first->tag.isNull()) return SidebarMenu::Tag;
    return SidebarMenu::Blank;
}

namespace {
// The first row among `rows` that is not a header.
const FolderSidebarRows::Entry* firstObject(const FolderSidebarRows& model, const QList<int>& rows) {
    // Goes by the order of the list given, not by position in the sidebar: with row 0 a header,
    // {0, 3, 2} yields row 3 if that is an object. Rows out of range give a null entry and are
    // skipped.
    for (int row : rows) {
        const auto* e = model.entry(row);
        if (e && !e->header) return e;
    }
    return nullptr;
}
}  // namespace

bool FolderSidebarMenus::shouldShowMenuForRows(const QList<int>& rows) const {
    return shouldShowMenuFor(firstObject(rows_, rows), rows.contains(0));
}

SidebarMenu FolderSidebarMenus::menuForRows(const QList<int>& rows) { return menuForObject(firstObject(rows_, rows)); }

SidebarMenu FolderSidebarMenus::menuForObject(const FolderSidebarRows::Entry* first) {
    // Copies both wrappers, since the entry lives in the row model and does not outlast its next
    // refresh. A folder entry has a null tag and a tag entry a null folder, so copying both also
    // clears the other target.
    operationFolder_ = first ? first->folder : WANFolder();
    operationTag_ = first ? first->tag : WANTag();
    return menuKindFor(first);
}

SidebarMenu FolderSidebarMenus::blankContextMenu() {
    operationFolder_ = WANFolder();
    operationTag_ = WANTag();
    return SidebarMenu::Blank;
}

void FolderSidebarMenus::createSubItem(int row) {
    // Cleared before the row is looked at, so even a row that turns out not to be a header drops
    // the earlier menu's target.
    operationFolder_ = WANFolder();
    operationTag_ = WANTag();
    const auto* e = rows_.entry(row);
    if (!e || !e->header) return;
    if (e->group == sidebar_group::kTag) {
        createTag();
    } else if (e->group == sidebar_group::kFolder) {
        // Always a null parent here, never the folder of the last context menu.
        createSubFolder();
    }
}

void FolderSidebarMenus::perform(SidebarCommand command) {
    switch (command) {
        case SidebarCommand::CreateSubFolder:
            return createSubFolder();
        case SidebarCommand::CreateTag:
            return createTag();
        case SidebarCommand::RenameFolder:
            return renameFolder();
        case SidebarCommand::DeleteFolder:
            return deleteFolder();
        case SidebarCommand::DeleteTag:
            return deleteTag();
        case SidebarCommand::MarkAllRead:
            return markAllRead();
        case SidebarCommand::ClearFolder:
            return clearFolder();
    }
}

// A name the service refuses is reported: the sheet closes as though the
// folder or tag were made, so dropping the refusal would pass a failure
// off as success.
void FolderSidebarMenus::showRefusal(const char* key, const WANError& error) {
    if (!view_) return;
    QString text = kvm::localized(QString::fromLatin1(key));
    // The service's reason goes on a second line; without one the localized text stands alone.
    if (!error.message().isEmpty()) text += QLatin1Char('\n') + error.message();
    view_->showError(text);
}

void FolderSidebarMenus::createSubFolder() {
    if (!view_) return;
    // The parent is the folder the sheet was opened for, whatever menu
    // opens next.
    const WANFolder parent = operationFolder_;
    QPointer<FolderSidebarMenus> self(this);
    view_->askName(QStringLiteral("folder.common.create_folder"), QString(), [self, parent](const QString& name) {
        if (!self) return;
        // The service answers later than this name callback, so its callbacks need a guard of
        // their own.
        QPointer<FolderSidebarMenus> again = self;
        self->core_.createFolder(
            name, parent, self,
            [again] {
                if (again) again->core_.refreshAllFolders();
            },
            [again](const WANError& error) {
                if (again) again->showRefusal("error.folder.create.failed", error);
            });
    });
}

void FolderSidebarMenus::createTag() {
    if (!view_) return;
    QPointer<FolderSidebarMenus> self(this);
    view_->askName(QStringLiteral("folder.common.create_tag"), QString(), [self](const QString& name) {
        if (!self) return;
        QPointer<FolderSidebarMenus> again = self;
        // The empty argument is the success callback: unlike createSubFolder, nothing is refreshed
        // from here.
        self->core_.createTag(name, self, {}, [again](const WANError& error) {
            if (again) again->showRefusal("error.tag.create.failed", error);
        });
    });
}

void FolderSidebarMenus::renameFolder() {
    if (!view_ || operationFolder_.isNull()) return;
    const WANFolder folder = operationFolder_;
    QPointer<FolderSidebarMenus> self(this);
    // The current name is passed along with the question, where the create commands pass an empty
    // string.
    view_->askName(QStringLiteral("folder.common.rename_folder"), folder.name(), [self, folder](const QString& name) {
        if (!self) return;
        QPointer<FolderSidebarMenus> again = self;
        self->core_.renameFolder(folder, name, self,
                                 [again](const WANError& error) {
                                     if (again) again->showRefusal("error.folder.rename.failed", error);
                                 });
    });
}

void FolderSidebarMenus::deleteFolder() {
    if (operationFolder_.isNull()) return;
    QPointer<FolderSidebarMenus> self(this);
    core_.deleteFolder(operationFolder_, this, [self](const WANError& error) {
        // The view is looked up when the error arrives, not when the command starts, so deleting
        // works without one and the error is then dropped.
        if (self && self->view_) self->view_->showError(kvm::error::localizedDescription(error));
    });
}

void FolderSidebarMenus::deleteTag() {
    if (operationTag_.isNull()) return;
    core_.removeTag(operationTag_.tagValue());
}

void FolderSidebarMenus::markAllRead() {
    if (!operationFolder_.isNull()) {
        // The unread folder stands for mails of other folders, so each folder with unread mails is
        // marked by itself: counts of 3, 0 and 5 lead to two calls.
        if (operationFolder_.type() == folder_type::kUnread) {
            for (const WANFolder& folder : core_.mailFolders()) {
                if (folder.unreadCount() > 0) core_.markAllReadInFolder(folder);
            }
        } else {
            core_.markAllReadInFolder(operationFolder_);
        }
    } else if (!operationTag_.isNull()) {
        core_.markAllReadWithTag(operationTag_.tagValue());
    }
}

void FolderSidebarMenus::clearFolder() {
    if (operationFolder_.isNull()) return;
    const auto account = core_.account();
    if (!account) return;
    const WANFolder folder = operationFolder_;
    QPointer<FolderSidebarMenus> self(this);
    // Reading a folder's mails may take a while: off the GUI thread, through
    // the modules (a sign-out may free the core meanwhile); the answer
    // checks the controller.
    QThreadPool::globalInstance()->start([self, reads = core_.reads(), folder, account = *account] {
        const QList<WANMail> mails = reads.allMailsInFolder(folder, account);
        // Posted to the application object so that the answer runs on the GUI thread; the QPointer
        // is tested only there, never on the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, mails] {
                // An empty folder ends here, so neither the deletion nor the notification below
                // takes place.
                if (!self || mails.isEmpty()) return;
                QPointer<FolderSidebarMenus> again = self;
                self->core_.deleteMails(
                    mails, self,
                    [again] {
                        if (again) again->core_.post(notification_name::kSessionListEmpty);
                    },
                    [again](const WANError& error) {
                        if (again && again->view_) again->view_->showError(error.message());
                    });
            },
            Qt::QueuedConnection);
    });
}

}  // namespace mailsession
