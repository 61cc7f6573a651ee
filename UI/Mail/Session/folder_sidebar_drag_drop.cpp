/*
 * Packs dragged rows into JSON inside a QMimeData and unpacks them again at the drop. The item
 * makers feed the two mime data functions, which share one encoder; the two readers share one
 * decoder, which checks token and shape before the readers check the keys their own type needs. A
 * payload is taken whole or not at all, so callers never get part of a drag.
 */
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRandomGenerator>

namespace mailsession {

const QString& dragToken() {
    // A local static is initialised once even when several threads arrive together, so all of them
    // see the same token. Its 16 bytes are filled as four 32-bit numbers and written as 32 hex
    // digits, which JSON carries unchanged.
    static const QString token = [] {
        QByteArray bytes(16, '\0');
        QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                             reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
        return QString::fromLatin1(bytes.toHex());
    }();
    return token;
}

QByteArray encodeDragItems(const QList<DragItem>& items) {
    QJsonArray array;
    for (const DragItem& item : items) {
        QJsonObject object;
        for (auto it = item.constBegin(); it != item.constEnd(); ++it) object.insert(it.key(), it.value());
        array.push_back(object);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("token"), dragToken()}, {QStringLiteral("items"), array}})
        .toJson(QJsonDocument::Compact);
}

std::optional<QList<DragItem>> decodeDragItems(const QByteArray& payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    // Exactly two keys are allowed, so an additional one refuses the payload even when the token
    // matches.
    if (root.size() != 2 || !root.value(QStringLiteral("token")).isString() ||
        root.value(QStringLiteral("token")).toString() != dragToken() || !root.value(QStringLiteral("items")).isArray()) {
        return std::nullopt;
    }
    QList<DragItem> items;
    for (const QJsonValue& value : root.value(QStringLiteral("items")).toArray()) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject object = value.toObject();
        DragItem item;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // A single bad value refuses all items, not just its own.
            if (!it.value().isString()) return std::nullopt;
            item.insert(it.key(), it.value().toString());
        }
        items.push_back(std::move(item));
    }
    return items;
}

DragItem sessionDragItem(const QString& sessionId, const QString& folderId) {
    return {{QStringLiteral("session"), sessionId}, {QStringLiteral("folder"), folderId}};
}

DragItem mailDragItem(const QString& itemId) {
    // The empty folder satisfies the reader's demand for the key and tells validateDrop that there
    // is no source folder to compare.
    return {{QStringLiteral("mail"), itemId}, {QStringLiteral("folder"), QString()}};
}

QMimeData* sessionListMimeData(const QList<DragItem>& items) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kSessionListDragType), encodeDragItems(items));
    return data;
}

QMimeData* folderListMimeData(const QString& folderId) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kFolderListDragType), encodeDragItems({{{QStringLiteral("folder"), folderId}}}));
    return data;
}

std::optional<QList<DragItem>> sessionDragItems(const QMimeData* data) {
    const QString type = QString::fromLatin1(kSessionListDragType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    auto items = decodeDragItems(data->data(type));
    // An empty list is refused here because validateDrop takes the first item without looking at
    // the size.
    if (!items || items->isEmpty()) return std::nullopt;
    for (const DragItem& item : *items) {
        const bool session = item.contains(QStringLiteral("session"));
        const bool mail = item.contains(QStringLiteral("mail"));
        // The two flags are equal when an item has both keys or neither, and either case is
        // refused.
        if (session == mail || !item.contains(QStringLiteral("folder"))) return std::nullopt;
    }
    return items;
}

std::optional<QList<DragItem>> folderDragItems(const QMimeData* data) {
    const QString type = QString::fromLatin1(kFolderListDragType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    auto items = decodeDragItems(data->data(type));
    // The size is tested first, so front() has an item to return. A missing key reads as an empty
    // string and is refused the same way.
    if (!items || items->size() != 1 || items->front().value(QStringLiteral("folder")).isEmpty()) return std::nullopt;
    return items;
}

}  // namespace mailsession
