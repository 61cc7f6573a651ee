#include "src/mail/item/conversation.h"

#include <utility>

#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/item/tags.h"
#include "src/mail/service/mail_util.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"

namespace wan {

std::shared_ptr<acd::IACDKV> Conversation::ConversationBuilder::build(
    const std::shared_ptr<acd::IACDKV>& row, const std::shared_ptr<gem::ReadConnection>& connection) {
    auto session = std::dynamic_pointer_cast<Session>(row);
    if (!session) return nullptr;
    std::shared_ptr<Mail> mail;
    if (connection) {
        // A statement that cannot be prepared (a closing database) leaves
        // the conversation without its newest mail, as a missing row does.
        if (auto query = Mail::queryWithCondition("rid = ?", connection)) {
            query->bind(static_cast<int64_t>(session->lastMailRID()));
            if (query->next()) mail = Mail::objectFromQuery(query, 0, true);
        }
    }
    return std::make_shared<Conversation>(user_, session, mail);
}

Conversation::Conversation(std::shared_ptr<User> user, std::shared_ptr<Session> session, std::shared_ptr<Mail> mail)
    : RowHolder<Session>(std::move(session)),
      user_(std::move(user)),
      mail_(mail ? std::move(mail) : std::make_shared<MutableMail>()) {}

std::shared_ptr<Account> Conversation::account() const { return user_ ? user_->account() : nullptr; }

int64_t Conversation::rid() {
    auto r = row();
    return r ? static_cast<int64_t>(r->rid()) : 0;
}
std::string Conversation::entry_id() { return std::to_string(static_cast<uint64_t>(rid())); }
std::string Conversation::conversation_id() {
    return fromRow([](const Session& m) { return m.sessionID(); });
}
std::string Conversation::parent_conversation_id() {
    return fromRow([](const Session& m) { return m.parentSessionID(); });
}
std::string Conversation::subject() {
    return fromRow([](const Session& m) { return m.subject(); });
}
std::string Conversation::brief() {
    return fromRow([](const Session& m) { return m.brief(); });
}
int64_t Conversation::mail_count() {
    return fromRow([](const Session& m) { return m.mailCount(); });
}
bool Conversation::is_replied() {
    return fromRow([](const Session& m) { return m.hasReply(); });
}
bool Conversation::is_forwarded() {
    return fromRow([](const Session& m) { return m.hasForward(); });
}
bool Conversation::unread() {
    return fromRow([](const Session& m) { return !m.isRead(); });
}

std::shared_ptr<zorvel_gen::MailItem> Conversation::first_mail() {
    if (!firstMail_) {
        auto item = std::make_shared<MailItem>(user_, mail_);
        item->InitWithMail(mail_);
        firstMail_ = item;
    }
    return firstMail_;
}

std::shared_ptr<zorvel_gen::Tags> Conversation::tags() {
    if (!tags_) {
        auto r = row();
        tags_ = std::make_shared<Tags>(account(), r ? r->tags() : std::set<std::string>{});
    }
    return tags_;
}

int32_t Conversation::custom_tag_count() {
    auto r = row();
    return r ? CustomTagCount(r->tags()) : 0;
}

zorvel_gen::FlagType Conversation::flag() {
    auto r = row();
    if (!r) return zorvel_gen::FlagType::None;
    const auto& tags = r->tags();
    if (tags.count("1")) return zorvel_gen::FlagType::Red;
    if (tags.count("2")) return zorvel_gen::FlagType::Complete;
    return zorvel_gen::FlagType::None;
}

acd::ACDVariant Conversation::valueForKey(const std::string& key) const {
    auto r = row();
    return r ? r->valueForKey(key) : acd::ACDVariant();
}

void Conversation::set_flag(zorvel_gen::FlagType flag) {
    const auto account = this->account();
    joinBatch(
        nullptr,
        [flag](MutableSession& copy) {
            copy.setTags(MailUtil::tagsWithFlagType(copy.tags(), static_cast<int32_t>(flag)));
        },
        ModuleBatchAction<SessionRows>([flag, account](MailModuleApi& module, const SessionRows& rows, MailSuccess s,
                                                       MailFailure f) {
            module.changeSessionsFlagStatus(rows, flag, account, s, f);
        }));
}

void Conversation::MarkAsRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    markRead(true, "MarkAsRead", callback);
}
void Conversation::MarkAsUnRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    markRead(false, "MarkAsUnRead", callback);
}

void Conversation::markRead(bool read, const char* point,
                            const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto r = row();
    LogInfo(kModule, point, "", "sessoin(%s, rid = %lld) isRead = %d", r ? r->sessionID().c_str() : "",
            static_cast<long long>(rid()), r && r->isRead() ? 1 : 0);
    const auto account = this->account();
    joinBatch(
        callback, [read](MutableSession& copy) { copy.setIsRead(read); },
        ModuleBatchAction<SessionRows>([read, account](MailModuleApi& module, const SessionRows& rows, MailSuccess s,
                                                       MailFailure f) {
            module.changeSessionsReadStatus(rows, read, account, s, f);
        }));
}

void Conversation::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    LogInfo(kModule, "Delete", "", "sessoin(%s, rid = %lld) delete", conversation_id().c_str(),
            static_cast<long long>(rid()));
    const auto account = this->account();
    joinBatch(callback, nullptr,
              ModuleBatchAction<SessionRows>([account](MailModuleApi& module, const SessionRows& rows, MailSuccess s,
                                                       MailFailure f) {
                  module.deleteSessions(DistinctRows(rows), account, s, f);
              }));
}

void Conversation::MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    LogInfo(kModule, "MoveTo", "", "sessoin(%s, rid = %lld) move to %s", conversation_id().c_str(),
            static_cast<long long>(rid()), folder ? folder->name().c_str() : "");
    auto item = std::dynamic_pointer_cast<FolderItem>(folder);
    const auto account = this->account();
    joinBatch(callback, nullptr,
              MoveBatchAction<SessionRows>(item ? item->folder() : nullptr,
                                           [account](MailModuleApi& module, const SessionRows& rows,
                                                     const std::shared_ptr<Folder>& target, MailSuccess s,
                                                     MailFailure f) {
                                               module.moveSessions(DistinctRows(rows), target, account, s, f);
                                           }));
}

}  // namespace wan
