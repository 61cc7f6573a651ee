/*
 * Keeps the mail part of a user's database in shape: it registers the mail entities, creates their
 * tables and triggers, runs one upgrade step per call, adds the default rows and clears the mail
 * rows. The class holds no state, so what the methods share is the database itself and the
 * constant tables at the top. Tables must exist before the triggers that hang on them, and the
 * triggers before any mail is deleted, because bodies and attachment rows are removed by trigger
 * and not by code here. The seeding and relation-building steps look for an existing row before
 * they insert, so they can run again on a filled database.
 */
#include "src/mail/service/mail_persistent_service.h"

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "attachment.h"
#include "big_attachment.h"
#include "compose_signature.h"
#include "crawler_item_task.h"
#include "driver/util/log_line.h"
#include "failed_revoke_info.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "mail_attendee_relation.h"
#include "mail_body.h"
#include "mail_receiver.h"
#include "mail_revoke_task_info.h"
#include "mail_search_condition.h"
#include "mail_tag_relation.h"
#include "session.h"
#include "session_folder_relation.h"
#include "session_tag_relation.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_tree.h"
#include "src/mail_common/root/table_setup_steps.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "tag.h"

namespace wan {

namespace {

constexpr const char* kMailPersistentServiceModule = "MailPersistentService";
// An always-true condition, so that deleteWithCondition matches the whole table.
constexpr const char* kAllRows = "1=1";
// Mails of this folder type are dropped at every open.
constexpr int64_t kDroppedFolderType = 500;

// Run from first to last. A drop has to come before the create of the same name, since IF NOT
// EXISTS would otherwise keep a stored trigger with its old text. The triggers chain: deleting a
// Folder row with rid 5 and type 1 deletes the Mail rows whose folderRID is 5, and each of those
// fires both mail triggers. A folder of type 500 is outside the WHEN test, so its mails are not
// removed this way.
const char* const kTriggerStatements[] = {
    "DROP TRIGGER IF EXISTS folder_trigger",
    "CREATE TRIGGER IF NOT EXISTS mail_folder_trigger AFTER DELETE ON Folder WHEN OLD.type < 100 BEGIN DELETE "
    "FROM Mail WHERE folderRID = OLD.rid; END;",
    // Both mail triggers differ from their older texts, each to keep data
    // right. Attachment rows are deleted only when a mail is their parent:
    // rids of different tables come from different counters, so deleting by
    // rid alone also deleted the attachments of a signature whose rid equals
    // the mail's. A deleted mail's tag relations go with it: the rid counter
    // is seeded from the largest rid at open, so the rid of a mail deleted
    // last is handed out again, and the new mail would carry the old one's
    // tags.
    "DROP TRIGGER IF EXISTS mail_trigger",
    "CREATE TRIGGER IF NOT EXISTS mail_trigger AFTER DELETE ON Mail BEGIN DELETE FROM MailBody WHERE rid = "
    "OLD.mailBodyRID; DELETE FROM Attachment WHERE parentRID = OLD.rid AND parentType = 0; END;",
    "DROP TRIGGER IF EXISTS mail_trigger_path0",
    "CREATE TRIGGER IF NOT EXISTS mail_trigger_path0 AFTER DELETE ON Mail BEGIN DELETE FROM MailAttendeeRelation "
    "WHERE mailRid = OLD.rid; DELETE FROM MailTagRelation WHERE mailRid = OLD.rid; END;",
};

struct PersistedLocalFolder {
    int32_t type;
    const char* folderID;
    const char* name;
    const char* path;
    bool hasMore;
};

// Upgrade picks the type 11 entry by its index, 3, so new entries belong at the end; one put
// earlier would make that step insert a different folder.
constexpr PersistedLocalFolder kPersistedLocalFolders[] = {
    {1, "localIDForRecentReadFolder", "localNameForRecentReadFolder", "localNameForRecentReadFolder/", false},
    {7, "localIDForOutbox", "localNameForOutbox", "localNameForOutbox/", false},
    {9, "localIDForMailInComposing", "localNameForMailInComposing", "localNameForMailInComposing/", false},
    {11, "localIDForGlobalUnread", "localNameForGlobalUnread", "localNameForGlobalUnread/", true},
};

// The value identifies a tag when looking for an existing row; the name is only stored.
// orderAtFavorite counts only when favorite is true.
struct FlagTag {
    const char* name;
    const char* value;
    bool favorite;
    int64_t orderAtFavorite;
};

constexpr FlagTag kRedFlag{"RED_FLAG", "1", true, -2};
constexpr FlagTag kCompleteFlag{"COMPLETE_FLAG", "2", false, 0};
constexpr FlagTag kImportantFlag{"IMPORTANT_FLAG", "11", true, -1};

// A statement that can't be prepared is skipped and the result of execute is dropped, so one
// failure doesn't keep the caller's loop from running the remaining statements.
void execute(const std::shared_ptr<gem::ReadWriteConnection>& connection, const char* sql) {
    if (auto statement = gem::SQLQuery::prepare(connection, sql, false)) statement->execute();
}

void insertLocalFolder(const std::shared_ptr<gem::Context>& context,
                       const std::shared_ptr<gem::ReadWriteConnection>& connection, const PersistedLocalFolder& local) {
    MailPersistentService::EnsureLocalFolder(context, connection, local.type, local.folderID, local.name,
                                             local.hasMore);
}

void insertFlagTag(const std::shared_ptr<gem::Context>& context,
                   const std::shared_ptr<gem::ReadWriteConnection>& connection, const FlagTag& flag) {
    // Matches on value alone, so an existing tag keeps its stored name, favourite state and order,
    // including later changes to them.
    if (TagUtil::tagWithValue(connection, flag.value)) return;
    auto tag = std::make_shared<MutableTag>(context ? context : connection->getContext());
    tag->setTagName(flag.name);
    tag->setTagValue(flag.value);
    tag->setTagType(0);
    // For a tag that isn't a favourite both fields stay unset: the 0 in kCompleteFlag is never
    // written.
    if (flag.favorite) {
        tag->setIsFavorited(true);
        tag->setOrderAtFavorite(flag.orderAtFavorite);
    }
    tag->setIsTop(false);
    tag->setStartTime(0);
    tag->setEndTime(0);
    tag->insertObject(connection);
}

// Reads the mail folders into an in-memory tree first, because a folder's place in the order is
// worked out from the whole tree and not from its row alone.
void upgradeFolderOrder(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    LogInfo(kMailPersistentServiceModule, "FolderTreeBuild", "", "database upgrade to 2");
    FolderTree tree;
    tree.buildTree(GetMailFolders(connection));
    tree.calculateFolderOrder(connection);
}

// Gives the attachment rows of each non-local signature that signature's item id.
void upgradeSignatureAttachments(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    for (const auto& signature : ComposeSignature::allObjects(connection)) {
        if (!signature || signature->isLocal() || !signature->hasAttachments()) continue;
        // Both columns are needed: rids are counted per table, so a mail may have the same number
        // as a signature, and matching on parentRID alone would put the signature's item id on the
        // mail's attachments. The two binds follow the order of the placeholders.
        auto query = Attachment::queryWithCondition("parentRID = ? AND parentType = ?", connection);
        if (!query) continue;
        query->bind(static_cast<int64_t>(signature->rid()));
        query->bind(static_cast<int64_t>(kAttachmentParentSignature));
        for (const auto& attachment : Attachment::objectsFromQuery(query)) {
            auto copy = attachment->mutableCopy();
            copy->setItemId(signature->itemID());
            // Writes only when the copy has recorded a change, which spares the database an empty
            // update.
            if (copy->changeBits() != 0) copy->updateObject(connection);
        }
    }
}

}  // namespace

// The type is the key: a folder already stored under this type is left as it is, even when its id
// or name differs from the arguments.
void MailPersistentService::EnsureLocalFolder(const std::shared_ptr<gem::Context>& context,
                                              const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                              int32_t type, const std::string& folderID, const std::string& name,
                                              bool hasMore) {
    if (GetFolderWithType(connection, type)) return;
    auto folder = std::make_shared<MutableFolder>();
    folder->setFolderID(folderID);
    folder->setName(name);
    folder->setType(type);
    folder->setAncestorType(type);
    // The path is built from the name, so "localNameForOutbox" is stored with the path
    // "localNameForOutbox/".
    folder->setPath(name + "/");
    folder->setGroupType(0);
    folder->setIsLocalFolder(true);
    if (hasMore) folder->setHasMore(true);
    // The folder is created without a context, so it is attached to one here, before the insert;
    // when the caller passes none, the connection's own is used.
    folder->addToContext(context ? context : connection->getContext());
    folder->insertObject(connection);
}

// The vector is built on the first call and deliberately never freed, so the returned reference
// stays valid even while statics are destroyed at exit. A new table has to be added here, in
// RegisterTables and in SetupAllTables, which list the same entities in the same order.
const std::vector<std::string>& MailPersistentService::TableNames() {
    static const auto* names = new std::vector<std::string>{
        MailBody::tableName(),        Mail::tableName(),           Tag::tableName(),
        Session::tableName(),         SessionFolderRelation::tableName(), MailReceiver::tableName(),
        MailAttendeeRelation::tableName(), CrawlerItemTask::tableName(), MailSearchCondition::tableName(),
        FailedRevokeInfo::tableName(), MailRevokeTaskInfo::tableName(), MailTagRelation::tableName(),
        SessionTagRelation::tableName(), BigAttachment::tableName()};
    return *names;
}

void MailPersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    MailBody::registerClass(context);
    Mail::registerClass(context);
    Tag::registerClass(context);
    Session::registerClass(context);
    SessionFolderRelation::registerClass(context);
    MailReceiver::registerClass(context);
    MailAttendeeRelation::registerClass(context);
    CrawlerItemTask::registerClass(context);
    MailSearchCondition::registerClass(context);
    FailedRevokeInfo::registerClass(context);
    MailRevokeTaskInfo::registerClass(context);
    MailTagRelation::registerClass(context);
    SessionTagRelation::registerClass(context);
    BigAttachment::registerClass(context);
}

