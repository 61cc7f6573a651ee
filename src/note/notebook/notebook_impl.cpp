/*
 * Answers a notebook's name, ids and kind from the folder row it was built with, queues its
 * rename, sync and delete tasks, and reads its notes from the account's database. Both listings
 * take the same path: capture what the reader needs, run the query inside `executeRead`, then give
 * the result to the caller through `postToMain`. One builds a note object per row, while the other
 * writes JSON text from the columns and builds note objects only for rows with resources. A read
 * that cannot start still answers, with an empty list.
 */
#include "src/note/notebook/notebook_impl.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "gem/column_index_map.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "note_model.h"
#include "src/note/note/note.h"
#include "src/note/note/note_json.h"
#include "src/note/sync/note_sync_entity.h"
#include "src/note/task/notebook_tasks.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// A notebook's notes, newest change first.
constexpr const char* kNotesOfNotebook = "SELECT * FROM NoteModel WHERE folderRID = ? ORDER BY modifyDate DESC";

// A null callback is allowed: the task still runs and its outcome is dropped. A failure without an
// error object is reported as -1 with empty texts, so it cannot be taken for the success code 0.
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

// Account and email are taken out of the user here, so they stay usable after the weak `user_` has
// expired. A null user leaves a null account and an empty email.
NotebookImpl::NotebookImpl(const std::shared_ptr<User>& user, std::shared_ptr<Folder> folder, std::string spaceId)
    : folder_(std::move(folder)),
      user_(user),
      account_(user ? user->account() : nullptr),
      email_(user ? user->email() : std::string()),
      spaceId_(std::move(spaceId)) {}

std::string NotebookImpl::name() { return folder_ ? folder_->name() : std::string(); }

std::string NotebookImpl::entryId() { return folder_ ? std::to_string(folder_->rid()) : std::string(); }

// Also the null check for the two methods below: a notebook without a row is not a system one, so
// they never reach `folder_->name()`.
bool NotebookImpl::isSystem() { return folder_ && !folder_->isLocalFolder(); }

// A local notebook that merely bears the name "#default" is not the default one, because
// `isSystem()` must hold as well.
bool NotebookImpl::isDefault() { return isSystem() && folder_->name() == kDefaultName; }

bool NotebookImpl::isRecyle() { return isSystem() && folder_->name() == kRecycleName; }

std::string NotebookImpl::notebookId() { return GetFolderID(); }

int64_t NotebookImpl::GetFolderRID() const { return folder_ ? static_cast<int64_t>(folder_->rid()) : -1; }

std::string NotebookImpl::GetFolderID() const { return folder_ ? folder_->folderID() : std::string(); }

json11::Json NotebookImpl::ToJsonObject() const {
    // Works on a copy of the row's members, so setting "rid" leaves the row alone. Without a row
    // the result is {"rid": -1}.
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
    // The sync task finds the notebook by its local rid, while rename and delete pass the folder
    // id.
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
    // Locked once, before the read, so that all notes of the list get the same user, which may be
    // null.
    auto user = user_.lock();
    auto account = account_;
    const std::string email = email_;
    // Keeps the notebook alive until the read has run; each note is also handed it as its
    // notebook.
    auto self = shared_from_this();
    const bool started = database && database->executeRead([rid, callback, user, account, email, self](
                                                              const std::shared_ptr<gem::ReadConnection>& connection) {
        // Held by pointer: the main thread's queue copies the work it is
        // given, and a copy of the list would touch every note twice.
        auto notes = std::make_shared<std::vector<std::shared_ptr<zorvel_gen::Note>>>();
        auto query = NoteModel::queryWithCondition("folderRID = ? ORDER BY modifyDate DESC", connection);
        if (query) {
            query->bind(rid);
            while (query->next()) {
                if (auto row = NoteModel::objectFromQuery(query, 0, true)) {
                    notes->push_back(Note::FromRowInNotebook(row, user, account, email, self));
                }
            }
            query->reset();
        }
        postToMain([callback, notes] {
            if (callback) callback->call(*notes);
        });
    });
    if (!started) {
        postToMain([callback] {
            if (callback) callback->call({});
        });
    }
}

