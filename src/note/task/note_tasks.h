// The permanent deletion of a note and the loading of its body.
//
// `NoteDeleteTask` sends "deleteNote" (action 3, the note's linkId) and,
// once the service has accepted its item, deletes the note's row and
// reports success when that write was committed. A refused item (its
// "success" false or an "errorCode") reports the item's code and "delete
// note failed " with its message; it and a failed request leave the row.
//
// `NoteLoadDetailTask` asks the space item sync for the note (data scope
// 28, the itemId as scope id, window 20) and writes the first item's
// "bodyHtml", "id" and "modifiedTime" (ms, stored as whole seconds toward
// zero) into the row with the note's localId, filling an empty creator or
// modifier with the account; the written row is `note()`. It fails with -1
// "the note is deleted" when the row is gone and with 300 "note not found"
// when the answer holds no item.
//
// Threads: `process` and the reports on "main"; the row work on the write
// queue. Continuations hold the task weakly.
#pragma once

#include <memory>
#include <string>

#include "note_model.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class ApiSyncItemV2Response;

class NoteDeleteTask final : public BizBaseTask, public std::enable_shared_from_this<NoteDeleteTask> {
public:
    NoteDeleteTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                   std::shared_ptr<NoteModel> note, std::string spaceId);
    const char* className() override { return "NoteDeleteTask"; }
    void process() override;

    const std::shared_ptr<NoteModel> note;
    const std::string spaceId;
};

class NoteLoadDetailTask final : public BizBaseTask, public std::enable_shared_from_this<NoteLoadDetailTask> {
public:
    static constexpr int32_t kDataScope = 28;
    static constexpr int32_t kNotFoundCode = 300;
    static constexpr const char* kNotFoundMessage = "note not found";

    NoteLoadDetailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string localId,
                       std::string itemId, std::string spaceId);
    const char* className() override { return "NoteLoadDetailTask"; }
    void process() override;
    void saveNote(const std::shared_ptr<ApiSyncItemV2Response>& response);
    // The loaded row itself, not a weak `getNote`: the task owns it, and the
    // note entity takes it from here once the task has ended.
    std::shared_ptr<MutableNoteModel> note() const { return note_; }

    const std::string localId;
    const std::string itemId;
    const std::string spaceId;

private:
    std::shared_ptr<MutableNoteModel> note_;
};

}  // namespace wan
