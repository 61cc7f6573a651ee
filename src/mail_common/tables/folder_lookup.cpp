#include "src/mail_common/tables/folder_lookup.h"

#include <array>
#include <utility>

#include "gem/sql_query.h"

namespace wan {

namespace {

// (local type, service type): a one-to-one map, read in both directions.
constexpr std::array<std::pair<int32_t, int32_t>, 19> kFolderTypePairs{{
    {0, 2},     {3, 3},     {4, 5},     {5, 4},     {6, 6},     {8, 12},    {100, 9},
    {101, 15},  {102, 16},  {103, 17},  {104, 14},  {200, 8},   {203, 13},  {300, 30},
    {301, 31},  {400, 41},  {401, 42},  {402, 43},  {500, 21},
}};

}  // namespace

int32_t LocalFolderTypeFromServerType(int32_t serverType) {
    for (const auto& [local, server] : kFolderTypePairs) {
        if (server == serverType) return local;
    }
    return -1;
}

int32_t ServerFolderTypeFromLocalType(int32_t localType) {
    for (const auto& [local, server] : kFolderTypePairs) {
        if (local == localType) return server;
    }
    return -1;
}

std::shared_ptr<Folder> GetFolderWithFolderIdAndType(const std::shared_ptr<gem::Connection>& connection,
                                                     const std::string& folderId, int32_t type) {
    auto query = Folder::queryWithCondition("folderID = ? AND type = ?", connection, true);
    if (!query) return nullptr;
    query->bind(folderId);
    query->bind(type);
    if (!query->next()) return nullptr;
    auto row = Folder::objectFromQuery(query, 0, true);
    // A statement reused later in the job starts from a finished state.
    query->reset();
    return row;
}

std::vector<std::shared_ptr<Folder>> GetMailFolders(const std::shared_ptr<gem::Connection>& connection) {
    auto query = Folder::queryWithCondition("type <= ? and type >= ?", connection, false);
    if (!query) return {};
    query->bind(int32_t{kLocalFolderUserMail});
    query->bind(int32_t{kLocalFolderInbox});
    return Folder::objectsFromQuery(query);
}

}  // namespace wan
