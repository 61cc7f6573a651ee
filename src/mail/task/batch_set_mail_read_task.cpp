/*
 * Marks all mails of one folder or one tag as read or unread, first in the local database and then
 * on the service in batches. The local write changes the rows, rebuilds the conversations where
 * needed and counts what it changed. Its answer starts a loop in which each successful reply gives
 * the number still remaining and triggers the next request, until that number reaches zero or a
 * request fails. The callbacks hold the task weakly, so work still under way does not keep it
 * alive, and a chain whose task is gone simply stops.
 */
#include "src/mail/task/batch_set_mail_read_task.h"

#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/task/task_answers.h"

namespace wan {

namespace {

// Runs Definition() during static set-up, so the API is defined before the first batch is built.
[[maybe_unused]] const ApiDefinition& kBatchSetReadRegistered = ApiBatchSetReadRequest::Definition();

// Drafts, trash and outbox have no conversations to rebuild.
bool rebuildsSessions(int32_t folderType) { return folderType != 3 && folderType != 5 && folderType != 7; }

}  // namespace

// json11 gives 0 for a missing or non-numeric "remaining", and NextBatch takes 0 as the end of the
// work.
ApiBatchSetReadResponse::ApiBatchSetReadResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), remaining(answer["data"]["remaining"].int_value()) {}

const ApiDefinition& ApiBatchSetReadRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/mail/batchsetreadremaining", "POST", "api",
                                                               {""}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiBatchSetReadRequest::ApiBatchSetReadRequest(const std::string& id, int32_t size, bool read, bool isFolder)
    : size(size), read(read), isFolder(isFolder) {
    // Just one of the two ids is filled below; `isFolder` decides which, and serialize sends that
    // one alone.
    Definition();
    (isFolder ? folderId : tagId) = id;
}

void ApiBatchSetReadRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    if (isFolder) {
        serializer->setString("folderId", folderId);
    } else {
        serializer->setString("tagId", tagId);
    }
    serializer->setBool("read", read);
    serializer->setInt("size", size);
}

std::shared_ptr<ApiBaseResponse> ApiBatchSetReadRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiBatchSetReadResponse>(answer);
}

// `remaining_` copies `total_`, and `total_` reads `folder_`. Members are initialised in the order
// of their declaration, so the class must declare them in that order. A null folder is allowed
// here and refused in process().
BatchSetMailReadTask::BatchSetMailReadTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                           std::shared_ptr<Folder> folder, bool read)
    : BizBaseTask(std::move(context), accountKey),
      folder_(std::move(folder)),
      total_(folder_ ? static_cast<int32_t>(folder_->unreadCount()) : 0),
      remaining_(total_),
      read_(read),
      folderMode_(true) {}

BatchSetMailReadTask::BatchSetMailReadTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                           std::string tagValue, bool read)
    : BizBaseTask(std::move(context), accountKey), tagValue_(std::move(tagValue)), read_(read), folderMode_(false) {}

// Returns false when a statement cannot be prepared or an update fails, and the caller then rolls
// the whole job back. `count` is set only after every row went through.
bool BatchSetMailReadTask::markLocalRows(const std::shared_ptr<gem::ReadWriteConnection>& connection, size_t& count) {
    std::shared_ptr<gem::SQLQuery> query;
    int base = 0;
    if (folderMode_) {
        query = Mail::queryWithCondition("folderRID = ? and isRead = ?", connection);
        if (!query) return false;
        query->bind(static_cast<int64_t>(folder_->rid()));
        // Picks only rows whose flag differs from the wanted one. Marking as read binds false and
        // so finds the unread mails, and a repeated run finds none.
        query->bind(!read_);
    } else {
        query = gem::SQLQuery::prepare(connection,
                                       "SELECT Mail.rowid, Mail.* FROM Mail JOIN MailTagRelation ON "
                                       "MailTagRelation.mailRid = Mail.rid WHERE MailTagRelation.tagValue = ? "
                                       "AND Mail.isRead = ?",
                                       false);
        if (!query) return false;
        query->bind(tagValue_);
        query->bind(!read_);
        // The joined SELECT puts Mail.rowid in column 0, so the columns of Mail.* start at 1; the
        // folder query is read from 0.
        base = 1;
    }
    std::vector<std::shared_ptr<Mail>> changed;
    while (query->next()) {
        auto row = Mail::objectFromQuery(query, base, true);
        if (!row) continue;
        auto copy = row->mutableCopy();
        copy->setIsRead(read_);
        if (!copy->updateObject(connection)) return false;
        changed.push_back(std::move(copy));
    }
    count = changed.size();
    // The mode is tested first because a tag job has no folder to ask for its type. Tag jobs
    // rebuild whatever folders their mails lie in.
    if (!changed.empty() && (!folderMode_ || rebuildsSessions(folder_->type()))) {
        zorvel::Singleton<SessionManager>::sharedInstance()->RebuildSessions(connection, changed,
                                                                             SessionManager::kMaskRead);
    }
    return true;
}

