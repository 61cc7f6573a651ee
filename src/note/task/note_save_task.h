// The save of one note on the service, an offline task: the note's row is
// already in the table (the note writes it first), and the task's payload
// names it by localId with the notebooks and the step marks, so that a run
// after a restart sends only what is left.
//
// Save step: the row's resources that the service does not hold yet (no
// temporary location, no attachment id) are uploaded all at once; then
// "saveNote" (action 1) goes with the row's texts, its resources and the
// folder id (the target notebook's for a new note, else the current one's);
// its answer's "value" gives the note's id (and, for a new note, its
// linkId), written to the row together with the resources' locations.
// Move step: a note that must end up in another notebook is moved with
// "moveNote" (action 4) and the row takes the target's folderRID. Each step
// sets its mark once its row write is committed and writes the payload
// again; the run reports success once both marks are set, once. The save
// carries a "clientId" kept in its payload: a save the service made before
// its answer was lost, sent again, is recognised by the service and made
// once. A new note's create goes under the note's localId, and only one save
// of a note creates it at a time: a second save of the same new note waits
// for the first one's answer and row write, then reads the row again and
// updates the note the first one made (under an id of its own).
//
// Failures: an upload or a request that fails gives its code and message
// (a lost network parks the offline task, which runs it again later); a
// refused save item -1 "save note failed " + the item's message; a refused
// move -1 "move note failed"; no row with the localId -1 "save note
// failed" (save) or "move note failed" (move).
//
// Threads: `process`, the uploads, the requests and the completion on
// "main"; reads on a read queue and row writes on the write queue. Every
// continuation holds the task weakly.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "attachment.h"
#include "note_model.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class NoteItemResponse;

class NoteSaveTask final : public BizBaseTask, public std::enable_shared_from_this<NoteSaveTask> {
public:
    static constexpr const char* kClassName = "NoteSaveTask";
    static constexpr const char* kQueueId = "normal_queue_id";

    // Rebuilt from a payload.
    NoteSaveTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    NoteSaveTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string spaceId,
                 std::string localId, bool isNewNote, std::string folderId, std::string targetFolderId,
                 int64_t targetFolderRID);

    ~NoteSaveTask() override;

    const char* className() override { return kClassName; }
    void process() override;
    void payload_to_json(json11::Json::object& out) override;
    void payload_init_with_json(const json11::Json& in) override;
    bool rebuiltFromPayload() override { return !localId_.empty(); }

    // The note's ids after success: linkId, itemId and folderRID. A value
    // of them (and of the resources' locations) rather than the task's own
    // row, which the task goes on writing should it run again.
    struct Result {
        std::string linkId;
        std::string itemId;
        int64_t folderRID = 0;
        // With the service's locations of the uploaded ones.
        std::vector<std::shared_ptr<Attachment>> resources;
    };
    Result result() const;

    bool noteSaved() const { return noteSaved_.load(); }
    bool noteMoved() const { return noteMoved_.load(); }

private:
    void saveNote();
    void uploadPending();
    void doUploadResource(size_t index);
    void uploadEnded(const ErrorPtr& error);
    void doSaveNote();
    void onSaved(const std::shared_ptr<NoteItemResponse>& answer);
    void moveNote();
    void sendMove(const std::string& linkId);
    void doSuccessCallBack();
    void fail(const ErrorPtr& error);
    void markStep(std::atomic<bool>& mark);
    void releaseCreate();

    std::string spaceId_;
    std::string localId_;
    bool isNewNote_ = false;
    std::string folderId_;
    std::string targetFolderId_;
    int64_t targetFolderRID_ = 0;
    std::string clientId_;
    const std::string updateClientId_ = zorvel::random_uuid();
    // A client id given on load to a stored save that had none, not yet
    // written back with the task.
    std::atomic<bool> clientIdUnstored_{false};
    // Whether this task holds its note's create (see the file's comment).
    std::atomic<bool> holdsCreate_{false};
    std::atomic<bool> noteSaved_{false};
    std::atomic<bool> noteMoved_{false};
    // One report per run.
    std::atomic<bool> reported_{false};
    std::atomic<uint64_t> run_{0};

    // The run's copy of the row and its resources (uploads fill them in).
    std::shared_ptr<MutableNoteModel> note_;
    std::vector<std::shared_ptr<MutableAttachment>> resources_;
    std::vector<size_t> pending_;
    size_t uploaded_ = 0;
    size_t uploadsEnded_ = 0;
    ErrorPtr uploadError_;
    mutable std::mutex resultMutex_;
    Result result_;
};

}  // namespace wan
