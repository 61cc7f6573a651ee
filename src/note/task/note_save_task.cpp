#include "src/note/task/note_save_task.h"

#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "driver/error/error.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/note/requests/note_item_requests.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kNoteSaveTaskModule = "NoteSaveTask";
constexpr const char* kLocalIdKey = "note_local_id";
constexpr const char* kSpaceIdKey = "note_space_id";
constexpr const char* kNewNoteKey = "note_is_new";
constexpr const char* kFolderIdKey = "note_folder_id";
constexpr const char* kTargetFolderIdKey = "note_target_folder_id";
constexpr const char* kTargetFolderRIDKey = "note_target_folder_rid";
constexpr const char* kSavedKey = "note_saved";
constexpr const char* kMovedKey = "note_moved";
constexpr const char* kClientIdKey = "note_client_id";

// The task's own refusals keep their -1 untranslated: the error table
// reads -1 as a lost network, which would park a refused save for good.
ErrorPtr noteSaveErrorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    return std::make_shared<Error>(response ? response->resultCode : -1,
                                   response ? response->resultMsg : std::string(), true);
}

std::shared_ptr<NoteModel> noteWithLocalId(const std::string& localId,
                                           const std::shared_ptr<gem::Connection>& connection) {
    auto query = NoteModel::queryWithCondition("localId = ?", connection);
    if (!query) return nullptr;
    query->bind(localId);
    std::shared_ptr<NoteModel> row;
    if (query->next()) row = NoteModel::objectFromQuery(query, 0, false);
    query->reset();
    return row;
}

bool isPending(const Attachment& resource) {
    return resource.tempLocationAtServer().empty() && resource.attachmentID().empty();
}

// The new notes whose create is on its way, by localId, with the saves of
// the same note waiting for its answer. Two creates of one note before the
// first is answered would make two notes on the service, so a later save
// waits and then updates what the first one made.
class CreatesInFlight {
public:
    // True when the caller now holds the note's create; otherwise `waiter`
    // runs on "main" once the holder lets it go.
    bool claim(const std::string& localId, std::function<void()> waiter) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [it, claimed] = waiting_.try_emplace(localId);
        if (!claimed) it->second.push_back(std::move(waiter));
        return claimed;
    }
    void release(const std::string& localId) {
        std::vector<std::function<void()>> waiters;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = waiting_.find(localId);
            if (it == waiting_.end()) return;
            waiters = std::move(it->second);
            waiting_.erase(it);
        }
        for (auto& waiter : waiters) postToMain(std::move(waiter));
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::function<void()>>> waiting_;
};

CreatesInFlight& createsInFlight() {
    static auto* creates = new CreatesInFlight();
    return *creates;
}

}  // namespace

NoteSaveTask::NoteSaveTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), clientId_(zorvel::random_uuid()) {
    endOnNetworkError = false;
}

NoteSaveTask::NoteSaveTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                           std::string spaceId, std::string localId, bool isNewNote, std::string folderId,
                           std::string targetFolderId, int64_t targetFolderRID)
    : BizBaseTask(std::move(context), std::move(account)),
      spaceId_(std::move(spaceId)),
      localId_(std::move(localId)),
      isNewNote_(isNewNote),
      folderId_(std::move(folderId)),
      targetFolderId_(std::move(targetFolderId)),
      targetFolderRID_(targetFolderRID),
      // A new note's create goes under the note's own id, so that every
      // save of it, in this process or after a restart, names the same
      // create.
      clientId_(isNewNote ? localId_ : zorvel::random_uuid()) {
    endOnNetworkError = false;
}

NoteSaveTask::~NoteSaveTask() { releaseCreate(); }

void NoteSaveTask::releaseCreate() {
    if (!holdsCreate_.exchange(false)) return;
    createsInFlight().release(localId_);
}

void NoteSaveTask::payload_to_json(json11::Json::object& out) {
    out[kLocalIdKey] = localId_;
    out[kSpaceIdKey] = spaceId_;
    out[kNewNoteKey] = isNewNote_;
    out[kFolderIdKey] = folderId_;
    out[kTargetFolderIdKey] = targetFolderId_;
    out[kTargetFolderRIDKey] = std::to_string(targetFolderRID_);
    out[kSavedKey] = noteSaved_.load();
    out[kMovedKey] = noteMoved_.load();
    out[kClientIdKey] = clientId_;
}

