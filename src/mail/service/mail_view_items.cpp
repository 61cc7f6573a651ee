#include "src/mail/service/mail_view_items.h"

#include <atomic>
#include <type_traits>
#include <utility>

#include "driver/util/log_line.h"
#include "src/mail/service/batch_action.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kItemModule = "MailItem";
constexpr int32_t kTrashType = 5;
constexpr int32_t kOutboxType = 7;

ErrorPtr missingModule() { return std::make_shared<Error>(kMissingLayerCode, "mail module not found", false); }

std::shared_ptr<Folder> folderRowOf(const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    auto folder = std::dynamic_pointer_cast<FolderItem>(item);
    return folder ? folder->folder() : nullptr;
}

// Runs `call` with the module, or fails at once without one.
template <class Call>
void withModule(const MailFailure& failure, Call&& call) {
    if (auto module = MailModuleApi::GetInstance()) {
        call(module);
    } else if (failure) {
        failure(missingModule());
    }
}

template <class Batch>
void attachCallback(const std::shared_ptr<Batch>& batch, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (!callback) return;
    auto [success, failure] = CallbackAdapters(callback);
    batch->SetSuccess(std::move(success));
    batch->SetFailure(std::move(failure));
}

}  // namespace

std::pair<MailSuccess, MailFailure> CallbackAdapters(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (!callback) return {[] {}, [](const ErrorPtr&) {}};
    auto answered = std::make_shared<std::atomic<bool>>(false);
    MailSuccess success = [callback, answered] {
        if (!answered->exchange(true)) callback->call(0, "", "");
    };
    MailFailure failure = [callback, answered](const ErrorPtr& error) {
        if (answered->exchange(true)) return;
        if (error) {
            callback->call(error->error_code(), error->error_msg(), error->domain());
        } else {
            callback->call(-1, "failed", "");
        }
    };
    return {std::move(success), std::move(failure)};
}

void DeleteMailRows(const std::shared_ptr<User>& user, const MailRows& rows, MailSuccess success,
                    MailFailure failure) {
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        if (failure) failure(missingModule());
        return;
    }
    auto cache = FolderCache::GetInstance(user);
    auto trashItem = cache ? cache->folderWithType(kTrashType) : nullptr;
    auto outboxItem = cache ? cache->folderWithType(kOutboxType) : nullptr;
    const auto trash = trashItem ? trashItem->folder() : nullptr;
    const auto outbox = outboxItem ? outboxItem->folder() : nullptr;
    MailRows deleted, moved, local;
    for (const auto& row : rows) {
        if (!row) continue;
        const std::string id = row->itemID();
        if (trash && row->folderRID() == trash->rid()) {
            LogInfo(kItemModule, "Delete", "", "mail(%s) direct delete", id.c_str());
            deleted.push_back(row);
        } else if (outbox && row->folderRID() == outbox->rid()) {
            LogInfo(kItemModule, "Delete", "", "mail(%s) in outbox, just local delete", id.c_str());
            local.push_back(row);
        } else {
            LogInfo(kItemModule, "Delete", "", "mail(%s) move to trash", id.c_str());
            moved.push_back(row);
        }
    }
    const auto account = user ? user->account() : nullptr;
    auto join = std::make_shared<OutcomeJoin>(std::move(success), std::move(failure));
    if (!deleted.empty()) {
        auto [s, f] = join->Branch();
        module->deleteMails(deleted, account, s, f);
    }
    if (!moved.empty()) {
        auto [s, f] = join->Branch();
        if (trash) {
            module->moveMails(moved, trash, account, s, f);
        } else {
            f(std::make_shared<Error>(kMissingLayerCode, "folder is not exist", false));
        }
    }
    if (!local.empty()) {
        auto [s, f] = join->Branch();
        module->localDeleteMails(local, account);
        if (auto states = MailSendingStateCache::InstanceForUser(user)) {
            for (const auto& row : local) {
                states->UpdateState(static_cast<int64_t>(row->rid()), zorvel_gen::SendingStep::Deleted, 0, "");
            }
        }
        s();
    }
    join->Seal();
}

