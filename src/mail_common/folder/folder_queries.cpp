#include "src/mail_common/folder/folder_queries.h"

#include <cstdio>

#include "gem/sql_query.h"

namespace wan {

namespace {

// The rows of a prepared Folder query with its values bound by `bind`.
template <class Bind>
std::vector<std::shared_ptr<Folder>> rowsWhere(const std::shared_ptr<gem::Connection>& connection,
                                               const std::string& condition, Bind&& bind) {
    auto query = Folder::queryWithCondition(condition, connection, false);
    if (!query) return {};
    bind(*query);
    return Folder::objectsFromQuery(query);
}

template <class Bind>
std::shared_ptr<Folder> firstRowWhere(const std::shared_ptr<gem::Connection>& connection, const char* condition,
                                      Bind&& bind) {
    auto query = Folder::queryWithCondition(condition, connection, true);
    if (!query) return nullptr;
    bind(*query);
    auto row = query->next() ? Folder::objectFromQuery(query, 0, true) : nullptr;
    // The statement is kept for the transaction: leave it finished.
    query->reset();
    return row;
}

// "1 = 1", then " AND (term OR term ...)" for a non-empty list.
std::string anyOf(const char* term, size_t count) {
    std::string condition = "1 = 1";
    if (count == 0) return condition;
    condition += " AND (";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) condition += " OR ";
        condition += term;
    }
    condition += ")";
    return condition;
}

}  // namespace

int32_t FolderKindOfType(int32_t localType) {
    if (localType < 9) return kFolderKindMail;
    if (localType < 107) return kFolderKindContacts;
    return kFolderKindCalendar;
}

int32_t FolderKindOfFolder(const std::shared_ptr<Folder>& folder) {
    return folder ? FolderKindOfType(folder->type()) : kFolderKindMail;
}

void SetFolderTypeFromServerType(const std::shared_ptr<MutableFolder>& folder, int32_t serverType) {
    if (!folder) return;
    folder->setType(LocalFolderTypeFromServerType(serverType));
    if (serverType == 2) folder->setShouldPush(true);
}

std::string FolderTypeParam(int32_t kind) {
    switch (kind) {
        case kFolderKindMail:
            return "1";
        case kFolderKindContacts:
            return "2";
        default:
            return "";
    }
}

std::string StandardFolderName(int32_t localType) {
    switch (localType) {
        case kLocalFolderInbox:
            return "INBOX";
        case kLocalFolderDrafts:
            return "DRAFTS";
        case kLocalFolderSent:
            return "SENT";
        case kLocalFolderTrash:
            return "Deleted Messages";
        case kLocalFolderSpam:
            return "SPAM";
        default:
            return "";
    }
}

std::shared_ptr<Folder> GetFolderWithType(const std::shared_ptr<gem::Connection>& connection, int32_t type) {
    return firstRowWhere(connection, "type = ?", [&](gem::SQLQuery& q) { q.bind(type); });
}

std::shared_ptr<Folder> GetFolderWithFolderId(const std::shared_ptr<gem::Connection>& connection,
                                              const std::string& folderId) {
    return firstRowWhere(connection, "folderID = ?", [&](gem::SQLQuery& q) { q.bind(folderId); });
}

std::vector<std::shared_ptr<Folder>> GetFoldersWithType(const std::shared_ptr<gem::Connection>& connection,
                                                        int32_t type) {
    return rowsWhere(connection, "type = ?", [&](gem::SQLQuery& q) { q.bind(type); });
}

std::vector<std::shared_ptr<Folder>> GetFoldersWithTypes(const std::shared_ptr<gem::Connection>& connection,
                                                         const std::vector<int32_t>& types) {
    return rowsWhere(connection, anyOf("type = ?", types.size()), [&](gem::SQLQuery& q) {
        for (int32_t type : types) q.bind(type);
    });
}

std::vector<std::shared_ptr<Folder>> GetFoldersWithFolderIds(const std::shared_ptr<gem::Connection>& connection,
                                                             const std::vector<std::string>& folderIds) {
    return rowsWhere(connection, anyOf("folderID = ?", folderIds.size()), [&](gem::SQLQuery& q) {
        for (const auto& id : folderIds) q.bind(id);
    });
}

std::vector<std::shared_ptr<Folder>> GetPushFolders(const std::shared_ptr<gem::Connection>& connection,
                                                    bool withInbox) {
    if (withInbox) {
        return rowsWhere(connection, "(type <= ? AND shouldPush = 1) OR type = ?", [](gem::SQLQuery& q) {
            q.bind(int32_t{kLocalFolderUserMail});
            q.bind(int32_t{kLocalFolderInbox});
        });
    }
    return rowsWhere(connection, "type <= ? AND shouldPush = 1",
                     [](gem::SQLQuery& q) { q.bind(int32_t{kLocalFolderUserMail}); });
}

