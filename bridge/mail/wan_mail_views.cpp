#include "bridge/mail/wan_mail_views.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/wan_mail_item.h"
#include "src/mail/item/conversation.h"
#include "src/mail/tag/tag_item.h"

void WANConversation::registerListClass() {
    static std::once_flag once;
    std::call_once(once,
                   [] { ACDVariantUiConvertor::registerClass<WANConversation, wan::Conversation>("Conversation"); });
}

namespace {

std::shared_ptr<zorvel_gen::BaseErrorCallback> conversationAnswer(QObject* receiver,
                                                                  WANConversation::BaseErrorBlock block);

template <class Read>
auto readConversation(const char* operation, const std::shared_ptr<zorvel_gen::Conversation>& core, Read&& read) {
    using Result = std::invoke_result_t<Read, zorvel_gen::Conversation&>;
    if (!core) return Result();
    return bridge::guarded(operation, [&] { return read(*core); });
}

}  // namespace

#define QUENRAK_CONVERSATION_TEXT(name, member)                                                                 \
    QString WANConversation::name() const {                                                                     \
        return bridge::toQString(readConversation(#name, core_, [](zorvel_gen::Conversation& c) { return c.member(); })); \
    }
#define QUENRAK_CONVERSATION_VALUE(type, name, member)                                                        \
    type WANConversation::name() const {                                                                      \
        return readConversation(#name, core_, [](zorvel_gen::Conversation& c) { return c.member(); });       \
    }

QUENRAK_CONVERSATION_TEXT(entryId, entry_id)
QUENRAK_CONVERSATION_VALUE(bool, isConversation, is_conversation)
QUENRAK_CONVERSATION_TEXT(conversationId, conversation_id)
QUENRAK_CONVERSATION_TEXT(parentConversationId, parent_conversation_id)
QUENRAK_CONVERSATION_TEXT(subject, subject)
QUENRAK_CONVERSATION_TEXT(brief, brief)
QUENRAK_CONVERSATION_VALUE(std::shared_ptr<zorvel_gen::MailItem>, firstMail, first_mail)
QUENRAK_CONVERSATION_VALUE(qint64, mailCount, mail_count)
QUENRAK_CONVERSATION_VALUE(bool, isReplied, is_replied)
QUENRAK_CONVERSATION_VALUE(bool, isForwarded, is_forwarded)
QUENRAK_CONVERSATION_VALUE(bool, unread, unread)
QUENRAK_CONVERSATION_VALUE(std::shared_ptr<zorvel_gen::Tags>, tags, tags)
QUENRAK_CONVERSATION_VALUE(qint32, customTagCount, custom_tag_count)

#undef QUENRAK_CONVERSATION_TEXT
#undef QUENRAK_CONVERSATION_VALUE

qint64 WANConversation::flag() const {
    return static_cast<qint64>(readConversation("flag", core_, [](zorvel_gen::Conversation& c) { return c.flag(); }));
}

void WANConversation::setFlag(qint64 flag) {
    if (core_) bridge::guardedVoid("setFlag", [&] { core_->set_flag(static_cast<zorvel_gen::FlagType>(flag)); });
}

void WANConversation::MarkAsRead(QObject* receiver, BaseErrorBlock callback) {
    if (core_) bridge::guardedVoid("MarkAsRead", [&] { core_->MarkAsRead(conversationAnswer(receiver, callback)); });
}

void WANConversation::MarkAsUnRead(QObject* receiver, BaseErrorBlock callback) {
    if (core_) bridge::guardedVoid("MarkAsUnRead", [&] { core_->MarkAsUnRead(conversationAnswer(receiver, callback)); });
}

void WANConversation::Delete(QObject* receiver, BaseErrorBlock callback) {
    if (core_) bridge::guardedVoid("Delete", [&] { core_->Delete(conversationAnswer(receiver, callback)); });
}

void WANConversation::MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder, QObject* receiver,
                             BaseErrorBlock callback) {
    if (!folder) {
        if (auto answer = conversationAnswer(receiver, callback)) answer->call(300, "invalid argument", "");
        return;
    }
    if (core_) bridge::guardedVoid("MoveTo", [&] { core_->MoveTo(folder, conversationAnswer(receiver, callback)); });
}

namespace {

std::shared_ptr<zorvel_gen::BaseErrorCallback> conversationAnswer(QObject* receiver,
                                                                  WANConversation::BaseErrorBlock block) {
    return bridge::mail::baseErrorAnswer(receiver, std::move(block));
}

}  // namespace

void WANTagItem::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] { ACDVariantUiConvertor::registerClass<WANTagItem, wan::TagItem>("TagItem"); });
}