void NoteSaveTask::payload_init_with_json(const json11::Json& in) {
    localId_ = in[kLocalIdKey].string_value();
    spaceId_ = in[kSpaceIdKey].string_value();
    isNewNote_ = in[kNewNoteKey].bool_value();
    folderId_ = in[kFolderIdKey].string_value();
    targetFolderId_ = in[kTargetFolderIdKey].string_value();
    targetFolderRID_ = std::strtoll(in[kTargetFolderRIDKey].string_value().c_str(), nullptr, 10);
    noteSaved_.store(in[kSavedKey].bool_value());
    noteMoved_.store(in[kMovedKey].bool_value());
    if (!in[kClientIdKey].string_value().empty()) {
        clientId_ = in[kClientIdKey].string_value();
        return;
    }
    // A save stored before saves carried their id takes the one its note's
    // every save goes under (a new note's own id; a stored note's update an
    // id drawn now), and keeps it from its first run on, so that a restart
    // never sends the same save under another id.
    if (isNewNote_) clientId_ = localId_;
    clientIdUnstored_.store(true);
}

NoteSaveTask::Result NoteSaveTask::result() const {
    std::lock_guard<std::mutex> lock(resultMutex_);
    return result_;
}

void NoteSaveTask::process() {
    reported_.store(false);
    run_.fetch_add(1);
    if (clientIdUnstored_.exchange(false) && payloadChanged) payloadChanged();
    if (noteSaved_.load()) return moveNote();
    saveNote();
}

void NoteSaveTask::fail(const ErrorPtr& error) {
    releaseCreate();
    if (reported_.exchange(true)) return;
    complete(error);
}

void NoteSaveTask::saveNote() {
    auto database = GetContext();
    if (!database) return fail(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<NoteSaveTask> weak = weak_from_this();
    // The save of a new note takes its turn before it reads the row: the
    // reads of two saves may end in either order, and the save made first
    // must be the one that creates the note (and answers first). Another
    // save of this note holding the turn runs this one again once it has
    // its answer; the row read then holds the note's ids and this save
    // updates.
    if (isNewNote_ && !holdsCreate_.load()) {
        const bool claimed = createsInFlight().claim(localId_, [weak] {
            if (auto waiting = weak.lock()) waiting->saveNote();
        });
        if (!claimed) return;
        holdsCreate_.store(true);
    }
    const std::string localId = localId_;
    const bool started = database->executeRead([weak, localId](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto row = noteWithLocalId(localId, connection);
        postToMain([weak, row] {
            auto self = weak.lock();
            if (!self) return;
            if (!row) return self->fail(std::make_shared<Error>(-1, "save note failed ", false));
            if (row->linkId().empty() && !self->holdsCreate_.load()) {
                // A note saved as stored whose row has no ids yet: it too
                // waits for a create on its way.
                const bool claimed = createsInFlight().claim(self->localId_, [weak] {
                    if (auto waiting = weak.lock()) waiting->saveNote();
                });
                if (!claimed) return;
                self->holdsCreate_.store(true);
            }
            self->note_ = row->mutableCopy();
            // Uploads an earlier run of this task finished are not repeated.
            std::map<std::string, std::string> uploaded;
            for (const auto& resource : self->resources_) {
                if (!resource->contentID().empty() && !resource->tempLocationAtServer().empty()) {
                    uploaded.emplace(resource->contentID(), resource->tempLocationAtServer());
                }
            }
            self->resources_.clear();
            for (const auto& resource : row->resourceList()) {
                // Empty entries carry nothing to send.
                if (!resource) continue;
                auto copy = resource->mutableCopy();
                auto it = uploaded.find(copy->contentID());
                if (isPending(*copy) && it != uploaded.end()) copy->setTempLocationAtServer(it->second);
                self->resources_.push_back(copy);
            }
            self->uploadPending();
        });
    });
    if (!started) fail(std::make_shared<Error>(-999, "the account's database is not open", false));
}

void NoteSaveTask::uploadPending() {
    pending_.clear();
    uploaded_ = 0;
    uploadsEnded_ = 0;
    uploadError_ = nullptr;
    for (size_t i = 0; i < resources_.size(); ++i) {
        if (isPending(*resources_[i])) pending_.push_back(i);
    }
    if (pending_.empty()) return doSaveNote();
    // Every upload starts at once; the client limits how many are on the
    // network together.
    const auto pending = pending_;
    for (size_t index : pending) doUploadResource(index);
}

void NoteSaveTask::doUploadResource(size_t index) {
    if (index >= resources_.size()) return fail(std::make_shared<Error>(-1, "do upload resource failed", false));
    auto resource = resources_[index];
    std::string address = resource->localURL();
    if (!resource->relativePath().empty()) {
        const std::string documents = SDKContext::sharedInstance()->GetConfigValue(kConfigDocPath);
        address = zorvel::StringUtils::URLFromFilePath(
            zorvel::StringUtils::fullPathFromRelativePath(resource->relativePath(), documents));
    }
    LogInfo(kNoteSaveTaskModule, "doUploadResource", identifier(), "file url = %s",
            LogSafePath(resource->localURL()).c_str());
    auto request = std::make_shared<ApiUploadAttachmentRequest>(address);
    std::weak_ptr<NoteSaveTask> weak = weak_from_this();
    const uint64_t run = run_.load();
    request->onSuccess = [weak, resource, run](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self || self->run_.load() != run) return;
        auto upload = std::dynamic_pointer_cast<ApiUploadAttachmentResponse>(response);
        const std::string location = upload ? upload->tempLocation : std::string();
        if (location.empty()) {
            self->uploadEnded(std::make_shared<Error>(-2, "upload answered no location", false));
            return;
        }
        resource->setTempLocationAtServer(location);
        // The location names the uploaded content on the service, as a key
        // would: the log shows it masked.
        LogInfo(kNoteSaveTaskModule, "doUploadResource", self->identifier(), "attachment(local: %s) get temp url = %s",
                LogSafePath(resource->localURL()).c_str(),
                zorvel::StringUtils::ConvertToSensitiveDisplay(location).c_str());
        ++self->uploaded_;
        self->uploadEnded(nullptr);
    };
    request->onFailure = [weak, resource, run](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self || self->run_.load() != run) return;
        LogWarning(kNoteSaveTaskModule, "doUploadResource", self->identifier(), "attachment(local %s) upload fail (code: %d)",
                   LogSafePath(resource->localURL()).c_str(), response ? response->resultCode : -1);
        self->uploadEnded(noteSaveErrorOf(response));
    };
    sendRequest(request);
}

