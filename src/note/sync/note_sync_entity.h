// The notes kit's part of the space item sync: one entity per note item of
// an answer (item kind "note"), and the task that syncs one notebook.
//
// An added or changed item (the entity never reports a local row, so both
// take the create path) is written to the NoteModel row with the item's
// "linkId", or to a new row (fresh rid and localId) when none has it; the
// row is placed in the Folder row being synced, and the item is skipped
// when that row is gone or names another folder ("folderId"). Service
// times are milliseconds and stored as whole seconds (divided by 1000,
// toward zero); "modifiedTime" alone sets createDate too. Non-empty
// "resources" become Attachment rows of the note (parent type 3) and its
// resource list. A deleted item removes the row with its "id".
//
// An item without a non-empty text "linkId" (a deletion without a
// non-empty text "id") is skipped: an empty id would match the local notes
// the service does not know yet. An item with a time past 64 bits is
// skipped too, and the rest of its answer applied.
//
// Threads: inside the sync's write job, on the user database's write queue;
// the task on "main" with its Folder read on a read queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "folder.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class NoteSyncEntity final : public ISyncEntity {
public:
    static constexpr int32_t kResourceParentType = 3;

    void ParseItem(const json11::Json& item) override { item_ = item; }
    bool ExistsLocally(const std::shared_ptr<SyncContext>&) override { return false; }
    void OnCreate(const std::shared_ptr<SyncContext>& context) override { upsert(context); }
    void OnModify(const std::shared_ptr<SyncContext>& context) override { upsert(context); }
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;
    // Note items have no actions beyond create, change and delete.
    bool KnowsAction(int32_t) const override { return false; }

    const json11::Json& item() const { return item_; }

private:
    void upsert(const std::shared_ptr<SyncContext>& context);

    json11::Json item_;
};

class NoteSyncEntityFactory final : public ISyncEntityFactory {
public:
    static constexpr const char* kItemType = "note";
    std::shared_ptr<ISyncEntity> Create() override { return std::make_shared<NoteSyncEntity>(); }
};

// Syncs the notes of one notebook: data scope 21, item kind "note", with
// the notebook's Folder row as the space parent (its folderID as scope
// id). Reports once: success, the sync's failure, or 300 "notebook not
// found" when the Folder row is gone.
class SyncNotebookTask final : public BizBaseTask, public std::enable_shared_from_this<SyncNotebookTask> {
public:
    static constexpr int32_t kDataScope = 21;
    static constexpr int32_t kNotFoundCode = 300;
    static constexpr const char* kNotFoundMessage = "notebook not found";

    SyncNotebookTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, int64_t folderRID,
                     std::string spaceId);

    const char* className() override { return "SyncNotebookTask"; }
    void process() override;
    void DoSync(const std::shared_ptr<Folder>& folder);

    const int64_t folderRID;
    const std::string spaceId;
};

}  // namespace wan
