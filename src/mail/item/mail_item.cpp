/*
 * Answers questions about one stored mail and turns the user's actions into calls on the mail
 * module. Plain getters read the row held at that moment, while recipient lists, sender entries
 * and attachment lists are built on first use from the row the item was made with and then kept.
 * Flag, read state, delete and move pass through `joinBatch` as an optional edit of a row copy
 * plus an action that serves many rows; spam reports, resending, scans and drafts go out directly.
 * Deleting ends in `DeleteMailRows`, which sorts rows by folder and joins the groups' answers into
 * one. `InitWithMail` must run before an attachment list is first asked for.
 */
#include "src/mail/item/mail_item.h"

#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "driver/util/log_line.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail/item/body.h"
#include "src/mail/item/revoke_executor.h"
#include "src/mail/item/tags.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tables/mail_receiver_queries.h"
#include "src/mail/tables/mail_scan_result.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/recipients.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kMailItemModule = MailItem::kModule;

// Null for a null item and also for an item that is not a `wan::FolderItem`, since the cast then
// fails. `MoveTo` hands the result on unchecked and leaves a null to the move action.
std::shared_ptr<Folder> folderRowOf(const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    auto folder = std::dynamic_pointer_cast<FolderItem>(item);
    return folder ? folder->folder() : nullptr;
}

// Null when there is no cache or the cache has no folder of this type; `DeleteMailRows` relies on
// that to stop before it touches a row.
std::shared_ptr<Folder> folderRowOfType(const std::shared_ptr<FolderCache>& cache, int32_t type) {
    auto item = cache ? cache->folderWithType(type) : nullptr;
    return item ? item->folder() : nullptr;
}

std::string itemIdOf(const std::shared_ptr<Mail>& row) { return row ? row->itemID() : std::string(); }

// For single answers given directly, as in `ScanSafety`. A failure without an error object still
// reaches the caller, as code -1 with "failed", so it cannot be mistaken for the 0 that reports
// success.
void answerFailure(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const ErrorPtr& error) {
    if (!callback) return;
    if (error) {
        callback->call(error->error_code(), error->error_msg(), error->domain());
    } else {
        callback->call(-1, "failed", "");
    }
}

}  // namespace

// Turns one callback into a success and a failure function of which only the first call gets
// through. With a null callback both do nothing but are still callable, so users of the pair need
// no null check.
std::pair<MailSuccess, MailFailure> CallbackAdapters(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (!callback) return {[] {}, [](const ErrorPtr&) {}};
    // Held by a shared pointer because both functions, and every copy of them, must see the same
    // flag. `exchange` returns the old value: the first answer reads false and is delivered, a
    // later one reads true and is dropped. Success followed by failure thus gives the callback a
    // single 0. Being atomic, this also holds when the two answers come from different threads.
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

// Carries the same code as `MissingFolderError`; only the message tells the two apart.
ErrorPtr MissingMailModuleError() {
    return std::make_shared<Error>(kMissingLayerCode, "mail module not found", false);
}

ErrorPtr MissingFolderError() { return std::make_shared<Error>(kMissingLayerCode, "folder is not exist", false); }

// Works in three steps: look up the two special folders, sort the rows into groups, then make one
// module call per non-empty group. With the trash at rid 10 and the outbox at rid 12, rows in
// folders 10, 12 and 30 go to `deleted`, `local` and `moved`, which makes three calls and one
// answer.
void DeleteMailRows(const std::shared_ptr<User>& user, const MailRows& rows, MailSuccess success,
                    MailFailure failure) {
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        if (failure) failure(MissingMailModuleError());
        return;
    }
    auto cache = FolderCache::GetInstance(user);
    const auto trash = folderRowOfType(cache, MailItem::kTrashFolderType);
    const auto outbox = folderRowOfType(cache, MailItem::kOutboxFolderType);
    // Without both folders a row cannot be told apart: nothing is changed
    // rather than a mail of the outbox sent to the trash on the service.
    if (!trash || !outbox) {
        if (failure) failure(MissingFolderError());
        return;
    }
    MailRows deleted, moved, local;
    for (const auto& row : rows) {
        // Null rows are passed over and do not make the batch fail.
        if (!row) continue;
        const std::string id = row->itemID();
        if (row->folderRID() == trash->rid()) {
            LogInfo(kMailItemModule, "Delete", "", "mail(%s) direct delete", id.c_str());
            deleted.push_back(row);
        } else if (row->folderRID() == outbox->rid()) {
            LogInfo(kMailItemModule, "Delete", "", "mail(%s) in outbox, just local delete", id.c_str());
            local.push_back(row);
        } else {
            LogInfo(kMailItemModule, "Delete", "", "mail(%s) move to trash", id.c_str());
            moved.push_back(row);
        }
    }
    const auto account = user ? user->account() : nullptr;
    // One answer for the batch, after every group's call answered: an
    // answer per group would call the caller's callback twice, and could
    // report success before another group failed.
    auto join = std::make_shared<OutcomeJoin>(std::move(success), std::move(failure));
    // Each group takes its own branch of the join before its module call starts, so an answer that
    // comes back at once already has a place to go.
    if (!deleted.empty()) {
        auto [s, f] = join->Branch();
        module->deleteMails(DistinctRows(deleted), account, s, f);
    }
    if (!moved.empty()) {
        auto [s, f] = join->Branch();
        module->moveMails(DistinctRows(moved), trash, account, s, f);
    }
    if (!local.empty()) {
        auto [s, f] = join->Branch();
        // This call reports its result by return value, so the branch is answered right here,
        // before the join is sealed.
        if (!module->localDeleteMails(local, account)) {
            // The rows are still in the outbox: their sending state stands.
            f(std::make_shared<Error>(kMissingLayerCode, "local delete failed", false));
        } else {
            // States change to `Deleted` only after the rows were really removed. Without a state
            // cache the delete still counts as a success.
            if (auto states = MailSendingStateCache::InstanceForUser(user)) {
                for (const auto& row : local) {
                    states->UpdateState(static_cast<int64_t>(row->rid()), zorvel_gen::SendingStep::Deleted, 0, "");
                }
            }
            s();
        }
    }
    // Must stay after the last `Branch`. The local group may have answered already, and sealing is
    // what tells the join that no further group will follow.
    join->Seal();
}