// The run ends only once every upload it started has answered, so that the
// locations of the uploads that succeeded beside a failed one are kept for
// the next run, which then sends only what is still missing. The first
// failure is the one reported.
void NoteSaveTask::uploadEnded(const ErrorPtr& error) {
    if (error && !uploadError_) uploadError_ = error;
    if (++uploadsEnded_ < pending_.size()) return;
    if (uploadError_) return fail(uploadError_);
    doSaveNote();
}

void NoteSaveTask::doSaveNote() {
    if (reported_.load()) return;
    std::vector<std::shared_ptr<Attachment>> resources(resources_.begin(), resources_.end());
    note_->setResourceList(resources);
    // The create's id names only a create: a note that already exists is
    // updated under this save's own id.
    const std::string clientId = isNewNote_ && !note_->linkId().empty() ? updateClientId_ : clientId_;
    auto request = std::make_shared<NoteSaveRequest>(spaceId_, note_, resources,
                                                     isNewNote_ ? targetFolderId_ : folderId_, clientId);
    std::weak_ptr<NoteSaveTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<NoteItemResponse>(response);
        if (!answer || !answer->success) {
            return self->fail(std::make_shared<Error>(
                -1, std::string("save note failed ") + (answer ? answer->errorMessage : std::string()), false));
        }
        self->onSaved(answer);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->fail(noteSaveErrorOf(response));
    };
    sendRequest(request);
}

