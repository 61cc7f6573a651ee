/*
 * Starts folder drags, judges whether a drag may land on a row, and carries out the drop. Judging
 * happens at once on the calling thread through the core, while accepting decodes the data again
 * and reads the dragged rows on a pool thread. The result then returns to the GUI thread, where
 * the core is asked to move or reorder. The target folder and items are copied into that work, so
 * it does not depend on the sidebar's rows staying as they are.
 */
#include "UI/Mail/Session/folder_sidebar_drops.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"

namespace mailsession {

// Core and rows are kept as references, so both must outlive their use here.
FolderSidebarDrops::FolderSidebarDrops(FolderSidebarCore& core, const FolderSidebarRows& rows, QObject* parent)
    : QObject(parent), core_(core), rows_(rows) {}

// Only the first row given is dragged. Headers and rows outside the folder group yield null, which
// means there is nothing to drag.
QMimeData* FolderSidebarDrops::mimeDataForRows(const QList<int>& rows) {
    if (rows.isEmpty()) return nullptr;
    const auto* e = rows_.entry(rows.front());
    if (!e || e->header || e->group != sidebar_group::kFolder || e->folder.isNull()) return nullptr;
    return folderListMimeData(e->folder.folderID());
}

// The walk begins with the folder itself, so equal ids count as a match. With folder 7 under 5 and
// 5 at the top level, asking for 5 matches on the second step, while asking for 9 ends with false
// at parent "0". The folder is taken by value because each step overwrites it.
bool FolderSidebarDrops::isAtOrBelow(const WANAccount& account, WANFolder folder, const QString& folderId) {
    // The parent chain ends at the top level; a broken or cyclic chain
    // ends the walk after as many steps as there can be levels.
    for (int steps = 0; !folder.isNull() && steps < 64; ++steps) {
        if (folder.folderID() == folderId) return true;
        if (folder.parentID().isEmpty() || folder.parentID() == QStringLiteral("0")) return false;
        folder = core_.readFolder(account, folder.parentID());
    }
    return false;
}

bool FolderSidebarDrops::validateDrop(const QMimeData* data, int row, bool above) {
    const auto* e = rows_.entry(row);
    if (!e || e->header || e->folder.isNull()) return false;
    const WANFolder& target = e->folder;
    const auto account = core_.account();
    if (!account) return false;
    if (auto items = sessionDragItems(data)) {
        // Conversations and mails go into a folder; a place between two rows means nothing for
        // them.
        if (above) return false;
        const QString source = items->front().value(QStringLiteral("folder"));
        // Mail items name no source, so the test for dropping into the same folder is left out.
        if (source.isEmpty()) return canMoveTo(target);
        const WANFolder from = core_.readFolder(*account, source);
        // The first item's folder stands for the whole drag; dropping onto that same folder is
        // refused.
        return !from.isNull() && from.rid() != target.rid() && canMoveTo(target);
    }
    if (auto items = folderDragItems(data)) {
        if (e->group != sidebar_group::kFolder) return false;
        const WANFolder dragged = core_.readFolder(*account, items->front().value(QStringLiteral("folder")));
        if (dragged.isNull() || isSystemFolder(target) || isSystemFolder(dragged)) return false;
        // A direct child of the dragged folder is settled here without the further database read
        // that the walk would need.
        if (dragged.folderID() == target.parentID()) return false;
        // A folder cannot go into itself or below itself; placing it before
        // one of its own descendants would do the same.
        return !isAtOrBelow(*account, target, dragged.folderID());
    }
    return false;
}

// Repeats none of validateDrop's checks on the folders, so call it for a drop that has passed
// them. True says that the row is a folder, not that anything has moved: the reads and moves come
// later.
bool FolderSidebarDrops::acceptDrop(const QMimeData* data, int row, bool above) {
    const auto* e = rows_.entry(row);
    if (!e || e->header || e->folder.isNull()) return false;
    if (auto items = sessionDragItems(data)) {
        acceptSessionDrop(*items, e->folder);
    } else if (auto folders = folderDragItems(data)) {
        acceptFolderDrop(folders->front().value(QStringLiteral("folder")), e->folder, above);
    }
    return true;
}

void FolderSidebarDrops::acceptSessionDrop(const QList<DragItem>& items, const WANFolder& target) {
    const auto account = core_.account();
    if (!account) return;
    QPointer<FolderSidebarDrops> self(this);
    // The reads go to the database: off the GUI thread, through the modules
    // (a sign-out may free the core meanwhile); the moves are asked from
    // the GUI thread once the rows are read.
    QThreadPool::globalInstance()->start([self, reads = core_.reads(), items, target, account = *account] {
        WANFolder source;
        QList<WANSession> sessions;
        QList<WANMail> mails;
        for (const DragItem& item : items) {
            if (item.contains(QStringLiteral("session"))) {
                // The source ends up as the folder of the last session item, and stays null when
                // only mails are dragged.
                source = reads.readFolder(account, item.value(QStringLiteral("folder")));
                const WANSession session = reads.readSession(account, item.value(QStringLiteral("session")));
                // A row that can no longer be read is skipped, and the others still move.
                if (!session.isNull()) sessions.push_back(session);
            } else {
                const WANMail mail = reads.readMail(account, item.value(QStringLiteral("mail")));
                if (!mail.isNull()) mails.push_back(mail);
            }
        }
        // The application object is the context because this object may be gone by now. The
        // pointer is tested only inside the queued call, on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, source, sessions, mails, target] {
                if (!self) return;
                FolderSidebarCore& core = self->core_;
                if (!sessions.isEmpty()) {
                    QPointer<FolderSidebarDrops> again = self;
                    // The notification waits for the move to be done, and the drop handler may
                    // have been destroyed in between, hence the second guarded pointer.
                    core.moveSessions(sessions, target, self, [again, source, target] {
                        if (!again) return;
                        QVariantMap info{{QStringLiteral("targetFolder"), QVariant::fromValue(target)},
                                         {QStringLiteral("sessions"), QVariantList()}};
                        if (!source.isNull()) info.insert(QStringLiteral("sourceFolder"), QVariant::fromValue(source));
                        again->core_.post(notification_name::kSessionMoved, info);
                    });
                }
                if (!mails.isEmpty()) core.moveMails(mails, target);
            },
            Qt::QueuedConnection);
    });
}

void FolderSidebarDrops::acceptFolderDrop(const QString& folderId, const WANFolder& target, bool above) {
    const auto account = core_.account();
    if (!account || folderId.isEmpty()) return;
    QPointer<FolderSidebarDrops> self(this);
    QThreadPool::globalInstance()->start([self, reads = core_.reads(), folderId, target, above, account = *account] {
        const WANFolder dragged = reads.readFolder(account, folderId);
        if (dragged.isNull()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, dragged, target, above] {
                if (!self) return;
                // Above a row the folder becomes its sibling, otherwise its child. With target 7
                // under 5, a drop above passes next folder 7 and parent 5; a drop onto it passes
                // no next folder and parent 7.
                if (above) {
                    self->core_.changeFolderOrder(dragged, target.folderID(), target.parentID());
                } else {
                    self->core_.changeFolderOrder(dragged, QString(), target.folderID());
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace mailsession
