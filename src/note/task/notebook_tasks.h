// The notebook tasks: add, delete and rename one notebook of the note
// space through "v2/items/update" (notebook_item_requests). Each sends a
// new request per run and reports once:
// - a refused or failed request (result code other than 200, transport
//   failure): its code and message;
// - an accepted item (error code 0): delete and rename change the
//   notebook's Folder row (the first row with that folder id in a space;
//   the trigger then deletes a deleted notebook's notes), then success;
// - a refused item: nothing is written, and the failure carries the item's
//   code and "notebook add failed ", "notebook delete failed " or
//   "notebook rename failed " followed by the item's error message.
// Adding writes nothing: the notebook arrives with the next folder sync.
//
// Threads: `process` and the reports on "main"; the row writes on the user
// database's write queue. A task released before its answer does nothing.
#pragma once

#include <memory>
#include <string>

#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class NoteItemRequest;
class NoteItemResponse;

// The three tasks share this base and its one weak self-reference: they
// differ only in their request, their failure text and the row change of
// an accepted answer, which the base asks of them.
class NotebookTask : public BizBaseTask, public std::enable_shared_from_this<NotebookTask> {
public:
    using BizBaseTask::BizBaseTask;
    void process() override;

protected:
    virtual std::shared_ptr<NoteItemRequest> makeRequest() const = 0;
    // The prefix of a refused item's message.
    virtual const char* failurePrefix() const = 0;
    // The Folder row change of an accepted reply; none by default.
    virtual bool changesRow() const { return false; }
    virtual std::string folderId() const { return std::string(); }
    virtual bool renames() const { return false; }
    virtual std::string newName() const { return std::string(); }

private:
    void onAccepted(const std::shared_ptr<NoteItemResponse>& response);
    void report(const std::shared_ptr<NoteItemResponse>& response);
};

class NotebookAddTask final : public NotebookTask {
public:
    NotebookAddTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string name,
                    std::string spaceId);
    const char* className() override { return "NotebookAddTask"; }
    const std::string name;
    const std::string spaceId;

protected:
    std::shared_ptr<NoteItemRequest> makeRequest() const override;
    const char* failurePrefix() const override { return "notebook add failed "; }
};

class NotebookDeleteTask final : public NotebookTask {
public:
    NotebookDeleteTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string folderId,
                       std::string spaceId);
    const char* className() override { return "NotebookDeleteTask"; }
    const std::string notebookFolderId;
    const std::string spaceId;

protected:
    std::shared_ptr<NoteItemRequest> makeRequest() const override;
    const char* failurePrefix() const override { return "notebook delete failed "; }
    bool changesRow() const override { return true; }
    std::string folderId() const override { return notebookFolderId; }
};

class NotebookRenameTask final : public NotebookTask {
public:
    NotebookRenameTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string newName,
                       std::string folderId, std::string spaceId);
    const char* className() override { return "NotebookRenameTask"; }
    const std::string notebookName;
    const std::string notebookFolderId;
    const std::string spaceId;

protected:
    std::shared_ptr<NoteItemRequest> makeRequest() const override;
    const char* failurePrefix() const override { return "notebook rename failed "; }
    bool changesRow() const override { return true; }
    std::string folderId() const override { return notebookFolderId; }
    bool renames() const override { return true; }
    std::string newName() const override { return notebookName; }
};

}  // namespace wan