void NotebookImpl::QueryNotesJson(std::string head, std::function<void(std::string text)> done) {
    if (!folder_) {
        if (done) done(head + "[]");
        return;
    }
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    const int64_t rid = GetFolderRID();
    auto user = user_.lock();
    auto account = account_;
    const std::string email = email_;
    auto self = shared_from_this();
    // Shared because two closures need it: the read appends to this string, and the fallback at
    // the end uses it when no read started.
    auto shared = std::make_shared<std::string>(std::move(head));
    const bool started = database && database->executeRead([rid, done, user, account, email, self, shared](
                                                              const std::shared_ptr<gem::ReadConnection>& connection) {
        // A note with resources is written on "main", where its resource
        // collection is made: `deferred` says where each goes in the text.
        struct Deferred {
            // An offset and not a pointer, since the text may move in memory as it grows.
            size_t at;
            std::shared_ptr<Note> note;
        };
        auto text = shared;
        // About as long as the notebook's last list, so that it seldom grows.
        text->reserve(std::max(self->lastListBytes_.load(std::memory_order_relaxed) * 9 / 8, size_t{1} << 14));
        *text += '[';
        auto deferred = std::make_shared<std::vector<Deferred>>();
        // The column order of this database, as the row reader takes it.
        auto context = connection->getContext();
        const auto held = context ? context->columnPositions(NoteModel::classID()) : nullptr;
        int column[15];
        for (size_t i = 0; i < 15; ++i) column[i] = gem::ColumnIndexMap::at(held.get(), i);
        // Writes the rows `query` reads after the '['; true when no statement
        // failed on the way.
        const size_t listStart = text->size();
        // Starts by dropping whatever an earlier run wrote, so running it again on the same text
        // cannot list a note twice.
        const auto writeRows = [&](const std::shared_ptr<gem::SQLQuery>& query) {
            text->resize(listStart);
            deferred->clear();
            const uint64_t failures = connection->statementFailures();
            sqlite3_stmt* statement = query->statement();
            // The text call comes before the byte count because it may convert the value to UTF-8,
            // and the count must be that of the converted text. The views point into SQLite's
            // memory and end with the next step or reset, so a row must be written out before
            // `next()`. NULL gives an empty view.
            auto textAt = [statement, &column](int i) -> std::string_view {
                const unsigned char* bytes = sqlite3_column_text(statement, column[i]);
                if (!bytes) return {};
                return {reinterpret_cast<const char*>(bytes),
                        static_cast<size_t>(sqlite3_column_bytes(statement, column[i]))};
            };
            auto integerAt = [statement, &column](int i) { return sqlite3_column_int64(statement, column[i]); };
            query->bind(rid);
            bool first = true;
            while (query->next()) {
                // A NULL or empty resource column counts 0 bytes and takes the direct branch,
                // where `resourceList` stays null and is written as an empty list.
                if (sqlite3_column_bytes(statement, column[13]) > 0) {
                    auto row = NoteModel::objectFromQuery(query, 0, true);
                    // Skipped before the separator is written and before `first` changes, so an
                    // unreadable row leaves no stray ", " behind.
                    if (!row) continue;
                    if (!first) *text += ", ";
                    // The offset is taken after the separator. With an empty head and a first note
                    // of 100 bytes, '[' and that note end at 101, ", " ends at 103, and the second
                    // note is deferred at 103.
                    deferred->push_back({text->size(), Note::FromRowInNotebook(row, user, account, email, self)});
                } else {
                    if (!first) *text += ", ";
                    NoteJsonValues values;
                    values.rid = integerAt(0);
                    values.itemId = textAt(1);
                    values.linkId = textAt(2);
                    values.localId = textAt(3);
                    values.creatorEmail = textAt(4);
                    values.creatorName = textAt(5);
                    values.modifierEmail = textAt(6);
                    values.mofidierName = textAt(7);
                    values.createDate = integerAt(8);
                    values.modifyDate = integerAt(9);
                    values.bodyHtml = textAt(10);
                    values.summary = textAt(11);
                    values.subject = textAt(12);
                    values.folderRID = integerAt(14);
                    AppendNoteJson(values, *text);
                }
                first = false;
            }
            query->reset();
            return connection->statementFailures() == failures;
        };
        // Kept compiled between lists: compiling it cost a good part of
        // reading a notebook's rows.
        if (!connection->readWithKeptStatement(kNotesOfNotebook, writeRows)) {
            // A failed read gives up the rows it had written, so the answer is an empty list and
            // never one cut short.
            text->resize(listStart);
            deferred->clear();
        }
        *text += ']';
        // Only a hint for the next reservation, so relaxed order is enough: a stale value costs at
        // most a reallocation. A stored 80000 makes the next list reserve 90000 bytes, and small
        // values reserve 16384.
        self->lastListBytes_.store(text->size(), std::memory_order_relaxed);
        postToMain([done, text, deferred] {
            if (!done) return;
            if (deferred->empty()) return done(std::move(*text));
            std::string out;
            out.reserve(text->size() + deferred->size() * 1024);
            size_t from = 0;
            for (const auto& entry : *deferred) {
                // Copies the stretch up to the note's place, then the note itself. For one
                // deferred at 103, bytes 0 to 102 go first, then its JSON, and the copy goes on
                // from 103. This relies on `deferred` being in ascending order, which reading the
                // rows in sequence gives.
                out.append(*text, from, entry.at - from);
                entry.note->WriteJson(out);
                from = entry.at;
            }
            // The rest after the last deferred note, with at least the closing ']'.
            out.append(*text, from);
            done(std::move(out));
        });
    });
    if (!started) {
        postToMain([done, shared] {
            // The string still holds the head alone here, as '[' is appended only inside the read.
            if (done) done(*shared + "[]");
        });
    }
}

// Null, or a notebook of another implementation, gives JSON null.
json11::Json NotebookToJson(const std::shared_ptr<zorvel_gen::Notebook>& notebook) {
    auto own = std::dynamic_pointer_cast<NotebookImpl>(notebook);
    return own ? own->ToJsonObject() : json11::Json();
}

}  // namespace wan
