/*
 * Applies the contact items of a sync answer to the local database. The first item of a batch
 * loads the contact folders into a list belonging to the thread, the creates look their folders up
 * there, and the last item trims the recent folder and clears the list, so a batch has to stay on
 * one thread. A full sync first deletes the folder's rows, sparing those with local changes. The
 * same parsing also builds search results that are not stored. Database errors are reported by
 * marking the store as failed.
 */
#include "src/contact/sync/contact_sync_entity.h"

#include <string>
#include <utility>

#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "driver/util/pinyin.h"
#include "src/contact/item/contact_name_forms.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/task/contact_pending_changes.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/sync/sync_item_reading.h"

namespace wan {

namespace {

constexpr const char* kContactSyncEntityModule = "ContactSyncEntity";
// For types 100 and 104 the item itself names its folder, and one contact is kept per item id. In
// the other folders a contact belongs to the folder being synced. Type 101 is also kept to a
// maximum length.
constexpr int32_t kPersonalFolder = 100;
constexpr int32_t kRecentFolder = 101;
constexpr int32_t kSecondPersonalFolder = 104;

// The folders whose items are applied: every contact folder type the sync
// dispatcher hands over (100 to 106), the profile folder 103 included.
const std::vector<int32_t>& contactFolderTypes() {
    static const std::vector<int32_t> types{100, 104, 101, 102, 103, 105, 106};
    return types;
}

// The contact folders of the answer being applied on this write thread.
thread_local std::vector<std::shared_ptr<Folder>> tBatchFolders;

// Null when the context is not a store context; the callers then leave the database alone.
std::shared_ptr<SyncBizStoreContext> storeOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

// Null when the folder was not loaded for this batch, which is also the case outside a batch.
std::shared_ptr<Folder> batchFolderWithRid(uint64_t rid) {
    for (const auto& folder : tBatchFolders) {
        if (folder && folder->rid() == rid) return folder;
    }
    return nullptr;
}

std::shared_ptr<Folder> batchFolderWithId(const std::string& folderId) {
    for (const auto& folder : tBatchFolders) {
        if (folder && folder->folderID() == folderId) return folder;
    }
    return nullptr;
}

// Present: the member exists and is not null.
bool present(const json11::Json& value) { return !value.is_null(); }

// Gives the section letter: "zhang" gives "Z", while "42" and an empty text give "#". Only the
// first byte counts, so a text that starts with a non-ASCII character goes under "#" too.
std::string groupLetterOf(const std::string& pinyin) {
    if (pinyin.empty()) return "#";
    char first = pinyin[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    return first >= 'A' && first <= 'Z' ? std::string(1, first) : "#";
}

// The account whose answer is applied: the name of its database.
std::string accountOf(const std::shared_ptr<SyncBizStoreContext>& store) {
    return store && store->database ? store->database->name() : std::string();
}

// Null both when there is no query and when it has no row. Any further rows are ignored.
std::shared_ptr<Contact> firstContact(const std::shared_ptr<gem::SQLQuery>& query) {
    if (!query || !query->next()) return nullptr;
    return Contact::objectFromQuery(query, 0, false);
}

// Stops at the first row that cannot be inserted and returns false, which callers turn into a
// failed store. An empty list succeeds.
bool writeExtensions(const std::shared_ptr<SyncBizStoreContext>& store,
                     const std::vector<std::shared_ptr<MutableBadKeyValue>>& extensions) {
    for (const auto& row : extensions) {
        if (row->rid() == 0) row->addToContext(store->database);
        if (!row->insertObject(store->connection)) return false;
    }
    return true;
}

}  // namespace

// Copies the item's members into the row and returns its extension fields unsaved. Most members
// that are absent or null leave the stored value alone, so an item can carry a partial change. A
// member that is present but not text reads as empty and clears a plain text field. The row must
// already have its rid, because the extensions are tied to it here.
std::vector<std::shared_ptr<MutableBadKeyValue>> ContactSyncEntity::ApplyItemJson(
    const json11::Json& item, MutableContact& row, const std::shared_ptr<gem::Context>& database) {
    // The id is taken even when absent: the row then gets an empty item id.
    row.setItemID(item["itemId"].string_value());
    // Absent, null and 0 give type 1; every other number gives 2.
    row.setType(present(item["type"]) && item["type"].int_value() != 0 ? 2 : 1);
    if (present(item["avatarAddr"])) row.setAvatarID(item["avatarAddr"].string_value());
    const std::string formerName = row.name();
    std::string name = formerName;
    if (present(item["name"])) name = item["name"].string_value();
    row.setName(name);
    // The name parts need real text. Any other kind of value leaves the stored part as it is.
    if (item["firstName"].is_string()) row.setFirstName(item["firstName"].string_value());
    if (item["middleName"].is_string()) row.setMiddleName(item["middleName"].string_value());
    if (item["lastName"].is_string()) row.setLastName(item["lastName"].string_value());
    std::string email = row.email();
    if (present(item["email"])) email = item["email"].string_value();
    row.setEmail(email);
    // A contact without a name is shown by its address, so an item that brings only a new address
    // can change the display name as well.
    row.setDisplayName(!name.empty() ? name : email);
    if (present(item["mobile"])) row.setMobile(item["mobile"].string_value());
    // A renamed contact whose item brings no pinyin takes the new name's:
    // the stored one would keep it under its former letter and search keys.
    const bool renamed = name != formerName;
    std::string pinyin = renamed ? std::string() : row.pinYinName();
    if (present(item["nameInPinyin"])) pinyin = item["nameInPinyin"].string_value();
    std::string jianpin = renamed ? std::string() : row.jianPinName();
    if (present(item["nameInJianpin"])) jianpin = item["nameInJianpin"].string_value();
    // Reached with an empty form when the contact was renamed, had none stored, or the item sent
    // an empty one. If "Anna" becomes "Bella" without pinyin, the old form is dropped and a new
    // one is made from "Bella". Without a name it stays empty and the group becomes "#".
    if (pinyin.empty() && !name.empty()) pinyin = ContactPinyinOf(name);
    if (jianpin.empty() && !name.empty()) jianpin = ContactJianpinOf(name);
    row.setPinYinName(pinyin);
    row.setJianPinName(jianpin);
    row.setGroupName(groupLetterOf(pinyin));
    if (present(item["remark"])) row.setRemark(item["remark"].string_value());
    std::vector<std::shared_ptr<MutableBadKeyValue>> extensions;
    if (present(item["extend"])) {
        // An empty array gives no extensions, just like a missing member. The caller has to check
        // the member itself to tell "remove all" from "unchanged".
        for (const auto& field : item["extend"].array_items()) {
            auto extension = std::make_shared<MutableBadKeyValue>(database);
            extension->setFlag(field["flag"].int_value());
            extension->setKey(field["name"].string_value());
            extension->setValue(field["value"].string_value());
            extension->setBelongToRID(row.rid());
            extensions.push_back(std::move(extension));
        }
    }
    if (present(item["aliases"])) {
        // The aliases form a set, so repeated ones collapse. The account lists below keep their
        // order and their repeats.
        std::set<std::string> aliases;
        for (const auto& alias : item["aliases"].array_items()) aliases.insert(alias.string_value());
        row.setAliases(std::move(aliases));
    }
    if (present(item["popAccounts"])) {
        std::vector<std::string> accounts;
        for (const auto& account : item["popAccounts"].array_items()) {
            accounts.push_back(account["popAccount"].string_value());
        }
        row.setPopAccounts(std::move(accounts));
    }
    if (present(item["smtpAccounts"])) {
        std::vector<std::string> accounts;
        for (const auto& account : item["smtpAccounts"].array_items()) {
            accounts.push_back(account["smtpAccount"].string_value());
        }
        row.setSmtpAccounts(std::move(accounts));
    }
    if (present(item["departmentId"])) row.setDepartmentId(item["departmentId"].string_value());
    return extensions;
}

// Returns the reason an item cannot be used, or null. Only a full sync requires the id: elsewhere
// OnDelete ignores an item without one, and OnCreate takes it as a new contact in the personal
// folders.
const char* ContactSyncEntity::UnreadableItem(const json11::Json& item, int32_t, bool fullSync) const {
    if (fullSync && !isIdText(item["itemId"])) return "a contact without a text itemId";
    return nullptr;
}

void ContactSyncEntity::OnItemBegin(const std::shared_ptr<SyncContext>& context, bool first) {
    if (!first) return;
    // Cleared before loading, so folders left by a batch that did not reach its last item cannot
    // be used for this one.
    tBatchFolders.clear();
    if (auto store = storeOf(context)) tBatchFolders = GetFoldersWithTypes(store->connection, contactFolderTypes());
}

// Works only at the end of the batch, when every item has been inserted, so the count covers the
// whole answer. Only the recent folder is trimmed.
void ContactSyncEntity::OnItemEnd(const std::shared_ptr<SyncContext>& context, bool last) {
    if (!last) return;
    auto store = storeOf(context);
    const uint64_t folderRID = static_cast<uint64_t>(context->folderRID());
    auto folder = batchFolderWithRid(folderRID);
    if (store && folder && folder->type() == kRecentFolder) {
        auto count = gem::SQLQuery::prepare(store->connection, "SELECT COUNT(rid) FROM Contact WHERE folderRID = ?",
                                            false);
        if (count) {
            count->bind(folderRID);
            const int64_t n = count->next() ? count->int64ValueAtIndex(0) : 0;
            // The surplus is the exact number to delete: with 3 rows more than the limit, the 3
            // lowest rids go. At the limit nothing is deleted.
            if (n > kRecentLimit) {
                // The oldest rows (lowest rids) go; their extension rows with them.
                const bool trimmed = Contact::deleteWithCondition(
                    "rid in (SELECT rid FROM Contact WHERE folderRID = ? ORDER BY rid ASC LIMIT " +
                        std::to_string(n - kRecentLimit) + ")",
                    store->connection, [folderRID](gem::SQLQuery& q) { q.bind(folderRID); });
                if (!trimmed) store->MarkFailed("recent contacts not trimmed");
            }
        }
    }
    tBatchFolders.clear();
}

// Empties the folder before the full list is applied, so contacts the service no longer has
// disappear. It does not use the batch's folder list and therefore does not depend on OnItemBegin
// having run.
void ContactSyncEntity::OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    const uint64_t folderRID = static_cast<uint64_t>(context->folderRID());
    LogInfo(kContactSyncEntityModule, "OnFullSyncBegin", "", "<Sync> full sync of contact folder %llu",
            static_cast<unsigned long long>(folderRID));
    // A contact made here whose creation has not been answered yet has no
    // item id; the service's full list cannot hold it, so it stays. So does
    // one whose change is still on its way up, or waits to be sent again.
    const auto held = ContactPendingChanges::Instance().HeldRows(accountOf(store));
    std::string condition = "folderRID = ? AND itemID != '' AND unsentChange = 0";
    // One placeholder per held row: three give "AND rid NOT IN (?, ?, ?)". With none the clause is
    // left out, since a lone placeholder would have no value bound to it.
    if (!held.empty()) {
        condition += " AND rid NOT IN (?";
        for (size_t i = 1; i < held.size(); ++i) condition += ", ?";
        condition += ")";
    }
    const bool deleted = Contact::deleteWithCondition(condition, store->connection, [&](gem::SQLQuery& q) {
        // The folder is bound first because its placeholder comes first in the condition; the held
        // rids follow in the same number as the placeholders.
        q.bind(folderRID);
        for (uint64_t rid : held) q.bind(rid);
    });
    if (!deleted) store->MarkFailed("contacts of the folder not deleted");
}

// Inserts the item or updates the row that already has its id. The steps are: choose the target
// folder, leave locally held contacts alone, find the existing row, then write. An item whose
// folder is not in the batch list is skipped without marking the store as failed.
void ContactSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    const uint64_t syncFolderRID = static_cast<uint64_t>(context->folderRID());
    auto syncFolder = batchFolderWithRid(syncFolderRID);
    if (!syncFolder) return;
    const std::string itemID = item_["itemId"].string_value();
    const int32_t syncType = syncFolder->type();
    const bool personal = syncType == kPersonalFolder || syncType == kSecondPersonalFolder;

