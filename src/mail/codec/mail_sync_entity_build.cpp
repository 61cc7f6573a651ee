// Building mail rows from a parsed mail: the mail, its body, attendee
// relations, address cache rows, attachment rows, big attachments and tag
// relations.
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "big_attachment.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "mail_attendee_relation.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail_common/folder/folder_queries.h"

namespace wan {

namespace {

// Turns the parsed mail held in working_ into database rows on the caller's connection. Sync
// items, search results and detail answers each enter by their own method, which settles whether
// working_ is the parsed mail or a copy of the stored one and then runs BuildMail. BuildMail
// writes the dependent rows first (addresses, relations, attachments, body, tags) and the mail row
// last, so the mail carries everything gathered on the way. A failed write ends the build and is
// remembered in writeFailed_. The finished mail is handed out through item_. Unserialize must have
// run before, since without working_ or parsed_ nothing is stored.
constexpr const char* kMailSyncEntityBuildModule = "MailSyncEntity";
constexpr const char* kMailSyncEntityBuildLifecycle = "Mail_Lifecycle";
// Folders whose search results are never stored.
constexpr int32_t kUnstoredFolderType = 500;

// Puts a space before each tag, the first included, so the tags 1 and 5 give " 1 5". Used for
// logging.
std::string tagText(const std::set<std::string>& tags) {
    std::string text;
    for (const auto& tag : tags) text += " " + tag;
    return text;
}

}  // namespace

// writeFailed_ is set whatever the context is; the sync run itself is told only when the context
// is a SyncBizStoreContext.
void MailSyncEntity::fail(const std::shared_ptr<SyncContext>& context, const char* what) {
    writeFailed_ = true;
    if (auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context)) store->MarkFailed(what);
}

// Null means either that there was nothing to cache or that the cache write gave no row; BuildMail
// treats both as a failure. The mail's send date goes along with the address, so working_ must
// already carry it.
std::shared_ptr<Attendee> MailSyncEntity::UpdateAddressCache(const std::shared_ptr<MutableAttendee>& attendee,
                                                             int32_t role,
                                                             const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                             const std::shared_ptr<gem::Context>& context) {
    if (!attendee || !working_) return nullptr;
    // An attendee with rid 0 belongs to no context yet and joins one before the cache row is
    // stored.
    if (attendee->rid() == 0 && context) attendee->addToContext(context);
    return AttendeeEntity::StoreInCacheRow(connection, attendee, role, working_->sendDate());
}

// Links the mail and a cached address by their rids, so both must have theirs before the call.
// Email and name are copied from the cache row into the relation. Neither working_ nor row is
// checked here; the callers do that.
bool MailSyncEntity::insertRelation(const std::shared_ptr<Attendee>& row, int32_t role,
                                    const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                    const std::shared_ptr<gem::Context>& context) {
    auto relation = std::make_shared<MutableMailAttendeeRelation>(context);
    relation->setMailRid(static_cast<int64_t>(working_->rid()));
    relation->setRecipientRid(static_cast<int64_t>(row->rid()));
    relation->setType(role);
    relation->setEmail(row->email());
    relation->setName(row->name());
    if (!relation->insertObject(connection)) return false;
    if (role == kRoleFrom) {
        LogInfo(kMailSyncEntityBuildModule, "BuildMail", "", "Insert From MailAttendeeRelation(rid=%lld) for mail(%s) context(%x)",
                static_cast<long long>(relation->rid()), LogSafeText(working_->itemID()).c_str(),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(context.get())));
    }
    return true;
}

// The record of one parsed attendee; when `cacheAndRelate`, also its address
// cache row and its relation to the mail. Answers the record (or, for the
// sender of role 0, the cache row) or null when a write failed.
std::shared_ptr<Attendee> MailSyncEntity::storeRole(const std::shared_ptr<AttendeeEntity>& attendee, int32_t role,
                                                    const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                    const std::shared_ptr<gem::Context>& context,
                                                    bool cacheAndRelate) {
    auto record = attendee->toMutableAttendee(connection);
    if (!record) return nullptr;
    // BuildMail passes isNew here. A mail that is already stored stops at this point, so a
    // repeated sync does not insert its relations a second time.
    if (!cacheAndRelate) return record;
    // The cache gets a copy, because UpdateAddressCache may add its argument to the context, and
    // the record returned for the mail must stay untouched. The cache row comes before the
    // relation, which needs its rid.
    auto cached = UpdateAddressCache(record->mutableCopy(), role, connection, context);
    if (!cached) return nullptr;
    if (!insertRelation(cached, role, connection, context)) return nullptr;
    return record;
}

