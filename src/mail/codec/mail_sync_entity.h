// One mail between the mail rows and the service's mail JSON, and the sync
// entity of mail items.
//
// Writing (mail_sync_entity_write.cpp): an entity made over a mail, its body
// and its attachments writes the mail object of a send or a draft save.
//
// Reading (mail_sync_entity_read.cpp): `Unserialize` parses one mail object
// of a sync, search or detail answer into a detached working mail plus the
// parsed attendees, attachments, bodies and calendar object; `FindLocal`
// matches it with the stored mail by server id alone (a modify takes over
// only the read, replied and forwarded states, summary, session, counts,
// priority and detail flag: the rest stays as stored).
//
// Building (mail_sync_entity_build.cpp): `BuildMail` writes the mail with its
// body, attendee relations, address cache rows, attachment rows and tag
// relations; `OnCreate`, `OnModify`, `CreateFromSearch` and `OnLoadDetailHit`
// are its entry points.
//
// Applying (mail_sync_entity_apply.cpp): full sync start, deletions, the four
// change kinds (5 read, 6 tags, 15 sent status, 17 receipt), calendar
// replies and the follow-up of a batch, whose notices are posted on "main"
// only once the answer's job has committed.
//
// Every write that fails marks the sync context failed, so the answer is
// rolled back as a whole.
//
// Threads: an entity is used by one thread at a time. `Serialize` waits for a
// read connection of the database when it reads the body and must not run on
// one of the database's queues; the other steps run inside a write job.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "attachment.h"
#include "driver/serializer/i_serializer.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "mail.h"
#include "mail_body.h"
#include "src/mail/codec/big_attachment_plugin.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/mail_common/tables/attendee_entity.h"

namespace wan {

class MailSyncEntity : public ISerializable, public ISyncEntity, public std::enable_shared_from_this<MailSyncEntity> {
public:
    // The item type name of mails in the sync engine.
    static constexpr const char* kItemType = "mail";
    // Change kinds of a mail item.
    static constexpr int32_t kChangeRead = 5;
    static constexpr int32_t kChangeTags = 6;
    static constexpr int32_t kChangeSentStatus = 15;
    static constexpr int32_t kChangeReceipt = 17;
    // Attendee roles (MailAttendeeRelation.type).
    enum Role : int32_t { kRoleFrom = 0, kRoleSender = 1, kRoleReplyTo = 2, kRoleTo = 3, kRoleCc = 4, kRoleBcc = 5 };
    static constexpr const char* kReadChangeNotice = "MAIL_READ_CHANGE_NOTIFICATION";
    static constexpr const char* kCalendarShouldSyncNotice = "calendarShouldSync";

    // Reading side: empty, or standing for a stored mail.
    MailSyncEntity() = default;
    MailSyncEntity(std::shared_ptr<Mail> mail, bool draft);
    // Writing side: the mail to send or save, its body (may be null), its
    // attachments (copied).
    MailSyncEntity(std::shared_ptr<Mail> mail, std::shared_ptr<MailBody> body,
                   std::vector<std::shared_ptr<Attachment>> attachments, bool draft, bool proxySend);

    void SetContext(std::shared_ptr<gem::Context> context) { context_ = std::move(context); }
    void SetBigAttachmentPlugin(std::weak_ptr<BigAttachmentPlugin> plugin) { plugin_ = std::move(plugin); }
    // The "clientId" the service files this send or save under once: the
    // same for every repeat of one attempt (also after a restart), so that
    // a repeat whose first answer was lost is not a second mail. Without
    // one, each serialisation draws a new id.
    void SetClientId(std::string clientId) { clientId_ = std::move(clientId); }

    // ---- writing
    void Serialize(const std::shared_ptr<ISerializer>& serializer);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override { Serialize(serializer); }

    // ---- searchable
    // Plain members, not a searchable interface: the search engine is a
    // template over this codec and calls them directly, so a second
    // unserialisable base would add a virtual face nothing calls through.
    int32_t SearchKind() const { return 1; }
    std::string ListKey() const { return "mailList"; }
    std::shared_ptr<Mail> Item() const { return item_; }
    // Stores a search result (inserted only when its folder is known here).
    // The connection and its database come as two arguments, not as a
    // `SearchContextWithConnection` record made for this one call.
    void CreateFromSearch(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                          const std::shared_ptr<gem::Context>& context);

    // ---- reading
    void Unserialize(const json11::Json& json);
    bool FindLocal(const std::shared_ptr<SyncContext>& context);
    const std::string& itemID() const;
    std::shared_ptr<MutableMail> workingMail() const { return working_; }

    // ---- building
    // False when a write failed.
    bool BuildMail(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                   const std::shared_ptr<gem::Context>& context, bool isNew);
    // Stores a loaded detail over the stored mail; false when there is none
    // (or a write failed: see `writeFailed`).
    bool OnLoadDetailHit(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                         const std::shared_ptr<gem::Context>& context);
    // The address cache row now stored for `attendee` met in `role`; null
    // when the write failed.
    std::shared_ptr<Attendee> UpdateAddressCache(const std::shared_ptr<MutableAttendee>& attendee, int32_t role,
                                                 const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                 const std::shared_ptr<gem::Context>& context);
    bool writeFailed() const { return writeFailed_; }

