// The Qt faces of the core's view objects over a conversation and a tag, as
// the live lists hand them out (class names "Conversation" and "TagItem",
// registered by the mail service proxy's first use). Values over the core
// object; default-made they are null and read empty values. "main"'s, the
// GUI thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <memory>

#include "src/mail/zorvel_gen/mail_items.h"

class WANConversation {
public:
    WANConversation() = default;
    explicit WANConversation(std::shared_ptr<zorvel_gen::Conversation> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Conversation>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANConversation& other) const { return core_ == other.core_; }
    static void registerListClass();

    QString conversationId() const;
    QString subject() const;
    qint64 mailCount() const;
    bool unread() const;

private:
    std::shared_ptr<zorvel_gen::Conversation> core_;
};

class WANTagItem {
public:
    WANTagItem() = default;
    explicit WANTagItem(std::shared_ptr<zorvel_gen::TagItem> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::TagItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANTagItem& other) const { return core_ == other.core_; }
    static void registerListClass();

private:
    std::shared_ptr<zorvel_gen::TagItem> core_;
};

Q_DECLARE_METATYPE(WANConversation)
Q_DECLARE_METATYPE(WANTagItem)
