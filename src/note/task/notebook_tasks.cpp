#include "src/note/task/notebook_tasks.h"

#include <utility>

#include "driver/error/error.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/note/requests/note_item_requests.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// The notebook's row: only folders of a space are notebooks.
constexpr const char* kNotebookRowCondition = "folderID = ? and spaceRID != 0";

ErrorPtr notebookTaskErrorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    return std::make_shared<Error>(response ? response->resultCode : -1,
                                   response ? response->resultMsg : std::string(), true);
}

}  // namespace

void NotebookTask::process() {
    auto request = makeRequest();
    std::weak_ptr<NotebookTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto item = std::dynamic_pointer_cast<NoteItemResponse>(response);
        if (!item) item = std::make_shared<NoteItemResponse>(json11::Json());
        self->onAccepted(item);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(notebookTaskErrorOf(response));
    };
    sendRequest(request);
}

void NotebookTask::onAccepted(const std::shared_ptr<NoteItemResponse>& response) {
    // A refused item changes nothing here: the row keeps what the service
    // still holds.
    if (!changesRow() || response->errorCode != 0) {
        std::weak_ptr<NotebookTask> weak = weak_from_this();
        return postToMain([weak, response] {
            if (auto self = weak.lock()) self->report(response);
        });
    }
    auto database = GetContext();
    if (!database) return complete(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<NotebookTask> weak = weak_from_this();
    const std::string id = folderId();
    const std::string name = newName();
    const bool rename = renames();
    database->executeWrite(
        [weak, id, name, rename](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                                 gem::TransactionCompletion&) {
            if (!weak.lock()) return;
            const uint64_t failuresBefore = connection->statementFailures();
            // Whatever failed (the look-up too) fails the task: the row must
            // say what the service now holds.
            const auto failed = [&] { return connection->statementFailures() != failuresBefore; };
            auto query = Folder::queryWithCondition(kNotebookRowCondition, connection);
            if (!query) {
                rollback = true;
                return;
            }
            query->bind(id);
            std::shared_ptr<Folder> row;
            if (query->next()) row = Folder::objectFromQuery(query, 0, false);
            query->reset();
            if (!row) {
                rollback = failed();
                return;
            }
            if (!rename) {
                row->deleteObject(connection);
            } else {
                auto copy = row->mutableCopy();
                copy->setName(name);
                // The same name again writes nothing, and is no failure.
                copy->updateObject(connection);
            }
            rollback = failed();
        },
        [weak, response](const gem::TransactionResult& result) {
            postToMain([weak, response, result] {
                auto self = weak.lock();
                if (!self) return;
                if (!result.committed()) {
                    return self->complete(std::make_shared<Error>(
                        -999, std::string(self->failurePrefix()) + "the notebook was not stored: " + result.message, false));
                }
                self->report(response);
            });
        });
}

void NotebookTask::report(const std::shared_ptr<NoteItemResponse>& response) {
    if (response->errorCode == 0) return complete(nullptr);
    complete(std::make_shared<Error>(response->errorCode, failurePrefix() + response->errorMessage, true));
}

NotebookAddTask::NotebookAddTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                 std::string name_, std::string spaceId_)
    : NotebookTask(std::move(context), std::move(account)), name(std::move(name_)), spaceId(std::move(spaceId_)) {}

std::shared_ptr<NoteItemRequest> NotebookAddTask::makeRequest() const {
    return std::make_shared<NotebookAddRequest>(spaceId, name);
}

NotebookDeleteTask::NotebookDeleteTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                       std::string folderId_, std::string spaceId_)
    : NotebookTask(std::move(context), std::move(account)),
      notebookFolderId(std::move(folderId_)),
      spaceId(std::move(spaceId_)) {}

std::shared_ptr<NoteItemRequest> NotebookDeleteTask::makeRequest() const {
    return std::make_shared<NotebookDeleteRequest>(spaceId, notebookFolderId);
}

NotebookRenameTask::NotebookRenameTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                       std::string newName_, std::string folderId_, std::string spaceId_)
    : NotebookTask(std::move(context), std::move(account)),
      notebookName(std::move(newName_)),
      notebookFolderId(std::move(folderId_)),
      spaceId(std::move(spaceId_)) {}

std::shared_ptr<NoteItemRequest> NotebookRenameTask::makeRequest() const {
    return std::make_shared<NotebookRenameRequest>(spaceId, notebookName, notebookFolderId);
}

}  // namespace wan