    const std::string account = accountOf(store);
    auto& pending = ContactPendingChanges::Instance();
    std::shared_ptr<Folder> target = syncFolder;
    std::shared_ptr<Contact> existing;
    if (personal) {
        // The folder being synced is not necessarily the contact's own, so the item's folder id
        // decides. An id that matches no loaded folder drops the item.
        target = batchFolderWithId(item_["folderId"].string_value());
        if (!target) return;
        // A contact deleted here whose delete is still on its way up.
        if (pending.IsHeldItem(account, itemID, target->rid())) return;
        // An item without an id is a new contact; it must not take over a
        // row made here that waits for its own id.
        if (!itemID.empty()) {
            // The search is not limited to the target folder, so a contact moved on the service is
            // found where it was. Row 5 in folder 2 whose item now names folder 3 is updated to
            // folder 3 and keeps its rid, and with it its extension rows.
            auto query = Contact::queryWithCondition("itemID = ?", store->connection, true);
            if (query) query->bind(itemID);
            existing = firstContact(query);
            if (query) query->reset();
        }
    } else {
        if (pending.IsHeldItem(account, itemID, syncFolderRID)) return;
        if (syncType == kRecentFolder) {
            // The old row goes so that the item is inserted as a new one. An update would keep the
            // old rid, and OnItemEnd trims the lowest rids first, so a contact just used again
            // could be cut as an old one.
            const bool removed = Contact::deleteWithCondition(
                "itemID = ? AND folderRID = ?", store->connection, [&](gem::SQLQuery& q) {
                    q.bind(itemID);
                    q.bind(syncFolderRID);
                });
            if (!removed) return store->MarkFailed("recent contact not replaced");
        }
        auto query = Contact::queryWithCondition("itemID = ? AND folderRID = ?", store->connection, true);
        if (query) {
            query->bind(itemID);
            query->bind(syncFolderRID);
        }
        existing = firstContact(query);
        if (query) query->reset();
    }

