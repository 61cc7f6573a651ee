// Folder look-ups that the sync engine and the folder kit share: the two
// fixed maps between the service's folder types and the local ones, and the
// queries by service folder id and type and for the mail folders.
//
// The queries read on the connection they are given, inside a job on its
// queue; the maps may be used from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folder.h"
#include "gem/connection.h"

namespace wan {

// Local folder types the kits use by name.
enum LocalFolderType : int32_t {
    kLocalFolderInbox = 0,
    kLocalFolderRecentRead = 1,
    kLocalFolderFlagged = 2,
    kLocalFolderDrafts = 3,
    kLocalFolderSent = 4,
    kLocalFolderTrash = 5,
    kLocalFolderSpam = 6,
    kLocalFolderOutbox = 7,
    kLocalFolderUserMail = 8,
    kLocalFolderInComposing = 9,
    kLocalFolderSavedSearch = 10,
    kLocalFolderGlobalUnread = 11,
    kLocalFolderSentRecycler = 12,
    kLocalFolderContacts = 100,
    kLocalFolderProfile = 103,  // the account's profile item
    kLocalFolderSignature = 500,
    kLocalFolderOfSpace = 600,
};

// The local type of a service folder type; -1 when the map has no entry.
int32_t LocalFolderTypeFromServerType(int32_t serverType);
// The service type of a local folder type; -1 when the map has no entry
// (the folders that exist only on this computer, among others).
int32_t ServerFolderTypeFromLocalType(int32_t localType);

// The folder with that service id and local type, or null.
std::shared_ptr<Folder> GetFolderWithFolderIdAndType(const std::shared_ptr<gem::Connection>& connection,
                                                     const std::string& folderId, int32_t type);
// Every mail folder (local types 0 to 8), in the database's order.
std::vector<std::shared_ptr<Folder>> GetMailFolders(const std::shared_ptr<gem::Connection>& connection);

}  // namespace wan
