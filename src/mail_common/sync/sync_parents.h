// What a kit syncs items into: a sync parent. Folder-like parents (mail
// folders, the account's own sync point, contact and calendar folders) go
// through the folder sync (`SyncServiceV1`), space-like parents (a space,
// or a scope inside one, under one data scope) through the space sync
// (`SyncServiceV2`).
//
// The services read a parent's sync point when they build a request and
// hand it the new one, inside the job that applies the answer, through the
// context's read-write connection; a parent therefore keeps its sync point
// in its row and reads it from there or from a copy it updates itself.
//
// Threads: the request side runs on the caller's thread; the update runs on
// the database's write queue. A parent lives as long as the lists that hold
// it (the caller's, pending requests, further passes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace wan {

class SyncContext;
class SyncV1Result;
class SyncV2Param;

class IAsSyncV1Parent {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~IAsSyncV1Parent() = default;

    // Empty before the first sync.
    virtual std::string SyncKey() = 0;
    // The service's folder id; empty for the account's own sync point, which
    // ends the answer's stale check.
    virtual std::string FolderId() = 0;
    // The oldest item held here (sent for load-more passes and compared
    // with the stored folder when their answer arrives).
    virtual std::string OldestItemId() = 0;
    // The service's folder type (the account's sync point answers 20).
    virtual int32_t FolderType() = 0;
    // Older items remain on the service for load-more.
    virtual bool HasMore() = 0;
    virtual int32_t Support() { return 0; }
    virtual int32_t SummarySize() { return 0; }
    virtual int32_t InitTotal() { return 0; }
    virtual bool GetSentStatus() { return false; }
    virtual bool GetUnreadCount() { return false; }
    virtual std::string FolderAcl() { return std::string(); }
    virtual bool IsFirstSync() { return false; }
    // Stores the new sync point (sync key, oldest item id, more flag) of
    // `result` in the parent's row, through the context's connection (a
    // `SyncBizStoreContext`). Runs inside the response's job.
    virtual void OnSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                                     const std::shared_ptr<SyncContext>& context) = 0;
};

class IAsSyncV2Parent {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~IAsSyncV2Parent() = default;

    virtual std::string SpaceId() = 0;
    // The sync key kept for `dataScope`; empty when none.
    virtual std::string SyncKey(int32_t dataScope) = 0;
    virtual std::string ReservedKey() { return std::string(); }
    // Empty for a whole space.
    virtual std::string ScopeId() = 0;
    virtual int32_t ReservedValue() { return 0; }
    // Stores the new sync point: `param` carries the new sync key, load-more
    // id and more flag. Runs inside the response's job.
    virtual void OnSyncPointV2Update(const std::shared_ptr<SyncV2Param>& param,
                                     const std::shared_ptr<SyncContext>& context) = 0;
};

}  // namespace wan