bool MailPersistentService::SetupAllTables(const std::shared_ptr<gem::Context>& context,
                                           const std::shared_ptr<gem::ReadWriteConnection>& c,
                                           std::vector<std::string>* failed) {
    // The strings are the labels that end up in `failed` and from there in the log line of
    // SetupTables; the functions beside them do the work.
    return RunTableSetupSteps({{"MailBody", &MailBody::setupTable},
                               {"Mail", &Mail::setupTable},
                               {"Tag", &Tag::setupTable},
                               {"Session", &Session::setupTable},
                               {"SessionFolderRelation", &SessionFolderRelation::setupTable},
                               {"MailReceiver", &MailReceiver::setupTable},
                               {"MailAttendeeRelation", &MailAttendeeRelation::setupTable},
                               {"CrawlerItemTask", &CrawlerItemTask::setupTable},
                               {"MailSearchCondition", &MailSearchCondition::setupTable},
                               {"FailedRevokeInfo", &FailedRevokeInfo::setupTable},
                               {"MailRevokeTaskInfo", &MailRevokeTaskInfo::setupTable},
                               {"MailTagRelation", &MailTagRelation::setupTable},
                               {"SessionTagRelation", &SessionTagRelation::setupTable},
                               {"BigAttachment", &BigAttachment::setupTable}},
                              context, c, failed);
}

