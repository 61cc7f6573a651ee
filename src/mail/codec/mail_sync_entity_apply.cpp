// Applying mail items beyond creation: the start of a full folder sync,
// deletions, the change kinds, calendar replies and the batch follow-up.
#include <utility>
#include <vector>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "mail_tag_relation.h"
#include "session.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail_common/sync/increment_producer.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace wan {

namespace {

constexpr const char* kMailSyncEntityApplyModule = "MailSyncEntity";
constexpr const char* kMailSyncEntityApplyLifecycle = "Mail_Lifecycle";
// Folder types: no conversation rebuild in drafts, trash and outbox; the
// unread-since-visit counter in inbox, recently read, trash and user
// folders; calendar replies only in sent.
constexpr int32_t kSentFolderType = 4;

// The two sets overlap only in part: type 5 keeps the counter but rebuilds no sessions, while type
// 4 rebuilds sessions but keeps no counter.
bool rebuildsSessions(int32_t type) { return type != 3 && type != 5 && type != 7; }
bool keepsVisitCounter(int32_t type) { return type == 0 || type == 1 || type == 5 || type == 8; }

// Null when the context is null or is not a write job's. The steps below then return without
// touching the mail, so a non-null store also proves that `context` can be dereferenced.
std::shared_ptr<SyncBizStoreContext> storeOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

void postNotice(const std::string& name, json11::Json::object userInfo) {
    if (auto center = NotificationCenter::defaultCenter()) center->postNotification(name, userInfo);
}

// Posts once the answer's rows are committed (never after a rollback); a
// caller outside a write job posts at once.
void postAfterCommit(const std::shared_ptr<SyncBizStoreContext>& store, std::string name,
                     json11::Json::object userInfo) {
    // `mutable` lets the captured user info be moved into the notice instead of copied. The work
    // is therefore good for one run: a second one would post whatever the move left behind.
    auto work = [name = std::move(name), userInfo = std::move(userInfo)]() mutable {
        postNotice(name, std::move(userInfo));
    };
    if (store) {
        store->RunAfterCommit(std::move(work));
    } else {
        postToMain(std::move(work));
    }
}

std::shared_ptr<MailSyncEntity> mailEntity(const std::shared_ptr<ISyncEntity>& entity) {
    return std::dynamic_pointer_cast<MailSyncEntity>(entity);
}

}  // namespace

// Null means the item can be read. The reason is a string literal, so it needs no freeing. Outside
// a full sync even an item without an id passes here, and the apply steps then deal with finding
// no stored mail.
const char* MailSyncEntity::UnreadableItem(const json11::Json& item, int32_t, bool fullSync) const {
    if (fullSync && !isIdText(item["itemId"])) return "a mail without a text itemId";
    return nullptr;
}

void MailSyncEntity::on_fullSyncBegin(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    LogInfo(kMailSyncEntityApplyModule, "on_fullSyncBegin", "", "folder rid = %llu", static_cast<unsigned long long>(context->folderRID()));
    // The list is taken before the first delete, because the rebuild below needs the mails after
    // their rows are gone.
    auto mails = MailUtil::mailsInFolder(store->connection, context->folderRID());
    std::vector<std::shared_ptr<Mail>> deleted;
    deleted.reserve(mails.size());
    for (const auto& mail : mails) {
        // The delete runs on a mutable copy, while the mail as it was read goes into `deleted`. A
        // failure leaves before the sessions are rebuilt: the context is marked failed and the
        // whole answer is rolled back.
        if (!mail->mutableCopy()->deleteObject(store->connection)) return fail(context, "full sync delete failed");
        deleted.push_back(mail);
    }
    // Every group: a conversation that keeps mails in other folders must
    // lose this folder's relation and the deleted mails' counts and flags.
    zorvel::Singleton<SessionManager>::sharedInstance()->RebuildSessions(store->connection, deleted,
                                                                         SessionManager::kMaskAll);
}

void MailSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    // Without a parsed item there is no server id to look up, so `ParseItem` has to run before
    // this step and before each change kind.
    if (!store || !parsed_) return;
    auto local = localCopy(store->connection);
    if (!local) {
        LogWarning(kMailSyncEntityApplyModule, "OnDelete", "", "<Sync> Can't find mail (itemid = %s) for sync delete",
                   LogSafeText(parsed_->itemID()).c_str());
        // Parsing left a detached mail here. Dropping it makes the batch follow-up skip this
        // entity; otherwise a mail that was never stored would be reported as deleted and its id
        // sent out in the notice.
        working_.reset();
        return;
    }
    LogInfo(kMailSyncEntityApplyLifecycle, "Delete", "", "(itemid = %s, localid = %s, rid = %lld) from sync",
            LogSafeText(local->itemID()).c_str(), LogSafeText(local->localID()).c_str(),
            static_cast<long long>(local->rid()));
    // The stored mail takes the place of the parsed one, since the batch follow-up needs its row
    // values to rebuild the conversation. No session is touched here: that is done once for the
    // whole batch.
    working_ = local;
    if (!local->deleteObject(store->connection)) fail(context, "mail not deleted");
}

void MailSyncEntity::OnChange(int32_t kind, const std::shared_ptr<SyncContext>& context) {
    // Remembered for `PostBatchProcessIfNeeded`, which gets all modified entities in one list and
    // must tell a read change from the other kinds.
    changeKind_ = kind;
    switch (kind) {
        case kChangeRead:
            return UpdateRead(context);
        case kChangeTags:
            return UpdateTags(context);
        case kChangeSentStatus:
            return UpdateSentStatus(context);
        case kChangeReceipt:
            return UpdateReceipt(context);
        default:
            // Not a change of mails: nothing to carry over.
            working_.reset();
            return;
    }
}

void MailSyncEntity::UpdateRead(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !parsed_) return;
    auto local = localCopy(store->connection);
    if (!local) {
        LogWarning(kMailSyncEntityApplyModule, "UpdateRead", "", "<Sync> Can't find mail (itemid = %s) for sync update read",
                   LogSafeText(parsed_->itemID()).c_str());
        working_.reset();
        return;
    }
    LogInfo(kMailSyncEntityApplyModule, "UpdateRead", "", "<Sync> Set Mail Read itemid = %s session id = %s",
            LogSafeText(local->itemID()).c_str(), LogSafeText(local->sessionID()).c_str());
    // Only the read state is taken from the parsed item; everything else in the row stays as
    // stored.
    local->setIsRead(parsed_->isRead());
    working_ = local;
    // A mail already in the wanted state has no change bits and is not written again. `working_`
    // is set all the same, so the mail still counts as modified in the follow-up and, when read,
    // still goes into the read notice.
    if (local->changeBits() != 0 && !local->updateObject(store->connection)) fail(context, "read state not stored");
}

void MailSyncEntity::UpdateTags(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !parsed_) return;
    auto local = localCopy(store->connection);
    if (!local) {
        LogWarning(kMailSyncEntityApplyModule, "UpdateTags", "", "<Sync> Can't find mail (itemid = %s) for sync update tags",
                   LogSafeText(parsed_->itemID()).c_str());
        working_.reset();
        return;
    }
    LogInfo(kMailSyncEntityApplyModule, "UpdateTags", "", "<Sync> Set Mail Tags itemid = %s  session id = %s",
            LogSafeText(parsed_->itemID()).c_str(), LogSafeText(local->sessionID()).c_str());
    // The tags and the flag type come from the same parsed set, and the relations below are
    // rebuilt from it too, so the row and its relations agree. The set replaces the stored one and
    // is not merged with it: a tag that is absent from the item is gone afterwards, and an empty
    // set leaves the mail without relations.
    local->setTags(parsedTags_);
    local->setFlagType(MailUtil::flagTypeFromTags(parsedTags_));
    working_ = local;
    // The row goes first; if it cannot be written, the relations are left alone.
    if (!local->updateObject(store->connection)) return fail(context, "tags not stored");
    const auto rid = static_cast<int64_t>(local->rid());
    // The row's own rid, an integer of ours, goes into the text.
    if (!MailTagRelation::deleteWithCondition("mailRid = " + std::to_string(rid), store->connection)) {
        return fail(context, "tag relations not cleared");
    }
    std::string text;
    for (const auto& tag : parsedTags_) text += " " + tag;
    LogDebug(kMailSyncEntityApplyModule, "UpdateTags", "", "--------- Rebuild Mail Tag with %s", LogSafeText(text).c_str());
    for (const auto& tag : parsedTags_) {
        if (!TagUtil::addTagToMail(store->connection, rid, tag)) return fail(context, "tag relation not stored");
        // The service's important tag gets a second relation under the local important tag, so a
        // lookup by either finds the mail. With a parsed set of just the server tag, the loop runs
        // once and stores two relations.
        if (tag == TagUtil::kServerImportantTag &&
            !TagUtil::addTagToMail(store->connection, rid, TagUtil::kImportantTag)) {
            return fail(context, "tag relation not stored");
        }
    }
}

