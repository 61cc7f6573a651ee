// `WANFolderItem`: the Qt face of one folder as the screens see it (its
// properties, its sync and load-more, and the folder operations started from
// it), a value over the core item: copies share it, a default-made one is
// null. Operations call the core on the caller's thread; every answer
// reaches the receiver on the GUI thread, once, and nothing reaches a
// receiver that is gone. A throw gives a synchronous operation's empty value
// and an asynchronous one's failure (-1, what, "exception").
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/foundation/error_closure.h"
#include "bridge/user/wan_user.h"

namespace zorvel_gen {
class FolderItem;
}

class WANFolderItem {
public:
    using StatusBlock = bridge::StatusBlock;

    WANFolderItem() = default;
    explicit WANFolderItem(std::shared_ptr<zorvel_gen::FolderItem> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::FolderItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANFolderItem& other) const { return core_ == other.core_; }

    static const QStringList& operationNames();
    // Registers the class name "FolderItem" of the list models.
    static void registerListClass();

    WANUser user() const;
    QString entryId() const;
    QString folderId() const;
    qint32 folderType() const;
    QString folderPath() const;
    QString groupName() const;
    qint32 level() const;
    qint64 order() const;
    bool shouldPush() const;
    void setShouldPush(bool value);
    bool isLocal() const;
    bool isSystem() const;
    bool isPop() const;
    bool isFavorite() const;
    qint64 orderAtCategory() const;
    qint64 orderAtFavorite() const;
    QString ownerEmail() const;
    QString name() const;
    void setName(const QString& name);
    qint32 unreadItemCount() const;
    bool hasMore() const;
    qint32 itemsCount() const;
    bool hasChildren() const;
    bool isSharedFromOther() const;
    QString color() const;
    qint64 lastVisitedDate() const;
    void setLastVisitedDate(qint64 date);
    qint64 unreadCountSinceLastVisit() const;
    QString parentId() const;
    QList<WANFolderItem> subFolders() const;
    void Sync(QObject* receiver, StatusBlock done);
    void LoadMore(QObject* receiver, StatusBlock done);
    void Delete(QObject* receiver, StatusBlock done);
    void MoveTo(const WANFolderItem& target, QObject* receiver, StatusBlock done);
    WANFolderItem AddSubFolder(const QString& name, QObject* receiver, StatusBlock done);
    qint32 Compare(const WANFolderItem& other) const;

private:
    std::shared_ptr<zorvel_gen::FolderItem> core_;
};

Q_DECLARE_METATYPE(WANFolderItem)