// SQLite refuses a trigger on a table that doesn't exist, so Folder, which is not among the tables
// set up here, must already be there along with Mail.
void MailPersistentService::CreateTriggers(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    for (const char* sql : kTriggerStatements) execute(connection, sql);
}

void MailPersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                        const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    std::vector<std::string> failed;
    // A failed table is logged but doesn't end the set-up: the triggers and the clean-up below
    // still run for the tables that are there.
    if (!SetupAllTables(context, connection, &failed)) {
        LogError(kMailPersistentServiceModule, "CreateTables", "", "not set up: %s", TableSetupStepNames(failed).c_str());
    }
    // Has to come before the deletes below, which rely on the mail triggers to take bodies,
    // attachment rows and relations along.
    CreateTriggers(connection);
    auto folders = Folder::queryWithCondition("type = ?", connection);
    if (!folders) return;
    folders->bind(kDroppedFolderType);
    // Only the first matching folder is handled, and having none is the normal way out. The folder
    // row itself stays; just its mails go.
    if (!folders->next()) return;
    auto folder = Folder::objectFromQuery(folders, 0, true);
    if (!folder) return;
    auto mails = Mail::queryWithCondition("folderRID = ?", connection);
    if (!mails) return;
    mails->bind(static_cast<int64_t>(folder->rid()));
    for (const auto& mail : Mail::objectsFromQuery(mails)) mail->mutableCopy()->deleteObject(connection);
}