// Reuses the stored body row if there is one, so an update does not leave a second body behind.
// HTML wins over plain text: with both present the content type is 0, with only plain text it is
// 1. With neither, nothing is written, the content type stays as it was, and a stored body is
// still attached to the mail.
bool MailSyncEntity::writeBody(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               const std::shared_ptr<gem::Context>& context) {
    MutableMail& mail = *working_;
    std::shared_ptr<MutableMailBody> body;
    if (auto stored = mail.mailBody(connection)) body = stored->mutableCopy();
    const bool hadBody = body != nullptr;
    const std::string* text = nullptr;
    int32_t contentType = 0;
    const char* line = "mail(%s) set body(rid = %lld) data_context(%x)";
    if (!htmlBody_.empty()) {
        text = &htmlBody_;
    } else if (!plainBody_.empty()) {
        text = &plainBody_;
        contentType = 1;
        line = "mail(%s) set plain body(rid = %lld)";
    }
    if (text) {
        if (!body) body = std::make_shared<MutableMailBody>(context);
        LogInfo(kMailSyncEntityBuildModule, "BuildMail", "", line, LogSafeText(mail.itemID()).c_str(), static_cast<long long>(body->rid()),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(context.get())));
        body->setBody(*text);
        body->setIsFullBody(true);
        // A stored body whose text did not change has no change bits; that counts as written and
        // saves the update.
        const bool written = hadBody ? (body->changeBits() == 0 || body->updateObject(connection))
                                     : body->insertObject(connection);
        if (!written) return false;
        mail.setContentType(contentType);
    }
    if (body) mail.setMailBody(body);
    return true;
}

// Stops at the first tag that cannot be added; the tags before it have been handed over by then.
// The mail's rid must be set.
bool MailSyncEntity::writeTags(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               const std::set<std::string>& tags) {
    LogDebug(kMailSyncEntityBuildModule, "BuildMail", "", "--------- Rebuild Mail Tag with %s", LogSafeText(tagText(tags)).c_str());
    const auto rid = static_cast<int64_t>(working_->rid());
    for (const auto& tag : tags) {
        if (!TagUtil::addTagToMail(connection, rid, tag)) return false;
    }
    return true;
}