    // The edit waiting for the service stays until the service has it, or
    // the user drops it.
    if (existing && (pending.IsHeldRow(account, existing->rid()) || existing->unsentChange() != 0)) return;
    if (existing) {
        auto row = existing->mutableCopy();
        // Taken before the item is applied, since the comparison below needs the name as it was
        // stored.
        const std::string formerDisplayName = row->displayName();
        row->setFolderRID(target->rid());
        auto extensions = ApplyItemJson(item_, *row, store->database);
        // Without changed columns there is nothing to write, and the update is skipped. The
        // extensions are still handled below, because they are separate rows.
        if (row->changeBits() != 0 && !row->updateObject(store->connection)) {
            return store->MarkFailed("contact not updated");
        }
        if (personal && row->displayName() != formerDisplayName) {
            const std::string email = row->email();
            // Posted only after the commit, so a listener that reads the contact finds the new
            // name and nothing is announced for a change not yet stored. The closure runs later
            // and so carries its own copy of the address.
            store->RunAfterCommit([email] {
                if (auto center = NotificationCenter::defaultCenter()) {
                    center->postNotification(kContactChanged,
                                             {{"data", json11::Json::array{json11::Json::object{{"email", email}}}}});
                }
            });
        }
        // The fields are replaced as a whole. An empty list removes them all, while an item
        // without the member leaves the stored ones untouched.
        if (present(item_["extend"])) {
            const uint64_t rid = row->rid();
            if (!BadKeyValue::deleteWithCondition("belongToRID = ?", store->connection,
                                                  [rid](gem::SQLQuery& q) { q.bind(rid); }) ||
                !writeExtensions(store, extensions)) {
                return store->MarkFailed("contact fields not replaced");
            }
        }
        return;
    }
    auto row = std::make_shared<MutableContact>(store->database);
    // Set before the insert, because the item does not set the row's folder itself.
    row->setFolderRID(target->rid());
    auto extensions = ApplyItemJson(item_, *row, store->database);
    // The contact is inserted before its extension rows; if that fails, no extensions are written.
    if (!row->insertObject(store->connection) || !writeExtensions(store, extensions)) {
        store->MarkFailed("contact not inserted");
    }
}