void NoteSaveTask::onSaved(const std::shared_ptr<NoteItemResponse>& answer) {
    if (isNewNote_ && !answer->linkId.empty()) note_->setLinkId(answer->linkId);
    note_->setItemId(answer->id);
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        result_.linkId = note_->linkId();
        result_.itemId = note_->itemId();
        // A new note goes straight into its target notebook.
        result_.folderRID = isNewNote_ ? targetFolderRID_ : static_cast<int64_t>(note_->folderRID());
        result_.resources = note_->resourceList();
    }
    // The move does not wait for the row write: the two finish in either
    // order and the completion check reports once both marks are set.
    moveNote();
    auto database = GetContext();
    if (!database) return fail(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<NoteSaveTask> weak = weak_from_this();
    const std::string localId = localId_;
    const std::string linkId = note_->linkId();
    const std::string itemId = note_->itemId();
    const auto resources = note_->resourceList();
    auto written = std::make_shared<bool>(false);
    const int64_t newFolder = isNewNote_ ? targetFolderRID_ : -1;
    database->executeWrite(
        [localId, linkId, itemId, resources, written, newFolder](
            const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&, gem::TransactionCompletion&) {
            auto stored = noteWithLocalId(localId, connection);
            if (!stored) return;
            auto copy = stored->mutableCopy();
            copy->setLinkId(linkId);
            copy->setItemId(itemId);
            // The resources' new locations, so that a later save sends them
            // without uploading them again.
            copy->setResourceList(resources);
            if (newFolder >= 0) copy->setFolderRID(static_cast<uint64_t>(newFolder));
            *written = copy->updateObject(connection);
        },
        [weak, written](const gem::TransactionResult& result) {
            postToMain([weak, written, committed = result.committed()] {
                auto self = weak.lock();
                if (!self) return;
                // The row now holds the note's ids (or the write failed and
                // a waiting save creates again under the same id).
                self->releaseCreate();
                if (!committed || !*written) {
                    return self->fail(std::make_shared<Error>(-1, "save note failed ", false));
                }
                self->markStep(self->noteSaved_);
            });
        });
}

void NoteSaveTask::markStep(std::atomic<bool>& mark) {
    mark.store(true);
    if (payloadChanged) payloadChanged();
    doSuccessCallBack();
}

void NoteSaveTask::moveNote() {
    if (isNewNote_ || noteMoved_.load()) {
        // A new note was saved straight into its target.
        return postToMain([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->markStep(self->noteMoved_);
        });
    }
    auto database = GetContext();
    if (!database) return fail(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<NoteSaveTask> weak = weak_from_this();
    const std::string localId = localId_;
    const bool started = database->executeRead([weak, localId](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto row = noteWithLocalId(localId, connection);
        postToMain([weak, row] {
            auto self = weak.lock();
            if (!self) return;
            if (!row) return self->fail(std::make_shared<Error>(-1, "move note failed", false));
            if (static_cast<int64_t>(row->folderRID()) == self->targetFolderRID_) {
                return self->markStep(self->noteMoved_);
            }
            // The save of this run knows the link id before its row write
            // is committed; a run after a restart reads it from the row.
            const std::string fromSave = self->result().linkId;
            self->sendMove(fromSave.empty() ? row->linkId() : fromSave);
        });
    });
    if (!started) fail(std::make_shared<Error>(-999, "the account's database is not open", false));
}

void NoteSaveTask::sendMove(const std::string& linkId) {
    auto request = std::make_shared<NoteMoveRequest>(spaceId_, linkId, targetFolderId_);
    std::weak_ptr<NoteSaveTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<NoteItemResponse>(response);
        if (!answer || !answer->success) return self->fail(std::make_shared<Error>(-1, "move note failed", false));
        auto database = self->GetContext();
        if (!database) return self->fail(std::make_shared<Error>(-999, "the account's database is not open", false));
        const std::string localId = self->localId_;
        const int64_t target = self->targetFolderRID_;
        database->executeWrite(
            [localId, target](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                              gem::TransactionCompletion&) {
                const uint64_t failuresBefore = connection->statementFailures();
                auto stored = noteWithLocalId(localId, connection);
                if (stored) {
                    auto copy = stored->mutableCopy();
                    copy->setFolderRID(static_cast<uint64_t>(target));
                    copy->updateObject(connection);
                }
                rollback = connection->statementFailures() != failuresBefore;
            },
            [weak, target](const gem::TransactionResult& result) {
                postToMain([weak, target, result] {
                    auto self = weak.lock();
                    if (!self) return;
                    // The service moved the note, the row did not follow: the
                    // move is not done here (asked again, it moves nothing more).
                    if (!result.committed()) {
                        return self->fail(std::make_shared<Error>(
                            -999, "the moved note's row was not written: " + result.message, false));
                    }
                    {
                        std::lock_guard<std::mutex> lock(self->resultMutex_);
                        self->result_.folderRID = target;
                    }
                    self->markStep(self->noteMoved_);
                });
            });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->fail(noteSaveErrorOf(response));
    };
    sendRequest(request);
}

void NoteSaveTask::doSuccessCallBack() {
    if (!onMainThread()) {
        return postToMain([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->doSuccessCallBack();
        });
    }
    if (!noteSaved_.load() || !noteMoved_.load()) return;
    if (reported_.exchange(true)) return;
    complete(nullptr);
}

}  // namespace wan
