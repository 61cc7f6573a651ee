/*
 * Runs two tasks on a single note: one deletes it on the service and then removes its row, the
 * other fetches its detail and writes that into the row. Both go the same way: a request, its
 * answer checked, one write transaction, then a hop to "main", where the end of the write is
 * reported through `complete`. The row is touched only after the service has answered, so a failed
 * request leaves it as it was. Callbacks hold the task weakly, and a task released midway reports
 * nothing.
 */
#include "src/note/task/note_tasks.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_params.h"
#include "src/note/requests/note_item_requests.h"
#include "src/note/sync/note_times.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// With no response the code is -1 and the message empty. The last argument, true, lets the error
// table translate the code; a refused delete passes false instead, so that its -1 is not read as a
// lost network.
ErrorPtr noteTaskErrorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    return std::make_shared<Error>(response ? response->resultCode : -1,
                                   response ? response->resultMsg : std::string(), true);
}

}  // namespace

NoteDeleteTask::NoteDeleteTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                               std::shared_ptr<NoteModel> note_, std::string spaceId_)
    : BizBaseTask(std::move(context), std::move(account)), note(std::move(note_)), spaceId(std::move(spaceId_)) {}

void NoteDeleteTask::process() {
    auto request = std::make_shared<NoteDeleteRequest>(spaceId, note ? note->linkId() : std::string());
    std::weak_ptr<NoteDeleteTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // An accepted request may still refuse its item: the note then stays
        // on the service, so the row stays too.
        auto item = std::dynamic_pointer_cast<NoteItemResponse>(response);
        // An item counts as deleted only with `success` set and an error code of 0. The item's own
        // code is kept when it has one: code 7 is reported as 7, while a missing item, or a
        // refusal with code 0, is reported as -1.
        if (!item || !item->success || item->errorCode != 0) {
            const int32_t code = item && item->errorCode != 0 ? item->errorCode : -1;
            const std::string why = item ? item->errorMessage : std::string();
            return self->complete(std::make_shared<Error>(code, "delete note failed " + why, false));
        }
        auto database = self->GetContext();
        if (!database) return self->complete(std::make_shared<Error>(-999, "the account's database is not open", false));
        // The write takes this copy and not the task, so the row is removed even if the task is
        // released before the write runs: by then the service has already deleted the note.
        const std::string localId = self->note ? self->note->localId() : std::string();
        database->executeWrite(
            [localId](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                      gem::TransactionCompletion&) {
                // Found again by its localId rather than deleted as the
                // task's row object: a note made here is stored as a row of
                // its own, which the note's object may not carry the rid of,
                // and a delete by that rid would leave the deleted note
                // listed. A row already gone is deleted; one whose read or
                // delete failed is not, and the delete fails.
                auto query = NoteModel::queryWithCondition("localId = ?", connection);
                if (!query) {
                    rollback = true;
                    return;
                }
                query->bind(localId);
                std::shared_ptr<NoteModel> stored;
                if (query->next()) stored = NoteModel::objectFromQuery(query, 0, false);
                // The row object is built before this reset, while the query still stands on its
                // row.
                query->reset();
                if (stored && !stored->deleteObject(connection)) rollback = true;
            },
            [weak](const gem::TransactionResult& result) {
                // Stays null when the transaction committed, which `complete` takes as success. A
                // transaction that did not commit with code 0 is given -1, so that the failure
                // never carries a zero code.
                ErrorPtr error;
                if (!result.committed()) {
                    error = std::make_shared<Error>(result.code != 0 ? result.code : -1,
                                                    "the deleted note's row was not removed: " + result.message,
                                                    false);
                }
                postToMain([weak, error] {
                    if (auto self = weak.lock()) self->complete(error);
                });
            });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(noteTaskErrorOf(response));
    };
    sendRequest(request);
}

NoteLoadDetailTask::NoteLoadDetailTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                       std::string localId_, std::string itemId_, std::string spaceId_)
    : BizBaseTask(std::move(context), std::move(account)),
      localId(std::move(localId_)),
      itemId(std::move(itemId_)),
      spaceId(std::move(spaceId_)) {}

void NoteLoadDetailTask::process() {
    auto param = std::make_shared<SyncV2Param>(spaceId, kDataScope, itemId, "");
    // The list holds one param, for one item, which is why `saveNote` looks only at the first
    // result and its first item.
    auto request = std::make_shared<ApiSyncItemV2Request>(SyncV2ParamList{param});
    std::weak_ptr<NoteLoadDetailTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->saveNote(std::dynamic_pointer_cast<ApiSyncItemV2Response>(response));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(noteTaskErrorOf(response));
    };
    sendRequest(request);
}