// ---- construction

std::shared_ptr<acd::IACDKV> MailItem::MailItemBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                              const std::shared_ptr<gem::ReadConnection>&) {
    // A row of another type gives no item at all, so the code below can count on a real mail.
    auto mail = std::dynamic_pointer_cast<Mail>(row);
    if (!mail) return nullptr;
    auto item = std::make_shared<MailItem>(user_, mail);
    item->InitWithMail(mail);
    return item;
}

// The base takes its copy of `mail` before the member moves it away, as bases are initialised
// before members; the move is therefore harmless. For a null mail the base gets the null, while
// `madeFrom_` gets an empty row, which is why code using `madeFrom_` needs no null check and code
// using `row()` does.
MailItem::MailItem(std::shared_ptr<User> user, std::shared_ptr<Mail> mail)
    : RowHolder<Mail>(mail), user_(std::move(user)), madeFrom_(mail ? std::move(mail) : std::make_shared<MutableMail>()) {
    eventHandler_ = std::make_shared<EventHandler>();
}

void MailItem::InitWithMail(const std::shared_ptr<Mail>& mail) {
    if (!mail) return;
    filledFrom_ = mail;
    // Only a mail with no service id and a positive error code goes on. An empty id with code 5 is
    // restored; the same code with an id, or an empty id with code 0, is left alone.
    if (!mail->itemID().empty() || mail->sendErrorCode() <= 0) return;
    // A mail that failed to send and never reached the service shows its
    // failure again after a restart.
    if (auto states = MailSendingStateCache::InstanceForUser(user_)) {
        const auto rid = static_cast<int64_t>(mail->rid());
        // The mail is entered among the sending states first and then given its failed step.
        // `send_status` finds the entry later by the same rid.
        states->AddSendingMail(rid, true);
        states->UpdateState(rid, zorvel_gen::SendingStep::FailedRestored, static_cast<int32_t>(mail->sendErrorCode()),
                            mail->sendErrorMsg());
    }
}

