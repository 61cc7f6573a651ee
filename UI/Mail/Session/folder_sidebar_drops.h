// What the folder sidebar does with a drag: the payload of a dragged mail
// folder, whether a drop may fall on a row, and the drop itself. A drop
// falls on a row or above it (between it and the row before).
// Conversations and mails move into the folder they are dropped on; a mail
// folder moves before another folder or into it, never into itself or
// below itself. The rows a drop names are read off the GUI thread and the
// moves asked from it. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"

class QMimeData;

namespace mailsession {

class FolderSidebarDrops final : public QObject {
public:
    FolderSidebarDrops(FolderSidebarCore& core, const FolderSidebarRows& rows, QObject* parent = nullptr);

    QMimeData* mimeDataForRows(const QList<int>& rows);
    bool validateDrop(const QMimeData* data, int row, bool above);
    bool acceptDrop(const QMimeData* data, int row, bool above);

private:
    // Whether `folder` lies at or below the folder with `folderId`.
    bool isAtOrBelow(const WANAccount& account, WANFolder folder, const QString& folderId);
    void acceptSessionDrop(const QList<DragItem>& items, const WANFolder& target);
    void acceptFolderDrop(const QString& folderId, const WANFolder& target, bool above);

    FolderSidebarCore& core_;
    const FolderSidebarRows& rows_;
};

}  // namespace mailsession