bool HasChildFolder(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId) {
    // Asked once per folder by every order recalculation: keep it compiled
    // for the transaction.
    auto query = gem::SQLQuery::prepare(connection, "SELECT 1 FROM Folder WHERE parentID = ? LIMIT 1", true);
    if (!query) return false;
    query->bind(folderId);
    const bool found = query->next();
    query->reset();
    return found;
}

int32_t CountChildFolders(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId) {
    auto query = gem::SQLQuery::prepare(connection, "SELECT COUNT(*) FROM Folder WHERE parentID = ?", false);
    if (!query || !connection) return -1;
    const uint64_t failures = connection->statementFailures();
    query->bind(folderId);
    const bool found = query->next();
    if (!found || connection->statementFailures() != failures) return -1;
    return query->int32ValueAtIndex(0);
}

int32_t CountItemsInFolder(const std::shared_ptr<gem::Connection>& connection, int32_t kind,
                           const std::shared_ptr<Folder>& folder) {
    if (!folder || !connection) return -1;
    // The table name is one of three constants, never outside text.
    const char* table = kind == kFolderKindCalendar ? "Calendar" : kind == kFolderKindContacts ? "Contact" : "Mail";
    char sql[96];
    std::snprintf(sql, sizeof sql, "SELECT COUNT(*) FROM %s WHERE %s", table, "folderRID = ?");
    auto query = gem::SQLQuery::prepare(connection, sql, false);
    if (!query) return -1;
    const uint64_t failures = connection->statementFailures();
    query->bind(folder->rid());
    const bool found = query->next();
    if (connection->statementFailures() != failures) return -1;
    return found ? query->int32ValueAtIndex(0) : 0;
}

bool IsSameFolder(const std::shared_ptr<Folder>& a, const std::shared_ptr<Folder>& b) {
    if (!a || !b) return !a && !b;
    return a->type() == b->type() && a->folderID() == b->folderID();
}

bool FolderCanLoadMore(const std::shared_ptr<Folder>& folder) {
    if (!folder) return false;
    if (folder->mailCountInServer() == 0) return false;
    if (folder->hasMore()) return true;
    if (folder->isLocalFolder()) return false;
    if (!folder->syncKey().empty()) return false;
    return folder->oldestItemID().empty();
}

void UpdateUnreadFolderCount(const std::shared_ptr<gem::Connection>& connection) {
    UpdateUnreadFolderCount(connection, GetMailFolders(connection));
}

void UpdateUnreadFolderCount(const std::shared_ptr<gem::Connection>& connection,
                             const std::vector<std::shared_ptr<Folder>>& mailFolders) {
    int32_t sum = 0;
    for (const auto& folder : mailFolders) {
        const int32_t type = folder->type();
        if (folder->isLocalFolder() || type == kLocalFolderDrafts || type == kLocalFolderTrash ||
            type == kLocalFolderSpam) {
            continue;
        }
        sum += static_cast<int32_t>(folder->unreadCount());
    }
    auto unread = GetFolderWithType(connection, kLocalFolderGlobalUnread);
    if (!unread || unread->unreadCount() == sum) return;
    auto copy = unread->mutableCopy();
    copy->setUnreadCount(sum);
    copy->updateObject(connection);
}

void SetFolderFavorite(const std::shared_ptr<gem::Connection>& connection, const std::shared_ptr<Folder>& folder,
                       bool isFavorited, int64_t order) {
    if (!connection || !folder) return;
    auto copy = folder->mutableCopy();
    copy->setIsFavorited(isFavorited);
    copy->setOrderAtFavorite(isFavorited ? order : -1);
    copy->updateObject(connection);
}

void SetFolderFavoriteWithFolderId(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId,
                                   bool isFavorited, int64_t order) {
    SetFolderFavorite(connection, GetFolderWithFolderId(connection, folderId), isFavorited, order);
}

void SetFolderFavoriteWithType(const std::shared_ptr<gem::Connection>& connection, int32_t type, bool isFavorited,
                               int64_t order) {
    SetFolderFavorite(connection, GetFolderWithType(connection, type), isFavorited, order);
}

std::string MakeSpaceBizType(const std::string& name, const std::string& owner) {
    return owner.empty() ? "A/" + name : "P" + owner + "/" + name;
}

}  // namespace wan