// The collections and entries are made when first asked for, from the row
// the item was made with (the lists from the row `InitWithMail` was given):
// a list of a thousand mails shows subjects and dates, and its items should
// cost little more than their rows.
std::shared_ptr<Attachments> MailItem::attachmentList(bool inlineRows) {
    // A reference to the member, so that the assignment below stores the new list in the item and
    // the next call returns the same object.
    auto& list = inlineRows ? resources_ : attachments_;
    if (!list) {
        list = std::make_shared<Attachments>(account(), madeFrom_->itemID(), false, "mail", "");
        // One handler for the item, its body and its attachment lists.
        list->SetListenerRegistry(eventHandler_);
        // Runs only while the list is being made. A list asked for before `InitWithMail` is
        // created empty, and this method does not fill it later.
        if (filledFrom_) {
            list->LoadFromAttachments(inlineRows ? filledFrom_->resourceList() : filledFrom_->attachList(), true, false);
        }
    }
    return list;
}

std::shared_ptr<Recipients> MailItem::recipientList(int32_t position) {
    // Position 0 is "to", 1 is "cc" and any other value "bcc"; the choice of rows below must
    // follow the same mapping.
    auto& list = position == 0 ? to_ : position == 1 ? cc_ : bcc_;
    if (!list) {
        const auto& rows = position == 0   ? madeFrom_->toRecipients()
                           : position == 1 ? madeFrom_->ccRecipients()
                                           : madeFrom_->bccRecipients();
        list = std::make_shared<Recipients>(user_, rows, position, false);
    }
    return list;
}

std::shared_ptr<Account> MailItem::account() const { return user_ ? user_->account() : nullptr; }

// ---- getters

int64_t MailItem::rid() {
    // Holding the row in a local keeps it alive for the call. Without a row the id is 0.
    auto r = row();
    return r ? static_cast<int64_t>(r->rid()) : 0;
}
std::shared_ptr<zorvel_gen::User> MailItem::user() { return user_; }
// Printed as an unsigned number, so a row id with the top bit set appears as a large positive
// value: -1 would read 18446744073709551615.
std::string MailItem::entry_id() { return std::to_string(static_cast<uint64_t>(rid())); }
std::string MailItem::item_id() { return itemIdOf(row()); }
std::string MailItem::subject() {
    return fromRow([](const Mail& m) { return m.subject(); });
}
std::string MailItem::brief() {
    return fromRow([](const Mail& m) { return m.brief(); });
}
int64_t MailItem::send_date() {
    return fromRow([](const Mail& m) { return m.sendDate(); });
}
bool MailItem::is_replied() {
    return fromRow([](const Mail& m) { return m.isReplied(); });
}
bool MailItem::is_forwarded() {
    return fromRow([](const Mail& m) { return m.isForwarded(); });
}
bool MailItem::is_important() {
    // Importance is not a field of its own but the presence of the tag "11" on the row.
    return fromRow([](const Mail& m) { return m.tags().count("11") > 0; });
}
zorvel_gen::FlagType MailItem::flag() {
    auto r = row();
    const int32_t type = r ? r->flagType() : 0;
    // The stored number is checked before the cast, so that an unknown one cannot become an
    // invalid enum value: 2 passes, 3 or -1 gives `None`.
    return type >= 0 && type <= 2 ? static_cast<zorvel_gen::FlagType>(type) : zorvel_gen::FlagType::None;
}
bool MailItem::unread() {
    return fromRow([](const Mail& m) { return !m.isRead(); });
}
std::shared_ptr<zorvel_gen::Recipients> MailItem::to_recipients() { return recipientList(0); }
std::shared_ptr<zorvel_gen::Recipients> MailItem::cc_recipients() { return recipientList(1); }
std::shared_ptr<zorvel_gen::Recipients> MailItem::bcc_recipients() { return recipientList(2); }
std::shared_ptr<zorvel_gen::AddressEntry> MailItem::sender() {
    // Taken from `madeFrom_`, so a row shown later does not alter it; `is_send_by_self` builds on
    // the same entry.
    if (!sender_) sender_ = std::make_shared<AddressEntry>(madeFrom_->sender());
    return sender_;
}
std::shared_ptr<zorvel_gen::AddressEntry> MailItem::from() {
    if (!from_) from_ = std::make_shared<AddressEntry>(madeFrom_->from());
    return from_;
}

std::shared_ptr<zorvel_gen::AddressEntry> MailItem::mail_from() {
    if (!mailFrom_) {
        // Unlike `sender` and `from`, this reads the row shown at the first call. Without a row
        // the entry is made with an empty address.
        auto r = row();
        mailFrom_ = std::make_shared<AddressEntry>(r ? r->mailfrom() : std::string(), std::string(), nullptr);
    }
    return mailFrom_;
}