template <class Row>
template <class Change, class Action>
void RowHolder<Row>::joinBatch(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, Change&& change,
                               Action&& action) {
    auto current = row();
    if (!current) return;
    auto batch = BatchAction<Row>::Current();
    batch->Add(current);
    attachCallback(batch, callback);
    if constexpr (!std::is_same_v<std::decay_t<Change>, std::nullptr_t>) {
        // The copy shows the new state before the batch may run the write.
        auto copy = current->mutableCopy();
        change(*copy);
        replaceRow(copy);
    }
    batch->SetAction(std::forward<Action>(action));
}

namespace {

// The batch action that hands the rows to one module operation, or fails
// without a module.
template <class Rows, class Call>
auto moduleAction(Call call) {
    return [call = std::move(call)](const Rows& rows, MailSuccess success, MailFailure failure) {
        withModule(failure, [&](const std::shared_ptr<MailModuleApi>& module) { call(*module, rows, success, failure); });
    };
}

// The same for a move, which needs its target folder.
template <class Rows, class Call>
auto moveAction(std::shared_ptr<Folder> target, Call call) {
    return [target = std::move(target), call = std::move(call)](const Rows& rows, MailSuccess success,
                                                                MailFailure failure) {
        if (!target) {
            if (failure) failure(std::make_shared<Error>(kMissingLayerCode, "folder is not exist", false));
            return;
        }
        withModule(failure, [&](const std::shared_ptr<MailModuleApi>& module) {
            call(*module, rows, target, success, failure);
        });
    };
}

template <class Row>
int64_t ridOf(const std::shared_ptr<Row>& row) {
    return row ? static_cast<int64_t>(row->rid()) : 0;
}

}  // namespace

// ---- mail item

std::shared_ptr<acd::IACDKV> MailItem::MailItemBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                              const std::shared_ptr<gem::ReadConnection>&) {
    auto mail = std::dynamic_pointer_cast<Mail>(row);
    return mail ? std::make_shared<MailItem>(user_, mail) : nullptr;
}

MailItem::MailItem(std::weak_ptr<User> user, std::shared_ptr<Mail> row)
    : RowHolder<Mail>(std::move(row)), user_(std::move(user)) {}

void MailItem::InitWithMail(const std::shared_ptr<Mail>& row) {
    if (!row) return;
    auto user = user_.lock();
    std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>> attachments;
    if (auto reader = MailKitSeams::Get().attachments) attachments = reader(user, row);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        row_ = row;
        attachments_ = std::move(attachments);
    }
    if (row->itemID().empty() && row->sendErrorCode() > 0) {
        if (auto states = MailSendingStateCache::InstanceForUser(user)) {
            states->UpdateState(static_cast<int64_t>(row->rid()), zorvel_gen::SendingStep::FailedRestored,
                                static_cast<int32_t>(row->sendErrorCode()), "");
        }
    }
}

std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>> MailItem::attachments() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attachments_;
}

std::shared_ptr<Account> MailItem::account() const {
    auto user = user_.lock();
    return user ? user->account() : nullptr;
}

int64_t MailItem::rid() { return ridOf(row()); }
std::string MailItem::itemId() {
    auto r = row();
    return r ? r->itemID() : std::string();
}
std::string MailItem::subject() {
    auto r = row();
    return r ? r->subject() : std::string();
}
bool MailItem::unread() {
    auto r = row();
    return r && !r->isRead();
}
zorvel_gen::FlagType MailItem::flag() {
    auto r = row();
    return static_cast<zorvel_gen::FlagType>(r ? r->flagType() : 0);
}

acd::ACDVariant MailItem::valueForKey(const std::string& key) const {
    auto r = row();
    return r ? r->valueForKey(key) : acd::ACDVariant();
}

void MailItem::set_flag(zorvel_gen::FlagType flag) {
    const auto account = this->account();
    joinBatch(
        nullptr,
        [flag](MutableMail& copy) {
            copy.setTags(MailUtil::tagsWithFlagType(copy.tags(), static_cast<int32_t>(flag)));
            copy.setFlagType(static_cast<int32_t>(flag));
        },
        moduleAction<MailRows>([flag, account](MailModuleApi& module, const MailRows& rows, MailSuccess s,
                                               MailFailure f) { module.changeFlagStatus(rows, flag, account, s, f); }));
}