void MailSyncEntity::UpdateSentStatus(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !parsed_) return;
    LogInfo(kMailSyncEntityApplyModule, "UpdateSentStatus", "", "<Sync> Set Mail Sent Status itemid = %s",
            LogSafeText(parsed_->itemID()).c_str());
    auto local = localCopy(store->connection);
    if (!local) {
        LogWarning(kMailSyncEntityApplyModule, "UpdateSentStatus", "",
                   "<Sync> Can't find mail (itemid = %s) for sync update sent status",
                   LogSafeText(parsed_->itemID()).c_str());
        working_.reset();
        return;
    }
    // These three values are all that a sent status change carries over; the read state, tags and
    // body of the stored mail are not touched.
    local->setTotoalReceiverCount(parsed_->totoalReceiverCount());
    local->setUnReadReceiverCount(parsed_->unReadReceiverCount());
    local->setShouldDetail(parsed_->shouldDetail());
    working_ = local;
    if (!local->updateObject(store->connection)) fail(context, "sent status not stored");
}

void MailSyncEntity::UpdateReceipt(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !parsed_) return;
    LogInfo(kMailSyncEntityApplyModule, "UpdateReceipt", "", "<Sync> Set Mail Receipt Status itemid = %s",
            LogSafeText(parsed_->itemID()).c_str());
    auto local = localCopy(store->connection);
    if (!local) {
        LogWarning(kMailSyncEntityApplyModule, "UpdateReceipt", "", "<Sync> Can't find mail (itemid = %s) for sync update receipt",
                   LogSafeText(parsed_->itemID()).c_str());
        working_.reset();
        return;
    }
    // The parsed item serves only to find the mail. Whatever receipt it carries is ignored, and
    // the stored one is emptied.
    local->setReceipt(std::string());
    working_ = local;
    if (!local->updateObject(store->connection)) fail(context, "receipt not stored");
}

void MailSyncEntity::PostBatchProcessIfNeeded(const std::shared_ptr<SyncContext>& context,
                                              const std::shared_ptr<IncrementDataGroup>& group,
                                              const SyncEntityList& created, const SyncEntityList& modified,
                                              const SyncEntityList& deleted) {
    auto store = storeOf(context);
    if (!store) return;
    // Collects the mails of all three lists, so that one rebuild covers every conversation the
    // batch touched, including those that lost a mail.
    std::vector<std::shared_ptr<Mail>> mails;
    json11::Json::array ids;
    bool createdCalendar = false;
    for (const auto& entity : created) {
        auto mail = mailEntity(entity);
        // A null working mail means an earlier step found nothing to apply, so the entity is left
        // out of both the group and the rebuild. The two loops below keep the same rule.
        if (!mail || !mail->working_) continue;
        mails.push_back(mail->working_);
        if (group) group->AddCreated(mail->working_);
        if (mail->working_->generatedCalendarRID() != 0) createdCalendar = true;
    }
    for (const auto& entity : modified) {
        auto mail = mailEntity(entity);
        if (!mail || !mail->working_) continue;
        mails.push_back(mail->working_);
        if (group) group->AddModified(mail->working_);
        // Only mails that became read are announced. For a batch that marks A read, marks B unread
        // and deletes C, the notice lists A and C.
        if (mail->changeKind_ == kChangeRead && mail->working_->isRead()) ids.emplace_back(mail->working_->itemID());
    }
    for (const auto& entity : deleted) {
        auto mail = mailEntity(entity);
        if (!mail || !mail->working_) continue;
        mails.push_back(mail->working_);
        if (group) group->AddDeleted(mail->working_);
        ids.emplace_back(mail->working_->itemID());
    }
    // The folder is the one being synced, taken from the context and not from the mails. If it is
    // not stored, the rebuild and the visit counter are skipped, but the notices still go out.
    auto folder = Folder::objectWithRID(static_cast<uint64_t>(context->folderRID()), store->connection);
    if (folder && rebuildsSessions(folder->type())) {
        zorvel::Singleton<SessionManager>::sharedInstance()->RebuildSessions(store->connection, mails,
                                                                             SessionManager::kMaskAll);
    }
    // One notice is enough, however many of the created mails brought a calendar.
    if (createdCalendar) postAfterCommit(store, kCalendarShouldSyncNotice, {});
    if (!ids.empty()) {
        const std::string email = store->database ? store->database->name() : std::string();
        postAfterCommit(store, kReadChangeNotice, {{"itemIds", ids}, {"email", email}});
    }
    // Recounted only when mails were created, became read or were deleted; a batch of nothing but
    // tag changes skips it.
    if ((!created.empty() || !ids.empty()) && folder && keepsVisitCounter(folder->type())) {
        MailUtil::updateUnreadCountSinceLastVisit(store->connection, static_cast<int64_t>(folder->rid()));
    }
}

