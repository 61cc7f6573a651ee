// What a drag onto the folder sidebar carries. Conversations and mails
// dragged from the session list travel under
// "application/x-quenrak-session-list", one item per row ("session" and the
// "folder" it was listed in, or "mail" and an empty "folder"); a mail folder
// dragged inside the sidebar under "application/x-quenrak-folder-list", one
// item ("folder"). Both are JSON: {"token": <this run's token>, "items":
// [objects of strings]}.
//
// Only drags of this process are taken: the token is made once per run
// from the system's random source and never leaves it, so a drop from
// another program (or an earlier run) is refused, as is any payload that is
// not exactly that shape. Any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class QMimeData;

namespace mailsession {

inline constexpr char kSessionListDragType[] = "application/x-quenrak-session-list";
inline constexpr char kFolderListDragType[] = "application/x-quenrak-folder-list";

// One dragged row: text keys to text values.
using DragItem = QMap<QString, QString>;

// This run's token.
const QString& dragToken();

// The JSON of items under this run's token.
QByteArray encodeDragItems(const QList<DragItem>& items);
// The items of a payload of this run; nothing for a foreign token or a
// payload of another shape (an item with a non-text value included).
std::optional<QList<DragItem>> decodeDragItems(const QByteArray& payload);

// Conversations and mails of the session list.
DragItem sessionDragItem(const QString& sessionId, const QString& folderId);
DragItem mailDragItem(const QString& itemId);
// Mime data of session-list or folder-list items (the caller owns it).
QMimeData* sessionListMimeData(const QList<DragItem>& items);
QMimeData* folderListMimeData(const QString& folderId);

// The decoded items of each type a drop carries; nothing for a type it
// lacks or cannot be read. A session-list item needs "folder" and one of
// "session" or "mail"; a folder-list item a non-empty "folder".
std::optional<QList<DragItem>> sessionDragItems(const QMimeData* data);
std::optional<QList<DragItem>> folderDragItems(const QMimeData* data);

}  // namespace mailsession