void NoteLoadDetailTask::saveNote(const std::shared_ptr<ApiSyncItemV2Response>& response) {
    auto database = GetContext();
    if (!database) return complete(std::make_shared<Error>(-999, "the account's database is not open", false));
    // Stays a null JSON value when the answer is of another type, has no results or has no items.
    // The write then finds no object in it and ends with kind 1.
    json11::Json item;
    if (response && !response->results.empty() && response->results.front() &&
        !response->results.front()->items.empty()) {
        item = response->results.front()->items.front();
    }
    std::string address;
    std::string name;
    // Used further down only to fill in a creator or modifier the row lacks. The account's email
    // comes first, its master account stands in when that is empty, and without an account both
    // strings stay empty.
    if (account) {
        address = account->email().empty() ? account->masterAccount() : account->email();
        name = account->nickname();
    }
    std::weak_ptr<NoteLoadDetailTask> weak = weak_from_this();
    // A time past 64 bits is refused rather than cast to a date the
    // service never gave (the note sync skips such an item).
    const bool hasModified = item.is_object() && item["modifiedTime"].is_number();
    // Must come before `longLong_value` below. 1700000000000 passes; 1e19, beyond 2^63, ends the
    // task here with the row untouched.
    if (hasModified && noteTimePastInt64(item["modifiedTime"])) {
        return complete(std::make_shared<Error>(kNotFoundCode, "the note's modified time cannot be read", false));
    }
    // The 0 is never stored: `hasModified` also guards the setter, so an item without a time
    // leaves the row's date alone.
    const int64_t modified = hasModified ? item["modifiedTime"].longLong_value() : 0;
    struct Outcome {
        // 0 written, -1 no row, 1 no item for the note.
        int kind = 0;
        std::shared_ptr<MutableNoteModel> row;
    };
    // Filled in by the write and read on "main" only after the transaction has ended, so the two
    // never use it together.
    auto outcome = std::make_shared<Outcome>();
    const std::string id = localId;
    database->executeWrite(
        [weak, id, item, hasModified, modified, address, name, outcome](
            const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback, gem::TransactionCompletion&) {
            // Unlike the delete, a load whose task is gone has nobody to show the detail to, and
            // writes nothing.
            if (!weak.lock()) return;
            // Compared again after the statements: 3 before and 4 after means one of them failed,
            // and the transaction is rolled back.
            const uint64_t failuresBefore = connection->statementFailures();
            auto query = NoteModel::queryWithCondition("localId = ?", connection);
            std::shared_ptr<NoteModel> stored;
            if (query) {
                query->bind(id);
                if (query->next()) stored = NoteModel::objectFromQuery(query, 0, false);
                query->reset();
            }
            if (!stored) {
                // A read that failed is no proof that the note is gone.
                rollback = connection->statementFailures() != failuresBefore;
                outcome->kind = -1;
                return;
            }
            auto row = stored->mutableCopy();
            // The same object as `row`, so the setters below show in it too. With no item it is
            // the row as stored.
            outcome->row = row;
            if (!item.is_object()) {
                outcome->kind = 1;
                return;
            }
            // A field that is absent or of another type leaves the row's value as it is.
            if (item["bodyHtml"].is_string()) row->setBodyHtml(item["bodyHtml"].string_value());
            if (item["id"].is_string()) row->setItemId(item["id"].string_value());
            // Milliseconds to whole seconds, toward zero: 1700000000999 gives 1700000000.
            if (hasModified) row->setModifyDate(modified / 1000);
            // Email and name are filled in as a pair, decided by the email alone: a row with an
            // email keeps its name even if that is empty.
            if (row->creatorEmail().empty()) {
                row->setCreatorEmail(address);
                row->setCreatorName(name);
            }
            if (row->modifierEmail().empty()) {
                row->setModifierEmail(address);
                row->setMofidierName(name);
            }
            // An update with nothing changed writes nothing and is no failure.
            row->updateObject(connection);
            rollback = connection->statementFailures() != failuresBefore;
        },
        [weak, outcome](const gem::TransactionResult& result) {
            postToMain([weak, outcome, result] {
                auto self = weak.lock();
                if (!self) return;
                // Checked before the kind: a failed read also sets -1, and must be reported as a
                // failed write rather than as a deleted note.
                if (!result.committed()) {
                    // The detail shown must be the one stored.
                    return self->complete(std::make_shared<Error>(
                        -999, "the note's detail was not stored: " + result.message, false));
                }
                if (outcome->kind == -1) return self->complete(std::make_shared<Error>(-1, "the note is deleted", true));
                // Set before `complete`, so that whoever is told of the end finds the row, also
                // when the service had no item for the note.
                self->note_ = outcome->row;
                if (outcome->kind == 1) {
                    // Said at once rather than left to the overdue check.
                    return self->complete(std::make_shared<Error>(kNotFoundCode, kNotFoundMessage, false));
                }
                self->complete(nullptr);
            });
        });
}

}  // namespace wan
