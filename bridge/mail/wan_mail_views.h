// The Qt faces of the core's view objects over a conversation and a tag, as
// the live lists hand them out (class names "Conversation" and "TagItem",
// registered by the mail service proxy's first use). Values over the core
// object; default-made they are null and read empty values. "main"'s, the
// GUI thread.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "src/mail/zorvel_gen/mail_items.h"

class WANFolderItem;
class WANMailItem;
class WANTags;

class WANConversation {
public:
    using BaseErrorBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;

    WANConversation() = default;
    explicit WANConversation(std::shared_ptr<zorvel_gen::Conversation> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Conversation>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANConversation& other) const { return core_ == other.core_; }
    static void registerListClass();
    // The operations of the interface, in its order.
    static const QStringList& operationNames();

    QString entryId() const;
    bool isConversation() const;
    QString conversationId() const;
    QString parentConversationId() const;
    QString subject() const;
    QString brief() const;
    // The conversation's newest mail.
    WANMailItem firstMail() const;
    qint64 mailCount() const;
    bool isReplied() const;
    bool isForwarded() const;
    bool unread() const;
    WANTags tags() const;
    qint32 customTagCount() const;
    qint64 flag() const;
    void setFlag(qint64 flag);
    void MarkAsRead(QObject* receiver, BaseErrorBlock callback);
    void MarkAsUnRead(QObject* receiver, BaseErrorBlock callback);
    void Delete(QObject* receiver, BaseErrorBlock callback);
    // A null folder item is answered (300, "invalid argument").
    void MoveTo(const WANFolderItem& folder, QObject* receiver, BaseErrorBlock callback);

private:
    std::shared_ptr<zorvel_gen::Conversation> core_;
};

class WANTagItem {
public:
    using BaseErrorBlock = WANConversation::BaseErrorBlock;

    WANTagItem() = default;
    explicit WANTagItem(std::shared_ptr<zorvel_gen::TagItem> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::TagItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANTagItem& other) const { return core_ == other.core_; }
    static void registerListClass();
    // The operations of the interface, in its order.
    static const QStringList& operationNames();

    // The tag's value, the key mails carry it by.
    QString tagId() const;
    QString name() const;
    QString color() const;
    qint32 type() const;
    qint32 unreadCount() const;
    qint32 mailCount() const;
    bool isSystem() const;
    bool isFavorite() const;
    qint64 orderAtCategory() const;
    bool hasMore() const;
    qint64 order() const;
    qint64 orderAtFavorite() const;
    // The first and the next page of the tag's mails from the service; the
    // callback hears the end once (code 0 on success).
    void Sync(QObject* receiver, BaseErrorBlock callback);
    void LoadMore(QObject* receiver, BaseErrorBlock callback);
    // The sidebar order against another tag or a folder: negative, 0 or
    // positive; 1 against a null one.
    qint32 Compare(const WANTagItem& other) const;
    qint32 CompareWithFolder(const WANFolderItem& folder) const;

private:
    std::shared_ptr<zorvel_gen::TagItem> core_;
};

Q_DECLARE_METATYPE(WANConversation)
Q_DECLARE_METATYPE(WANTagItem)