    // ---- sync entity
    void ParseItem(const json11::Json& item) override { Unserialize(item); }
    bool ExistsLocally(const std::shared_ptr<SyncContext>& context) override { return FindLocal(context); }
    void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) override { on_fullSyncBegin(context); }
    void on_fullSyncBegin(const std::shared_ptr<SyncContext>& context);
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override;
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;
    void OnAction(int32_t action, const std::shared_ptr<SyncContext>& context) override { OnChange(action, context); }
    // The four change kinds.
    bool KnowsAction(int32_t action) const override {
        return action == kChangeRead || action == kChangeTags || action == kChangeSentStatus ||
               action == kChangeReceipt;
    }
    // A mail item without a text "itemId" matches no stored mail (a list of
    // changes skips it); in a full resync it cannot stand for the mail the
    // resync drops.
    const char* UnreadableItem(const json11::Json& item, int32_t action, bool fullSync) const override;
    void OnChange(int32_t kind, const std::shared_ptr<SyncContext>& context);
    void PostBatchProcessIfNeeded(const std::shared_ptr<SyncContext>& context,
                                  const std::shared_ptr<IncrementDataGroup>& group, const SyncEntityList& created,
                                  const SyncEntityList& modified, const SyncEntityList& deleted) override;

    void UpdateRead(const std::shared_ptr<SyncContext>& context);
    void UpdateTags(const std::shared_ptr<SyncContext>& context);
    void UpdateSentStatus(const std::shared_ptr<SyncContext>& context);
    void UpdateReceipt(const std::shared_ptr<SyncContext>& context);
    void processCalendarReply(const std::shared_ptr<SyncContext>& context);

    // What parsing kept.
    const std::string& htmlBody() const { return htmlBody_; }
    const std::string& plainBody() const { return plainBody_; }
    const std::string& folderId() const { return folderId_; }
    const std::string& mailfrom() const { return mailfrom_; }
    bool isCalendarReply() const { return calendarReply_; }
    int32_t changeKind() const { return changeKind_; }
    const std::set<std::string>& parsedTags() const { return parsedTags_; }
    const std::vector<std::shared_ptr<AttachmentEntity>>& attachments() const { return attachments_; }

private:
    // Marks the context failed (when it is a write job's) and remembers it.
    void fail(const std::shared_ptr<SyncContext>& context, const char* what);
    // The mutable copy of the stored mail with the parsed server id, or null.
    std::shared_ptr<MutableMail> localCopy(const std::shared_ptr<gem::Connection>& connection) const;
    void onCreateOrModify(const std::shared_ptr<SyncContext>& context, bool isNew);
    std::shared_ptr<Attendee> storeRole(const std::shared_ptr<AttendeeEntity>& attendee, int32_t role,
                                        const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                        const std::shared_ptr<gem::Context>& context, bool cacheAndRelate);
    bool insertRelation(const std::shared_ptr<Attendee>& row, int32_t role,
                        const std::shared_ptr<gem::ReadWriteConnection>& connection,
                        const std::shared_ptr<gem::Context>& context);
    bool writeBody(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                   const std::shared_ptr<gem::Context>& context);
    bool writeTags(const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::set<std::string>& tags);

    bool draft_ = false;
    bool proxySend_ = false;
    std::string clientId_;
    std::string htmlBody_;
    std::string plainBody_;
    std::string folderId_;
    bool folderFound_ = false;
    bool fromSearch_ = false;
    std::shared_ptr<Mail> item_;
    std::shared_ptr<MutableMail> working_;
    // The parsed mail, kept after FindLocal replaced the working mail.
    std::shared_ptr<MutableMail> parsed_;
    std::shared_ptr<MailBody> givenBody_;
    std::shared_ptr<AttendeeEntity> replyTo_;
    std::shared_ptr<AttendeeEntity> from_;
    std::shared_ptr<AttendeeEntity> sender_;
    std::string mailfrom_;
    std::vector<std::shared_ptr<AttendeeEntity>> replyTos_;
    std::vector<std::shared_ptr<AttendeeEntity>> to_;
    std::vector<std::shared_ptr<AttendeeEntity>> cc_;
    std::vector<std::shared_ptr<AttendeeEntity>> bcc_;
    std::vector<std::shared_ptr<AttachmentEntity>> attachments_;
    std::vector<std::shared_ptr<Attachment>> givenAttachments_;
    std::set<std::string> parsedTags_;
    std::shared_ptr<gem::Context> context_;
    std::weak_ptr<BigAttachmentPlugin> plugin_;
    json11::Json calendar_;
    int32_t changeKind_ = 0;
    bool calendarReply_ = false;
    bool writeFailed_ = false;
};

// Registered process-wide under "mail" by the mail kit's factory.
class MailSyncEntityFactory final : public ISyncEntityFactory {
public:
    std::shared_ptr<ISyncEntity> Create() override;
    void SetBigAttachmentPlugin(std::weak_ptr<BigAttachmentPlugin> plugin);

private:
    std::mutex mutex_;
    std::weak_ptr<BigAttachmentPlugin> plugin_;
};

}  // namespace wan