// Stores all parts of working_ and answers false at the first required write that fails. Rows
// written before that point are not undone here. With isNew the mail gets a local id, relations
// and an insert; otherwise its stored row is updated.
bool MailSyncEntity::BuildMail(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               const std::shared_ptr<gem::Context>& context, bool isNew) {
    if (!working_ || !connection) return false;
    MutableMail& mail = *working_;
    if (isNew) {
        mail.setLocalID(zorvel::StringUtils::generateUUID());
        // The rid must exist before anything below runs: relations, attachment rows, big
        // attachments and tags all point at the mail by it, although the mail row itself is
        // inserted last.
        if (mail.rid() == 0) mail.addToContext(context);
    }
    // The From address differs from the other roles: its cache row is refreshed for stored mails
    // too, and the mail refers to that cache row rather than to the attendee record. Only the
    // relation is limited to new mails.
    if (from_) {
        auto record = from_->toMutableAttendee(connection);
        auto cached = record ? UpdateAddressCache(record->mutableCopy(), kRoleFrom, connection, context) : nullptr;
        if (!cached) return false;
        mail.setFrom(cached);
        if (isNew && !insertRelation(cached, kRoleFrom, connection, context)) return false;
    }
    if (replyTo_) {
        auto record = storeRole(replyTo_, kRoleReplyTo, connection, context, isNew);
        if (!record) return false;
        mail.setReplyTo(record);
    }
    if (sender_) {
        auto record = storeRole(sender_, kRoleSender, connection, context, isNew);
        if (!record) return false;
        mail.setSender(record);
    }
    const std::pair<const std::vector<std::shared_ptr<AttendeeEntity>>*, int32_t> lists[] = {
        {&to_, kRoleTo}, {&cc_, kRoleCc}, {&bcc_, kRoleBcc}};
    for (const auto& [list, role] : lists) {
        // An empty list is passed over instead of being set, so an answer without recipients
        // leaves those of a stored mail alone.
        if (list->empty()) continue;
        std::vector<std::shared_ptr<Attendee>> records;
        records.reserve(list->size());
        for (const auto& attendee : *list) {
            auto record = storeRole(attendee, role, connection, context, isNew);
            if (!record) return false;
            records.push_back(std::move(record));
        }
        if (role == kRoleTo) mail.setToRecipients(std::move(records));
        if (role == kRoleCc) mail.setCcRecipients(std::move(records));
        if (role == kRoleBcc) mail.setBccRecipients(std::move(records));
    }
    // With at least one parsed attachment both lists are replaced, even if one ends up empty: a
    // mail with two inline images gets an empty attachList and a resourceList of two. Without any,
    // the mail's lists stay as they are.
    if (!attachments_.empty()) {
        std::vector<std::shared_ptr<Attachment>> attachList;
        std::vector<std::shared_ptr<Attachment>> resourceList;
        for (const auto& attachment : attachments_) {
            auto row = attachment->saveToParent(connection, context, static_cast<int64_t>(mail.rid()),
                                                kAttachmentParentMail, std::string());
            // Unlike an attendee, an attachment that yields no row does not fail the mail; it is
            // left out of both lists.
            if (!row) continue;
            (attachment->isInline() ? resourceList : attachList).push_back(std::move(row));
        }
        mail.setAttachList(std::move(attachList));
        mail.setResourceList(std::move(resourceList));
    }
    if (!mail.bigAttachList().empty()) {
        std::vector<std::shared_ptr<BigAttachment>> copies;
        copies.reserve(mail.bigAttachList().size());
        // The parent rid is known only now, so it is put on copies and the parsed objects stay
        // unchanged. The mail's list is replaced after the loop because the loop still walks it.
        for (const auto& big : mail.bigAttachList()) {
            if (!big) continue;
            auto copy = big->mutableCopy();
            copy->setParentRID(static_cast<int64_t>(mail.rid()));
            copies.push_back(std::move(copy));
        }
        mail.setBigAttachList(std::move(copies));
    }
    if (!writeBody(connection, context)) return false;
    if (!writeTags(connection, mail.tags())) return false;
    if (!mailfrom_.empty()) mail.setMailfrom(mailfrom_);

    if (!isNew) {
        LogInfo(kMailSyncEntityBuildLifecycle, "Update", "", "(itemid = %s, localid = %s, rid = %lld) from sync",
                LogSafeText(mail.itemID()).c_str(), LogSafeText(mail.localID()).c_str(),
                static_cast<long long>(mail.rid()));
        // No change bits means the stored row already matches, which is a success without a write.
        return mail.changeBits() == 0 || mail.updateObject(connection);
    }
    if (fromSearch_ && !folderFound_) return true;
    LogInfo(kMailSyncEntityBuildLifecycle, "Insert", "", "(itemid = %s, localid = %s, rid = %lld) from sync",
            LogSafeText(mail.itemID()).c_str(), LogSafeText(mail.localID()).c_str(),
            static_cast<long long>(mail.rid()));
    return mail.insertObject(connection);
}