void BatchSetMailReadTask::process() {
    // Checked before any work starts, since markLocalRows and NextBatch use the folder without
    // asking again.
    if (folderMode_ && !folder_) {
        return CompleteOnMain(shared_from_this(), std::make_shared<Error>(kNotStoredCode, "no folder", false));
    }
    auto database = GetContext();
    if (!database) {
        return CompleteOnMain(shared_from_this(), std::make_shared<Error>(
                                                      kNotStoredCode, "the account's user database is not open", false));
    }
    std::weak_ptr<BatchSetMailReadTask> weak = weak_from_this();
    // Shared by the write job and its answer, which run at different times, after this method may
    // have returned.
    auto count = std::make_shared<size_t>(0);
    // The service is asked only once the local rows are committed, so that
    // a caller told "done" never finds them unread.
    database->executeWrite(
        [weak, count](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                      gem::TransactionCompletion&) {
            auto self = weak.lock();
            if (!self) return;
            if (!self->markLocalRows(connection, *count)) rollback = true;
        },
        AnswerOnMainAfterWrite(
            [weak, count](const ErrorPtr& error) {
                auto self = weak.lock();
                if (!self) return;
                // A failed write ends the task here, so the service is not asked to change what
                // the local database did not.
                if (error) return self->complete(error);
                // A stored count below the local rows (and every tag job) is
                // sized from the rows.
                const auto found = static_cast<int32_t>(*count);
                // With a stored count of 3 and 5 rows found, both numbers become 5. With 10 stored
                // and 4 found they stay 10, as the service may hold mails that are not stored
                // here. With 0 and 0 the task completes without a request.
                if (self->total_ < found) self->total_ = self->remaining_ = found;
                self->NextBatch();
            },
            "the mails were not marked"));
}

void BatchSetMailReadTask::NextBatch() {
    // Replies of 70, 20 and 0 to a job of 120 give three requests, with progress reported as 120,
    // 70 and 20 of 120; the last reply completes the task from here.
    if (remaining_ <= 0) return complete(nullptr);
    if (progressCallback) {
        progressCallback(static_cast<uint64_t>(remaining_), static_cast<uint64_t>(total_), std::string());
    }
    auto request = std::make_shared<ApiBatchSetReadRequest>(folderMode_ ? folder_->folderID() : tagValue_, kBatchSize,
                                                            read_, folderMode_);
    std::weak_ptr<BatchSetMailReadTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiBatchSetReadResponse>(response);
        // A reply of another type counts as nothing remaining and so ends the loop as a success.
        self->remaining_ = answer ? answer->remaining : 0;
        self->NextBatch();
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        // A failed batch ends the loop with its error. The local rows were committed earlier and
        // keep their new flag.
        if (auto self = weak.lock()) self->complete(ErrorOfAnswer(response));
    };
    // Sent straight through the client: the loop is steered by the answers,
    // not by the task's cancel handle. Each batch keeps its own "fp": the
    // batches are not repeats of one request.
    if (!client) return complete(std::make_shared<Error>(-999, "no request or rpcclient not found", false));
    client->send(request, nullptr);
}

}  // namespace wan