// Removes the contact only from the folder being synced; a row with the same item id in another
// folder stays. An id that matches nothing is not an error.
void ContactSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    const uint64_t folderRID = static_cast<uint64_t>(context->folderRID());
    const std::string itemID = item_["itemId"].string_value();
    // An empty id would name every contact of the folder whose create is
    // still on its way up.
    if (itemID.empty()) return;
    // A contact whose own change is still pending is left for that change to settle.
    if (ContactPendingChanges::Instance().IsHeldItem(accountOf(store), itemID, folderRID)) return;
    // The extension rows go with the row (table trigger). An edit the
    // service refused stays: it is the user's to send again or drop.
    const bool deleted = Contact::deleteWithCondition("folderRID = ? AND itemID = ? AND unsentChange = 0",
                                                      store->connection,
                                                      [&](gem::SQLQuery& q) {
                                                          q.bind(folderRID);
                                                          q.bind(itemID);
                                                      });
    if (!deleted) store->MarkFailed("contact not deleted");
}

// Builds a contact from the item for display and keeps it in memory: nothing is inserted. No
// stored row is consulted, so members the item lacks stay at their defaults. The extension fields
// are parsed too, but the returned list is discarded.
void ContactSyncEntity::ParseSearchResult(const std::shared_ptr<gem::Context>& database) {
    auto row = std::make_shared<MutableContact>(database);
    ApplyItemJson(item_, *row, database);
    searchResult_ = std::move(row);
}

}  // namespace wan