void MailItem::set_unread(bool unread) {
    LogInfo(kItemModule, "set_unread", "", "mail(%s) unread = %d", itemId().c_str(), unread ? 1 : 0);
    const auto account = this->account();
    joinBatch(
        nullptr, [unread](MutableMail& copy) { copy.setIsRead(!unread); },
        moduleAction<MailRows>([unread, account](MailModuleApi& module, const MailRows& rows, MailSuccess s,
                                                 MailFailure f) { module.changeReadStatus(rows, !unread, account, s, f); }));
}

void MailItem::MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const auto account = this->account();
    joinBatch(callback, nullptr,
              moveAction<MailRows>(folderRowOf(folder),
                                   [account](MailModuleApi& module, const MailRows& rows,
                                             const std::shared_ptr<Folder>& target, MailSuccess s, MailFailure f) {
                                       module.moveMails(rows, target, account, s, f);
                                   }));
}

void MailItem::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    LogInfo(kItemModule, "Delete", "", "mail(%s) to delete", itemId().c_str());
    std::weak_ptr<User> user = user_;
    joinBatch(callback, nullptr, [user](const MailRows& rows, MailSuccess success, MailFailure failure) {
        DeleteMailRows(user.lock(), rows, std::move(success), std::move(failure));
    });
}

// ---- conversation

std::shared_ptr<acd::IACDKV> Conversation::ConversationBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                                      const std::shared_ptr<gem::ReadConnection>&) {
    auto session = std::dynamic_pointer_cast<Session>(row);
    return session ? std::make_shared<Conversation>(user_, session, folderRid_) : nullptr;
}

Conversation::Conversation(std::weak_ptr<User> user, std::shared_ptr<Session> row, int64_t folderRid)
    : RowHolder<Session>(std::move(row)), user_(std::move(user)), folderRid_(folderRid) {}

std::shared_ptr<Account> Conversation::account() const {
    auto user = user_.lock();
    return user ? user->account() : nullptr;
}

int64_t Conversation::rid() { return ridOf(row()); }
std::string Conversation::conversationId() {
    auto r = row();
    return r ? r->sessionID() : std::string();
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
        moduleAction<SessionRows>([flag, account](MailModuleApi& module, const SessionRows& rows, MailSuccess s,
                                                  MailFailure f) {
            module.changeSessionsFlagStatus(rows, flag, account, s, f);
        }));
}

void Conversation::MarkAsRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    markRead(true, callback);
}
void Conversation::MarkAsUnRead(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    markRead(false, callback);
}

void Conversation::markRead(bool read, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const auto account = this->account();
    joinBatch(
        callback, [read](MutableSession& copy) { copy.setIsRead(read); },
        moduleAction<SessionRows>([read, account](MailModuleApi& module, const SessionRows& rows, MailSuccess s,
                                                  MailFailure f) {
            module.changeSessionsReadStatus(rows, read, account, s, f);
        }));
}

void Conversation::MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const auto account = this->account();
    joinBatch(callback, nullptr,
              moveAction<SessionRows>(folderRowOf(folder),
                                      [account](MailModuleApi& module, const SessionRows& rows,
                                                const std::shared_ptr<Folder>& target, MailSuccess s, MailFailure f) {
                                          module.moveSessions(rows, target, account, s, f);
                                      }));
}

void Conversation::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const auto account = this->account();
    joinBatch(callback, nullptr,
              moduleAction<SessionRows>([account](MailModuleApi& module, const SessionRows& rows, MailSuccess s,
                                                  MailFailure f) { module.deleteSessions(rows, account, s, f); }));
}

// ---- tag item

std::shared_ptr<acd::IACDKV> TagItem::TagItemBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                            const std::shared_ptr<gem::ReadConnection>&) {
    auto tag = std::dynamic_pointer_cast<Tag>(row);
    return tag ? std::make_shared<TagItem>(account_, tag, mode_) : nullptr;
}

acd::ACDVariant TagItem::valueForKey(const std::string& key) const {
    return row_ ? row_->valueForKey(key) : acd::ACDVariant();
}

}  // namespace wan