void MailSyncEntity::processCalendarReply(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    // Reads `working_` and `calendar_`, so it must run after parsing and while the entity still
    // has a working mail.
    if (!store || !working_) return;
    auto folder = working_->folder(store->connection);
    if (!folder || folder->type() != kSentFolderType) return;
    // The reply carries the calendar as the service writes it: attendees by
    // "address", their answers as status words.
    auto calendar = std::make_shared<MutableCalendar>();
    CalendarFromJson(calendar_, calendar);
    std::vector<std::shared_ptr<MutableCalendarEvent>> events;
    // A calendar that is not an object, or has no event list, yields an empty array here, so the
    // function ends at the check below without writing.
    for (const auto& element : calendar_["eventList"].array_items()) {
        auto event = std::make_shared<MutableCalendarEvent>();
        CalendarEventFromJson(element, event);
        events.push_back(std::move(event));
    }
    if (events.empty()) return;
    const std::string replier = working_->sender() ? working_->sender()->email() : std::string();
    std::shared_ptr<CalendarAttendee> answer;
    // The answer is looked for in the first event only, and the first attendee whose address
    // equals the sender's exactly wins. If none matches, nothing is stored.
    for (const auto& attendee : events.front()->attendeeList()) {
        if (attendee && attendee->email() == replier) {
            answer = attendee;
            break;
        }
    }
    if (!answer) return;
    // Statuses 1 to 3 are kept and anything else becomes 0: 2 stays 2, 4 turns into 0.
    const int32_t status = answer->status() >= 1 && answer->status() <= 3 ? answer->status() : 0;
    // Works on a copy of the members, so the parsed calendar stays as it came. The stored text is
    // the whole calendar object plus `response_status`, which replaces a member of that name if
    // there is one.
    json11::Json::object members = calendar_.object_items();
    members["response_status"] = status;
    const std::string text = json11::Json(members).dump();
    auto invitations = MailUtil::mailsWithBizKey(store->connection, calendar->itemID(), 1);
    // Written only when the match is unique: with none or several there is no telling which mail
    // is the invitation, and all stay as they are. The session below follows the same rule on its
    // own, so one can be updated without the other.
    if (invitations.size() == 1) {
        auto copy = invitations.front()->mutableCopy();
        copy->setBizExtension(text);
        if (!copy->updateObject(store->connection)) return fail(context, "invitation not stored");
    }
    auto sessions = MailUtil::childSessionsWithBizKey(store->connection, calendar->itemID());
    if (sessions.size() == 1) {
        auto copy = sessions.front()->mutableCopy();
        copy->setBizExtension(text);
        if (!copy->updateObject(store->connection)) return fail(context, "invitation session not stored");
    }
}

std::shared_ptr<ISyncEntity> MailSyncEntityFactory::Create() {
    auto entity = std::make_shared<MailSyncEntity>();
    std::weak_ptr<BigAttachmentPlugin> plugin;
    {
        // The lock covers only the copy of the weak pointer. The entity is not shared yet, so it
        // can be set up without it.
        std::lock_guard<std::mutex> lock(mutex_);
        plugin = plugin_;
    }
    if (!plugin.expired()) entity->SetBigAttachmentPlugin(std::move(plugin));
    return entity;
}

void MailSyncEntityFactory::SetBigAttachmentPlugin(std::weak_ptr<BigAttachmentPlugin> plugin) {
    // Affects entities created from now on; those already handed out keep the plug-in they were
    // given.
    std::lock_guard<std::mutex> lock(mutex_);
    plugin_ = std::move(plugin);
}

}  // namespace wan