// Shared path of OnCreate and OnModify. Without a store context or a parsed mail it returns
// silently and marks no failure.
void MailSyncEntity::onCreateOrModify(const std::shared_ptr<SyncContext>& context, bool isNew) {
    auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context);
    if (!store || !working_) return;
    // Every unsent mail has an empty server id: an item without one could
    // only ever be taken for one of them, so it is left alone.
    if (working_->itemID().empty()) {
        LogWarning(kMailSyncEntityBuildModule, isNew ? "OnCreate" : "OnModify", "", "<Sync> mail item without itemId skipped");
        working_.reset();
        item_.reset();
        return;
    }
    auto folder = Folder::objectWithRID(static_cast<uint64_t>(context->folderRID()), store->connection);
    // A mail whose folder is not stored locally is dropped, not failed. Clearing both pointers
    // keeps callers from picking up a mail that has no row.
    if (!folder) {
        working_.reset();
        item_.reset();
        return;
    }
    working_->setFolderRID(folder->rid());
    // On failure item_ is not set to the unfinished mail; it is published only once its rows are
    // written.
    if (!BuildMail(store->connection, store->database, isNew)) return fail(context, "mail not stored");
    item_ = working_;
    // A calendar reply is processed only for a new mail and only after it is stored, so later
    // changes to the same mail do not apply the reply again.
    if (isNew && calendarReply_) processCalendarReply(context);
}

void MailSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) { onCreateOrModify(context, true); }

void MailSyncEntity::OnModify(const std::shared_ptr<SyncContext>& context) { onCreateOrModify(context, false); }

// Stores a search result, or refreshes the stored mail it matches. It reports through writeFailed_
// and item_, as it has no return value.
void MailSyncEntity::CreateFromSearch(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                      const std::shared_ptr<gem::Context>& context) {
    fromSearch_ = true;
    if (!working_) return;
    bool isNew = true;
    if (auto local = localCopy(connection)) {
        // parsed_ still holds the search answer while the stored copy takes over as working_. Only
        // filled values are carried across: a flag type of 0 or an empty summary leaves the stored
        // one in place.
        const MutableMail& parsed = *parsed_;
        if (!parsed.brief().empty()) local->setBrief(parsed.brief());
        if (!parsed.tags().empty()) local->setTags(parsed.tags());
        if (parsed.flagType() != 0) local->setFlagType(parsed.flagType());
        working_ = std::move(local);
        isNew = false;
    }
    bool skip = false;
    // A stored mail whose folder is not found keeps its old folder and is still updated; only a
    // new one needs a known folder.
    if (!folderId_.empty()) {
        if (auto folder = GetFolderWithFolderId(connection, folderId_)) {
            folderFound_ = true;
            working_->setFolderRID(folder->rid());
            skip = folder->type() == kUnstoredFolderType;
        }
    }
    // A new result whose folder is unknown here is never stored, so none of
    // its rows are written either.
    if (isNew && !folderFound_) skip = true;
    if (!skip && !BuildMail(connection, context, isNew)) writeFailed_ = true;
    // Set even when the mail was skipped or a write failed, so the result can still be shown;
    // writeFailed_ tells the cases apart.
    item_ = working_;
    working_.reset();
}

// Works only on a mail that is already stored. False means either that no stored mail matches or
// that a write failed; writeFailed_ is set only in the second case.
bool MailSyncEntity::OnLoadDetailHit(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                     const std::shared_ptr<gem::Context>& context) {
    auto local = localCopy(connection);
    if (!local) return false;
    if (!parsed_->brief().empty()) local->setBrief(parsed_->brief());
    working_ = std::move(local);
    if (!BuildMail(connection, context, false)) {
        writeFailed_ = true;
        return false;
    }
    MutableMail& mail = *working_;
    // The answer held no text and no body was stored before. An empty body marked as full is
    // inserted, so that the mail has a body row from now on.
    if (!mail.mailBody(connection)) {
        auto body = std::make_shared<MutableMailBody>(context);
        body->setBody(std::string());
        body->setIsFullBody(true);
        if (!body->insertObject(connection)) {
            writeFailed_ = true;
            return false;
        }
        LogInfo(kMailSyncEntityBuildModule, "OnLoadDetailHit", "", "mail(%s) set body(rid = %lld)", LogSafeText(mail.itemID()).c_str(),
                static_cast<long long>(body->rid()));
        mail.setMailBody(body);
        // BuildMail saved the mail before this body existed, so a second update is needed to store
        // the link. The body is inserted first, so the mail row does not point at a missing one.
        if (!mail.updateObject(connection)) {
            writeFailed_ = true;
            return false;
        }
    }
    item_ = working_;
    working_.reset();
    return true;
}

}  // namespace wan
