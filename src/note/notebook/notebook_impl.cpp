#include "src/note/notebook/notebook_impl.h"

#include <utility>
#include <vector>

#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "note_model.h"
#include "src/note/note/note.h"
#include "src/note/sync/note_sync_entity.h"
#include "src/note/task/notebook_tasks.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

void queueNotebookTask(const std::shared_ptr<BizBaseTask>& task,
                       const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    task->successCallback = [callback] {
        if (callback) callback->call(0, "", "");
    };
    task->failureCallback = [callback](const ErrorPtr& error) {
        if (!callback) return;
        callback->call(error ? error->error_code() : -1, error ? error->error_msg() : "",
                       error ? error->domain() : "");
    };
    SDKRoot::GetTaskCenter()->addTask(task, NotebookImpl::kQueueId);
}

}  // namespace

NotebookImpl::NotebookImpl(const std::shared_ptr<User>& user, std::shared_ptr<Folder> folder, std::string spaceId)
    : folder_(std::move(folder)),
      user_(user),
      account_(user ? user->account() : nullptr),
      email_(user ? user->email() : std::string()),
      spaceId_(std::move(spaceId)) {}

std::string NotebookImpl::name() { return folder_ ? folder_->name() : std::string(); }

std::string NotebookImpl::entryId() { return folder_ ? std::to_string(folder_->rid()) : std::string(); }

bool NotebookImpl::isSystem() { return folder_ && !folder_->isLocalFolder(); }

bool NotebookImpl::isDefault() { return isSystem() && folder_->name() == kDefaultName; }

bool NotebookImpl::isRecyle() { return isSystem() && folder_->name() == kRecycleName; }

std::string NotebookImpl::notebookId() { return GetFolderID(); }

int64_t NotebookImpl::GetFolderRID() const { return folder_ ? static_cast<int64_t>(folder_->rid()) : -1; }

std::string NotebookImpl::GetFolderID() const { return folder_ ? folder_->folderID() : std::string(); }

json11::Json NotebookImpl::ToJsonObject() const {
    json11::Json::object object = folder_ ? folder_->toJson().object_items() : json11::Json::object();
    object["rid"] = json11::Json(static_cast<int64_t>(GetFolderRID()));
    return object;
}

std::string NotebookImpl::Convert2Json() { return ToJsonObject().dump(); }

void NotebookImpl::Rename(const std::string& newName, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    queueNotebookTask(std::make_shared<NotebookRenameTask>(SDKContext::sharedInstance(), account_, newName,
                                                           GetFolderID(), spaceId_),
                      callback);
}

void NotebookImpl::Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    queueNotebookTask(
        std::make_shared<SyncNotebookTask>(SDKContext::sharedInstance(), account_, GetFolderRID(), spaceId_), callback);
}

void NotebookImpl::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    queueNotebookTask(
        std::make_shared<NotebookDeleteTask>(SDKContext::sharedInstance(), account_, GetFolderID(), spaceId_),
        callback);
}

void NotebookImpl::QueryNotes(const std::shared_ptr<zorvel_gen::NotesCallback>& callback) {
    if (!folder_) {
        if (callback) callback->call({});
        return;
    }
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    const int64_t rid = GetFolderRID();
    auto user = user_.lock();
    auto account = account_;
    const std::string email = email_;
    auto self = shared_from_this();
    const bool started = database && database->executeRead([rid, callback, user, account, email, self](
                                                              const std::shared_ptr<gem::ReadConnection>& connection) {
        std::vector<std::shared_ptr<zorvel_gen::Note>> notes;
        auto query = NoteModel::queryWithCondition("folderRID = ? ORDER BY modifyDate DESC", connection);
        if (query) {
            query->bind(rid);
            while (query->next()) {
                if (auto row = NoteModel::objectFromQuery(query, 0, true)) {
                    notes.push_back(Note::FromRowInNotebook(row, user, account, email, self));
                }
            }
            query->reset();
        }
        postToMain([callback, notes = std::move(notes)] {
            if (callback) callback->call(notes);
        });
    });
    if (!started) {
        postToMain([callback] {
            if (callback) callback->call({});
        });
    }
}

json11::Json NotebookToJson(const std::shared_ptr<zorvel_gen::Notebook>& notebook) {
    auto own = std::dynamic_pointer_cast<NotebookImpl>(notebook);
    return own ? own->ToJsonObject() : json11::Json();
}

}  // namespace wan
