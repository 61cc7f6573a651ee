// Folder reads, type translations and small one-row updates that every
// folder component and many other kits use.
//
// The type maps and the look-ups by service id and type and for the mail
// folders live with the Folder table (tables/folder_lookup.h, included here);
// this header adds the rest. Conditions are constants with "?" placeholders
// and every value is bound.
//
// Threads: the functions that take a connection run inside a job on that
// connection's queue; the writes need a read-write connection. The pure
// functions may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folder.h"
#include "gem/connection.h"
#include "src/mail_common/tables/folder_lookup.h"

namespace wan {

// What a folder holds, as the folder tasks and their requests name it.
enum FolderKind : int32_t {
    kFolderKindMail = 0,
    kFolderKindContacts = 1,
    kFolderKindCalendar = 2,
};

// The one rule from a local folder type to its kind: mail below 9, contacts
// below 107, calendar otherwise. Every folder task and agent uses it, so a
// folder is never sent to the service as another kind than it is.
int32_t FolderKindOfType(int32_t localType);
// The kind of a row (mail for a null row).
int32_t FolderKindOfFolder(const std::shared_ptr<Folder>& folder);

// ---- type translation

// Sets the row's type to the local type of `serverType` (-1 when unknown);
// the inbox (server type 2) is also marked for push. Nothing for a null row.
void SetFolderTypeFromServerType(const std::shared_ptr<MutableFolder>& folder, int32_t serverType);
// The "folderType" parameter of the create, rename and delete requests:
// "1" for mail, "2" for contacts, "" for any other kind.
std::string FolderTypeParam(int32_t kind);
// "INBOX", "DRAFTS", "SENT", "Deleted Messages", "SPAM" for local types 0,
// 3, 4, 5 and 6; "" for every other type.
std::string StandardFolderName(int32_t localType);

// ---- single-row reads (null when no row matches; the first row the
// database gives when several do)

std::shared_ptr<Folder> GetFolderWithType(const std::shared_ptr<gem::Connection>& connection, int32_t type);
std::shared_ptr<Folder> GetFolderWithFolderId(const std::shared_ptr<gem::Connection>& connection,
                                              const std::string& folderId);

// ---- list reads (in the database's order)

std::vector<std::shared_ptr<Folder>> GetFoldersWithType(const std::shared_ptr<gem::Connection>& connection,
                                                        int32_t type);
// Rows of any of the types; every row when the list is empty.
std::vector<std::shared_ptr<Folder>> GetFoldersWithTypes(const std::shared_ptr<gem::Connection>& connection,
                                                         const std::vector<int32_t>& types);
// Rows with any of the service ids; every row when the list is empty.
std::vector<std::shared_ptr<Folder>> GetFoldersWithFolderIds(const std::shared_ptr<gem::Connection>& connection,
                                                             const std::vector<std::string>& folderIds);
// Mail folders (types up to 8) marked for push; with `withInbox` also every
// inbox, marked or not.
std::vector<std::shared_ptr<Folder>> GetPushFolders(const std::shared_ptr<gem::Connection>& connection, bool withInbox);

// ---- counts and tests

// Whether some row names `folderId` as its parent.
bool HasChildFolder(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId);
// The number of rows that name `folderId` as their parent; -1 when the
// count could not be read (a caller must not take that for "none").
int32_t CountChildFolders(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId);
// The number of item rows of the folder: calendar rows for kind 2, contact
// rows for kind 1, mails for any other kind. -1 when the count could not be
// read (no such table, a failed statement, no folder).
int32_t CountItemsInFolder(const std::shared_ptr<gem::Connection>& connection, int32_t kind,
                           const std::shared_ptr<Folder>& folder);
// Both null, or both present with the same type and service id.
bool IsSameFolder(const std::shared_ptr<Folder>& a, const std::shared_ptr<Folder>& b);
// Whether the service may still hold items of the folder that are not
// stored here.
bool FolderCanLoadMore(const std::shared_ptr<Folder>& folder);

// ---- writes (read-write connection)

// Sets the unread folder's count (type 11) to the sum of the unread counts
// of the server mail folders other than drafts, trash and spam; writes only
// when it changed, nothing without an unread folder.
void UpdateUnreadFolderCount(const std::shared_ptr<gem::Connection>& connection);
// The same over mail folders the caller read already (`GetMailFolders` in
// the same job, with nothing written to them since but the tree's columns).
void UpdateUnreadFolderCount(const std::shared_ptr<gem::Connection>& connection,
                             const std::vector<std::shared_ptr<Folder>>& mailFolders);
// Marks or unmarks a favourite; `order` is stored only when marking (-1
// otherwise). Nothing for a null folder or connection.
void SetFolderFavorite(const std::shared_ptr<gem::Connection>& connection, const std::shared_ptr<Folder>& folder,
                       bool isFavorited, int64_t order);
void SetFolderFavoriteWithFolderId(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId,
                                   bool isFavorited, int64_t order);
void SetFolderFavoriteWithType(const std::shared_ptr<gem::Connection>& connection, int32_t type, bool isFavorited,
                               int64_t order);

// ---- space keys

// The Space row's bizType of a space: "P" + owner + "/" + name with an
// owner, "A/" + name without.
std::string MakeSpaceBizType(const std::string& name, const std::string& owner);

}  // namespace wan