std::shared_ptr<zorvel_gen::FolderItem> MailItem::folder() {
    if (!folder_) {
        // Not stored while the cache does not know the folder: a later call
        // asks again.
        auto r = row();
        auto cache = FolderCache::GetInstance(user_);
        if (r && cache) folder_ = cache->folderWithRid(static_cast<int64_t>(r->folderRID()));
    }
    return folder_;
}

bool MailItem::is_send_by_self() {
    if (sentBySelfKnown_) return sentBySelf_;
    auto profile = user_ ? user_->profile() : nullptr;
    // Not remembered, because a missing profile says nothing about the sender; the next call tries
    // again. Once a profile has answered, the result is kept.
    if (!profile) return false;
    sentBySelf_ = profile->IncludeEmail(sender()->email());
    sentBySelfKnown_ = true;
    return sentBySelf_;
}

bool MailItem::read_status_valid() {
    if (!is_send_by_self()) return false;
    auto shown = folder();
    if (!shown) return false;
    const int32_t type = shown->folder_type();
    // Mails in drafts (3) and the outbox (7) have no read status to show, even when the user is
    // the sender. A mail of the user's own in the trash (5) still qualifies.
    return type != kDraftsFolderType && type != kOutboxFolderType;
}

std::shared_ptr<zorvel_gen::Attachments> MailItem::attachments() { return attachmentList(false); }
std::shared_ptr<zorvel_gen::Attachments> MailItem::resources() { return attachmentList(true); }

std::shared_ptr<zorvel_gen::MailSendStatus> MailItem::send_status() {
    // Asked afresh on every call, so the status follows the progress of sending.
    auto states = MailSendingStateCache::InstanceForUser(user_);
    return states ? states->GetState(rid()) : nullptr;
}

std::shared_ptr<zorvel_gen::Tags> MailItem::tags() {
    if (!tags_) {
        auto r = row();
        tags_ = std::make_shared<Tags>(account(), r ? r->tags() : std::set<std::string>{});
    }
    return tags_;
}

int32_t MailItem::custom_tag_count() {
    auto r = row();
    return r ? CustomTagCount(r->tags()) : 0;
}

acd::ACDVariant MailItem::valueForKey(const std::string& key) const {
    auto r = row();
    // Reads the row held now, as the plain getters do; without one the variant is empty.
    return r ? r->valueForKey(key) : acd::ACDVariant();
}

// ---- batched changes

void MailItem::set_flag(zorvel_gen::FlagType flag) {
    // Taken now and captured by value, so the action depends on the account and not on this item
    // when it runs for the whole batch.
    const auto account = this->account();
    joinBatch(
        nullptr,
        [flag](MutableMail& copy) {
            // The flag is kept both as tags and as a number, and both must change together: `flag`
            // reads the number, while `tags` shows the tag set.
            copy.setTags(MailUtil::tagsWithFlagType(copy.tags(), static_cast<int32_t>(flag)));
            copy.setFlagType(static_cast<int32_t>(flag));
        },
        ModuleBatchAction<MailRows>([flag, account](MailModuleApi& module, const MailRows& rows, MailSuccess s,
                                                    MailFailure f) {
            module.changeFlagStatus(DistinctRows(rows), flag, account, s, f);
        }));
}

void MailItem::set_unread(bool unread) {
    LogInfo(kMailItemModule, "set_unread", "", "mail(%s) old value = %d, new value = %d", item_id().c_str(),
            this->unread() ? 1 : 0, unread ? 1 : 0);
    const auto account = this->account();
    // The row stores "read", the caller speaks of "unread", so the value is inverted in the edit
    // and again in the module call. `set_unread(true)` stores false and sends false.
    joinBatch(
        nullptr, [unread](MutableMail& copy) { copy.setIsRead(!unread); },
        ModuleBatchAction<MailRows>([unread, account](MailModuleApi& module, const MailRows& rows, MailSuccess s,
                                                      MailFailure f) {
            module.changeReadStatus(DistinctRows(rows), !unread, account, s, f);
        }));
}

