#include "bridge/mail/wan_mail_views.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/guard.h"
#include "src/mail/item/conversation.h"
#include "src/mail/tag/tag_item.h"

void WANConversation::registerListClass() {
    static std::once_flag once;
    std::call_once(once,
                   [] { ACDVariantUiConvertor::registerClass<WANConversation, wan::Conversation>("Conversation"); });
}

QString WANConversation::conversationId() const {
    if (!core_) return QStringLiteral("");
    return bridge::toQString(bridge::guarded("conversationId", [&] { return core_->conversation_id(); }));
}

QString WANConversation::subject() const {
    if (!core_) return QStringLiteral("");
    return bridge::toQString(bridge::guarded("subject", [&] { return core_->subject(); }));
}

qint64 WANConversation::mailCount() const {
    return core_ ? bridge::guarded("mailCount", [&] { return core_->mail_count(); }) : 0;
}

bool WANConversation::unread() const {
    return core_ ? bridge::guarded("unread", [&] { return core_->unread(); }) : false;
}

void WANTagItem::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] { ACDVariantUiConvertor::registerClass<WANTagItem, wan::TagItem>("TagItem"); });
}