// Turns the tag values held by each session into one row per pair of tag and session. It only
// adds: a session with rid 12 and tags "1" and "11" that already has the row for "1" gets just the
// one for "11", and relations whose tag the session no longer carries are left in place.
void MailPersistentService::RebuildSessionTagRelations(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    LogInfo(kMailPersistentServiceModule, "SessionTagRelationBuild", "", "database upgrade to 3");
    auto context = connection->getContext();
    for (const auto& session : Session::allObjects(connection)) {
        for (const auto& value : session->tags()) {
            auto query = SessionTagRelation::queryWithCondition("tagValue = ? and sessionRid = ?", connection);
            if (!query) continue;
            query->bind(value);
            query->bind(static_cast<int64_t>(session->rid()));
            // Also covers a value listed twice in one session, since the second pass finds the row
            // inserted by the first.
            if (query->next()) continue;
            auto relation = std::make_shared<MutableSessionTagRelation>(context);
            relation->setTagValue(value);
            relation->setSessionRid(static_cast<int64_t>(session->rid()));
            relation->insertObject(connection);
        }
    }
}

// Performs the step of exactly one version, with no fall-through, so a database at version 2
// reaches 5 only through separate calls with 3, 4 and 5.
void MailPersistentService::Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    if (!connection) return;
    switch (version) {
        case 2:
            upgradeFolderOrder(connection);
            break;
        case 3:
            RebuildSessionTagRelations(connection);
            break;
        case 4:
            insertLocalFolder(connection->getContext(), connection, kPersistedLocalFolders[3]);
            // Repeating the rebuild after version 3 creates no duplicates, because pairs already
            // stored are skipped.
            RebuildSessionTagRelations(connection);
            break;
        case 5:
            upgradeSignatureAttachments(connection);
            break;
        default:
            break;
    }
}

void MailPersistentService::PrepareLocalData(const std::shared_ptr<gem::Context>& context,
                                             const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                             const std::shared_ptr<Account>& account) {
    if (!connection) return;
    for (const auto& local : kPersistedLocalFolders) insertLocalFolder(context, connection, local);
    insertFlagTag(context, connection, kRedFlag);
    // Without an account, or with one of another protocol type, the tags end at "1"; protocol type
    // 0 gets "1", "2" and "11".
    if (!account || account->emailProtocolType() != 0) return;
    insertFlagTag(context, connection, kCompleteFlag);
    insertFlagTag(context, connection, kImportantFlag);
}

// Folder rows, and so the local folders, are not touched, but the flag tags go with the other tags
// and come back only when PrepareLocalData runs again.
void MailPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    Session::deleteWithCondition(kAllRows, connection);
    // Depends on the triggers being installed: MailBody and Attachment are not cleared by name
    // here, so without them those rows would outlive their mails.
    Mail::deleteWithCondition(kAllRows, connection);
    Tag::deleteWithCondition(kAllRows, connection);
    MailReceiver::deleteWithCondition(kAllRows, connection);
    SessionFolderRelation::deleteWithCondition(kAllRows, connection);
    MailAttendeeRelation::deleteWithCondition(kAllRows, connection);
    CrawlerItemTask::deleteWithCondition(kAllRows, connection);
    // The mail trigger has already removed the relations of the mails deleted above; this also
    // takes rows whose mail was no longer there.
    MailTagRelation::deleteWithCondition(kAllRows, connection);
    SessionTagRelation::deleteWithCondition(kAllRows, connection);
}

}  // namespace wan