void MailItem::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    LogInfo(kMailItemModule, "Delete", "", "mail(%s) to delete", item_id().c_str());
    auto user = user_;
    // No edit of the row is given, since what a delete does depends on the folder and is settled
    // per row in `DeleteMailRows`. The action holds the user and not the item.
    joinBatch(callback, nullptr, [user](const MailRows& rows, MailSuccess success, MailFailure failure) {
        DeleteMailRows(user, rows, std::move(success), std::move(failure));
    });
}

void MailItem::MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const auto account = this->account();
    // The target's row is looked up here, when the move is asked for, and the action then passes
    // that same target for all rows of the batch.
    joinBatch(callback, nullptr,
              MoveBatchAction<MailRows>(folderRowOf(folder),
                                        [account](MailModuleApi& module, const MailRows& rows,
                                                  const std::shared_ptr<Folder>& target, MailSuccess s,
                                                  MailFailure f) {
                                            module.moveMails(DistinctRows(rows), target, account, s, f);
                                        }));
}

// ---- direct operations

void MailItem::ReportAsSpam() {
    AssertViewObjectOnMain();
    // There is no callback to answer, so without a module the call simply does nothing.
    if (auto module = MailModuleApi::GetInstance()) module->reportMailAsSpam(row(), account());
}

void MailItem::Resend() {
    AssertViewObjectOnMain();
    // The outcome reaches the user interface through the send-status
    // listeners and the sending states, not through the item.
    if (auto module = MailModuleApi::GetInstance()) {
        module->resendMail(row(), account(), [] {}, [](const ErrorPtr&) {}, nullptr);
    }
}

// Common path of reply, reply to all, forward, copy and edit again; they differ in `referType` (1,
// 2, 3, 4 and 0) and in what they take along. Null when no draft maker is set.
std::shared_ptr<zorvel_gen::MailDraft> MailItem::composeDraft(int32_t referType, bool withBody, bool withAttachments) {
    AssertViewObjectOnMain();
    // A quoting draft needs the body object, which the first `Loadbody` makes. Nobody waits for
    // this load, hence the two nulls; the draft maker receives the shared object, whose content
    // may still be on its way.
    if (withBody && !body_) {
        zorvel::Logger::info("load quoted_body");
        Loadbody(nullptr, nullptr);
    }
    auto maker = MailKitSeams::Get().composeDraft;
    return maker ? maker(user_, referType, row(), withBody ? body_ : nullptr, withAttachments) : nullptr;
}

std::shared_ptr<zorvel_gen::MailDraft> MailItem::Reply() { return composeDraft(1, true, false); }
std::shared_ptr<zorvel_gen::MailDraft> MailItem::ReplyAll() { return composeDraft(2, true, false); }
std::shared_ptr<zorvel_gen::MailDraft> MailItem::Forward(bool withAttachments) {
    return composeDraft(3, true, withAttachments);
}
std::shared_ptr<zorvel_gen::MailDraft> MailItem::Copy() { return composeDraft(4, true, false); }
// The only draft made without the body, so it starts no load.
std::shared_ptr<zorvel_gen::MailDraft> MailItem::ReEdit() { return composeDraft(0, false, false); }

void MailItem::ScanSafety(const std::shared_ptr<zorvel_gen::ScanResultCallback>& callback,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failback) {
    AssertViewObjectOnMain();
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        answerFailure(failback, MissingMailModuleError());
        return;
    }
    // The scan can outlast the item. A weak pointer keeps the pending answer from prolonging the
    // item's life, and a result that comes too late is dropped.
    std::weak_ptr<MailItem> weak = weak_from_this();
    module->scanAttachment(
        row(), account(),
        [weak, callback](const std::vector<std::shared_ptr<Attachment>>& rows) {
            auto self = weak.lock();
            if (!self) return;
            // Stored before the callback runs, so a caller reading `scanResult()` from inside it
            // already sees the new result.
            self->scanResult_ = std::make_shared<MailScanResult>(rows);
            if (callback) callback->call(self->scanResult_);
        },
        // The failure is the caller's to hear, whether or not the item lives.
        [failback](const ErrorPtr& error) { answerFailure(failback, error); });
}

void MailItem::AddEventListener(const std::string& name,
                                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& listener) {
    // Goes into the registry that the attachment lists were given too, so a listener added here
    // also hears what they report through it.
    eventHandler_->AddListener(name, listener, true);
}

}  // namespace wan
