#include "src/mail_common/profile/profile_sync_entity.h"

#include <cstdint>
#include <set>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"

namespace wan {

namespace {

constexpr const char* kProfileSyncEntityModule = "ProfileSyncEntity";

SyncBizStoreContext* profileStoreOf(const std::shared_ptr<SyncContext>& context) {
    return dynamic_cast<SyncBizStoreContext*>(context.get());
}

// The string values of an array's elements, or of one member of each.
std::vector<std::string> strings(const json11::Json& array, const char* member = nullptr) {
    std::vector<std::string> out;
    for (const auto& element : array.array_items()) {
        out.push_back(member ? element[member].string_value() : element.string_value());
    }
    return out;
}

// The stored profile rows with this item id.
std::shared_ptr<AccountProfile> storedWithItemId(const std::string& condition, const std::string& itemId,
                                                 const std::shared_ptr<gem::Connection>& connection) {
    auto query = AccountProfile::queryWithCondition(condition, connection);
    if (!query) return nullptr;
    query->bind(itemId);
    return query->next() ? AccountProfile::objectFromQuery(query, 0, true) : nullptr;
}

// Whether the folder being synced still exists; the row is dropped when not.
bool folderStillThere(const std::shared_ptr<SyncContext>& context, SyncBizStoreContext& store) {
    return Folder::objectWithRID(static_cast<uint64_t>(context->folderRID()), store.connection) != nullptr;
}

}  // namespace

void ProfileSyncEntity::CopyColumns(const AccountProfile& from, MutableAccountProfile& to) {
    to.setAliases(from.aliases());
    to.setAvatarAddr(from.avatarAddr());
    to.setItemId(from.itemId());
    to.setEmail(from.email());
    to.setName(from.name());
    to.setDefaultName(from.defaultName());
    to.setMailDisplayName(from.mailDisplayName());
    to.setDepartmentId(from.departmentId());
    to.setFaceCertifyEnabled(from.faceCertifyEnabled());
    to.setLoadFaceCertify(from.loadFaceCertify());
    to.setPopAccounts(from.popAccounts());
    to.setSmtpAccounts(from.smtpAccounts());
    to.setFriendDomains(from.friendDomains());
    to.setLimitAttachMaxSize(from.limitAttachMaxSize());
    to.setLimitRecipientCount(from.limitRecipientCount());
}

void ProfileSyncEntity::ParseItem(const json11::Json& item) {
    if (row_) return;
    auto row = std::make_shared<MutableAccountProfile>();
    row->setEmail(item["email"].string_value());
    row->setName(item["name"].string_value());
    row->setItemId(item["itemId"].string_value());
    row->setMailDisplayName(item["mailDisplayName"].string_value());
    row->setAvatarAddr(item["avatarAddr"].string_value());
    row->setFaceCertifyEnabled(item["faceCertifyEnabled"].bool_value());
    row->setDefaultName(item["defaultName"].string_value());
    row->setLimitAttachMaxSize(item["limitAttachMaxSize"].longLong_value());
    row->setLimitRecipientCount(item["limitRecipientCount"].int_value());
    row->setLoadFaceCertify(item["loadFaceCertify"].bool_value());
    if (item["departmentId"].is_string()) row->setDepartmentId(item["departmentId"].string_value());
    if (item["friendDomains"].is_array()) {
        std::set<std::string> domains;
        for (const auto& domain : item["friendDomains"].array_items()) domains.insert(domain.string_value());
        // The user's own domain is always a friend domain.
        const std::string own = zorvel::StringUtils::getEmailDomain(item["email"].string_value());
        if (!own.empty()) domains.insert(own);
        row->setFriendDomains(std::move(domains));
    }
    if (item["aliases"].is_array()) row->setAliases(strings(item["aliases"]));
    if (item["popAccounts"].is_array()) row->setPopAccounts(strings(item["popAccounts"], "popAccount"));
    if (item["smtpAccounts"].is_array()) row->setSmtpAccounts(strings(item["smtpAccounts"], "smtpAccount"));
    row_ = std::move(row);
}

void ProfileSyncEntity::OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) {
    auto* store = profileStoreOf(context);
    if (!store) return;
    zorvel::Logger::info("ProfileSyncEntity trigger full sync");
    for (const auto& stored : AccountProfile::allObjects(store->connection)) {
        if (stored && !stored->deleteObject(store->connection)) return store->MarkFailed("profile row not deleted");
    }
}

bool ProfileSyncEntity::ExistsLocally(const std::shared_ptr<SyncContext>& context) {
    auto* store = profileStoreOf(context);
    if (!store || !row_) return false;
    auto stored = storedWithItemId("itemId = ?", row_->itemId(), store->connection);
    if (!stored) return false;
    auto rewritten = stored->mutableCopy();
    CopyColumns(*row_, *rewritten);
    row_ = std::move(rewritten);
    return true;
}

void ProfileSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) {
    auto* store = profileStoreOf(context);
    if (!store || !row_) return;
    if (!folderStillThere(context, *store)) {
        row_.reset();
        return;
    }
    const auto existing = AccountProfile::allObjects(store->connection);
    if (!existing.empty()) {
        // A second profile row is kept all the same; the log shows it.
        LogError(kProfileSyncEntityModule, "on_create", "", "profile has already created. size = %d", static_cast<int>(existing.size()));
        for (const auto& row : existing) {
            LogError(kProfileSyncEntityModule, "on_create", "", "already profile id = %s", LogSafeText(row->itemId()).c_str());
        }
    }
    if (row_->rid() == 0) {
        // Bound to the user's database, with the next row id of the class.
        auto bound = std::make_shared<MutableAccountProfile>(store->database);
        CopyColumns(*row_, *bound);
        row_ = std::move(bound);
    }
    zorvel::Logger::info(FormatText("<Sync> dbContext(%x) = %s, Create Profile itemid = %s (rid = %llu)",
                                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(store->database.get())),
                                    store->database ? store->database->name().c_str() : "",
                                    LogSafeText(row_->itemId()).c_str(),
                                    static_cast<unsigned long long>(row_->rid())));
    if (!row_->insertObject(store->connection)) store->MarkFailed("profile row not inserted");
}

void ProfileSyncEntity::OnModify(const std::shared_ptr<SyncContext>& context) {
    auto* store = profileStoreOf(context);
    if (!store || !row_) return;
    if (!folderStillThere(context, *store)) {
        row_.reset();
        return;
    }
    zorvel::Logger::info(FormatText("<Sync> Modify Profile itemid = %s, rid = %lld",
                                    LogSafeText(row_->itemId()).c_str(), static_cast<long long>(row_->rid())));
    if (!row_->updateObject(store->connection)) store->MarkFailed("profile row not updated");
}

void ProfileSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    auto* store = profileStoreOf(context);
    if (!store || !row_) return;
    zorvel::Logger::info(FormatText("<Sync> Delete Profile itemid = %s", LogSafeText(row_->itemId()).c_str()));
    // Column names are case-insensitive in SQLite.
    auto stored = storedWithItemId("itemID = ?", row_->itemId(), store->connection);
    if (stored && !stored->deleteObject(store->connection)) store->MarkFailed("profile row not deleted");
}

}  // namespace wan
