/*
 * Keeps one notes service per user, with that user's notebooks in memory, and hooks notes into the
 * SDK's table setup, sync and task registries. A refresh runs the folder sync task, reads the
 * Space and Folder rows, replaces the space id and notebook list, and then calls back on "main".
 * Lookups work on that list under `notebookMutex_`, while space ids have a mutex of their own.
 * Adding a notebook uses the stored space id, so a refresh should have filled it first. Note
 * queries go to the database and do not depend on the list, except for the default notebook of a
 * new note.
 */
#include "src/note/service/note_service.h"

#include <utility>

#include "acd/filter_sort_sql_model.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "note_model.h"
#include "space.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/sync_folder_v2_task.h"
#include "src/note/note/note.h"
#include "src/note/notebook/notebook_impl.h"
#include "src/note/sync/note_sync_entity.h"
#include "src/note/task/note_save_task.h"
#include "src/skeleton/offline/abs_task_creator.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

// ---- zorvel_gen statics

void NoteService::Install() { wan::ServiceManager::RegistServiceFactory(new wan::NoteServiceFactory()); }

// Null when the user is null or of another implementation, has no pool, or has no notes service in
// its slot.
std::shared_ptr<NoteService> NoteService::GetInstance(const std::shared_ptr<User>& user) {
    auto own = std::dynamic_pointer_cast<wan::User>(user);
    if (!own || !own->pool()) return nullptr;
    return std::dynamic_pointer_cast<wan::NoteService>(own->pool()->Get(wan::kUserSlotNoteService));
}

}  // namespace zorvel_gen

namespace wan {

namespace {

constexpr const char* kNoteServiceModule = "NoteService";

// Makes a save task from context and account alone, for callers that know it by its class name; no
// note is passed in here.
class NoteSaveTaskCreator final : public AbsTaskCreator {
public:
    std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                            const std::shared_ptr<Account>& account) override {
        return std::make_shared<NoteSaveTask>(context, account);
    }
};

void callBack(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, int64_t code,
              const std::string& message, const std::string& domain) {
    if (callback) callback->call(code, message, domain);
}

}  // namespace

std::shared_ptr<NoteService> NoteServiceOfUser(const std::shared_ptr<User>& user) {
    return std::dynamic_pointer_cast<NoteService>(zorvel_gen::NoteService::GetInstance(user));
}

// An unknown email needs no check of its own: a null user passes through the cast and
// `GetInstance` and comes out as null.
std::shared_ptr<NoteService> NoteServiceOfEmail(const std::string& email) {
    auto sdk = zorvel_gen::OpenSDK::GetSDK();
    if (!sdk) return nullptr;
    return NoteServiceOfUser(std::dynamic_pointer_cast<User>(sdk->GetUserFromEmail(email)));
}

// ---- table step

void NotePersistentService::RegisterTables(const std::shared_ptr<gem::Context>& context) {
    NoteModel::registerClass(context);
}

bool NotePersistentService::SetupAllTables(const std::shared_ptr<gem::Context>& context,
                                           const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    // The trigger is on Folder: it is made even when the note table failed.
    const bool table = NoteModel::setupTable(context, connection);
    auto trigger = gem::SQLQuery::prepare(connection, kTrigger, false);
    const bool triggered = trigger && trigger->execute();
    return table && triggered;
}

void NotePersistentService::SetupTables(const std::shared_ptr<gem::Context>& context,
                                        const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    // The failure ends in the log; a caller that must act on it uses `SetupAllTables`, which
    // returns the outcome.
    if (!SetupAllTables(context, connection)) {
        LogError(kNoteServiceModule, "SetupTables", "", "the note table could not be set up");
    }
}

void NotePersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    // The condition holds for every row, so the table is emptied but not dropped.
    NoteModel::deleteWithCondition("1=1", connection);
}

// ---- factory

void NoteServiceFactory::LoadAccountIndependentService(SDKRoot*) {
    // Function statics that are never deleted: the pointers given to the registries stay valid for
    // the whole process, and a repeated call registers the same objects again.
    static NoteSyncEntityFactory* sync = new NoteSyncEntityFactory();
    ISyncEntityFactory::Register(NoteSyncEntityFactory::kItemType, sync);
    static NoteSaveTaskCreator* creator = new NoteSaveTaskCreator();
    AbsTaskCreator::Register(NoteSaveTask::kClassName, creator);
}

void NoteServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    // The pool owns the service, so the service refers back to the user only weakly; a strong
    // reference would form a cycle and keep both alive.
    user->pool()->Set(std::make_shared<NoteService>(user));
}

// ---- service

NoteService::NoteService(const std::shared_ptr<User>& user)
    : user_(user), account_(user ? user->account() : nullptr), email_(user ? user->email() : std::string()) {}

void NoteService::RefreshNotebooks(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto task = std::make_shared<SyncFolderV2Task>(SDKContext::sharedInstance(), account_, kSpaceType, "");
    // A queued task must not keep the service alive. If the service is gone when the task ends,
    // the callback is not called.
    std::weak_ptr<NoteService> weak = weak_from_this();
    task->successCallback = [weak, callback] {
        if (auto self = weak.lock()) self->completeRefresh(callback, 0, "", "");
    };
    // A failed sync goes through `completeRefresh` too, so the notebooks already in the database
    // are still listed, and the caller gets the sync's error with them.
    task->failureCallback = [weak, callback](const ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        if (!error) return self->completeRefresh(callback, -1, "", "");
        self->completeRefresh(callback, error->error_code(), error->error_msg(), error->domain());
    };
    SDKRoot::GetTaskCenter()->addTask(task, kQueueId);
}

// Runs after the sync, whichever way it ended; `code`, `message` and `domain` carry its outcome
// through to the callback.
void NoteService::completeRefresh(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, int64_t code,
                                  const std::string& message, const std::string& domain) {
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    std::weak_ptr<NoteService> weak = weak_from_this();
    auto user = user_.lock();
    const bool started = database && database->executeRead([weak, user, callback, code, message, domain](
                                                              const std::shared_ptr<gem::ReadConnection>& connection) {
        // Locked again because the service may have gone between queueing the read and running it.
        auto self = weak.lock();
        if (!self) return;
        auto spaces = Space::queryWithCondition("bizType = ?", connection);
        std::shared_ptr<Space> space;
        if (spaces) {
            spaces->bind(MakeSpaceBizType(kSpaceType, ""));
            // Only the first matching space is used.
            if (spaces->next()) space = Space::objectFromQuery(spaces, 0, true);
            spaces->reset();
        }
        if (!space) {
            // Without a note space there is nothing to list: answer at once
            // rather than leave the caller waiting.
            return postToMain([callback, code, message, domain] {
                // A sync error takes precedence over the missing space: code 5 is passed on as 5,
                // and only a successful sync reports `kNoSpaceCode`. On this path the old notebook
                // list and space id stay as they were.
                if (code != 0) return callBack(callback, code, message, domain);
                callBack(callback, kNoSpaceCode, kNoSpaceMessage, "");
            });
        }
        std::vector<std::shared_ptr<zorvel_gen::Notebook>> notebooks;
        auto folders = Folder::queryWithCondition("spaceRID = ?", connection);
        if (folders) {
            folders->bind(static_cast<int64_t>(space->rid()));
            while (folders->next()) {
                if (auto row = Folder::objectFromQuery(folders, 0, true)) {
                    notebooks.push_back(std::make_shared<NotebookImpl>(user, row, space->spaceID()));
                }
            }
            folders->reset();
        }
        // Both stores are updated before the callback is posted, so a caller that asks for the
        // notebooks from its callback finds the new list.
        self->SetSpaceId(kSpaceType, space->spaceID());
        self->ResetNotebooks(std::move(notebooks));
        postToMain([callback, code, message, domain] { callBack(callback, code, message, domain); });
    });
    if (!started) {
        // This replaces the sync's own outcome, even a success, since no list could be read.
        postToMain([callback] { callBack(callback, -999, "the account's database is not open", ""); });
    }
}

// Returns a copy of the list, so the caller can walk it without the lock and a later refresh does
// not change it underneath. The notebooks themselves are shared.
std::vector<std::shared_ptr<zorvel_gen::Notebook>> NoteService::GetNotebooks() {
    std::lock_guard<std::mutex> lock(notebookMutex_);
    return notebooks_;
}

void NoteService::AddNotebook(const std::string& name,
                              const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto task = std::make_shared<NotebookAddTask>(SDKContext::sharedInstance(), account_, name,
                                                  GetSpaceId(kSpaceType));
    std::weak_ptr<NoteService> weak = weak_from_this();
    task->successCallback = [weak, callback] {
        // This handler only reports; it leaves `notebooks_` as it is, which `completeRefresh`
        // rebuilds. The service is locked just to test that it still exists.
        if (weak.lock()) callBack(callback, 0, "", "");
    };
    task->failureCallback = [weak, callback](const ErrorPtr& error) {
        if (!weak.lock()) return;
        callBack(callback, error ? error->error_code() : -1, error ? error->error_msg() : "",
                 error ? error->domain() : "");
    };
    SDKRoot::GetTaskCenter()->addTask(task, kQueueId);
}

std::string NoteService::GetSpaceId(const std::string& type) {
    std::lock_guard<std::mutex> lock(spaceMutex_);
    // Uses `find` because `operator[]` would add an empty entry for an unknown type.
    auto it = spaceIds_.find(type);
    return it == spaceIds_.end() ? std::string() : it->second;
}

void NoteService::SetSpaceId(const std::string& type, const std::string& id) {
    std::lock_guard<std::mutex> lock(spaceMutex_);
    spaceIds_[type] = id;
}

std::shared_ptr<zorvel_gen::Notebook> NoteService::GetNotebookByRid(int64_t rid) {
    std::lock_guard<std::mutex> lock(notebookMutex_);
    auto it = ridIndex_.find(rid);
    // The stored position can be used unchecked because `ResetNotebooks` changes the index and the
    // list under the same lock.
    return it == ridIndex_.end() ? nullptr : notebooks_[it->second];
}

std::shared_ptr<zorvel_gen::Notebook> NoteService::GetDefaultNotebook() {
    std::lock_guard<std::mutex> lock(notebookMutex_);
    // A negative position means that the current list has no default notebook.
    return defaultPosition_ < 0 ? nullptr : notebooks_[static_cast<size_t>(defaultPosition_)];
}

std::shared_ptr<zorvel_gen::Notebook> NoteService::GetRecycleNotebook() {
    std::lock_guard<std::mutex> lock(notebookMutex_);
    return recyclePosition_ < 0 ? nullptr : notebooks_[static_cast<size_t>(recyclePosition_)];
}

// Replaces the list and everything derived from it in one locked step. For system rows "#default"
// (rid 7) and "#recycle" (rid 12) with "Work" (rid 9) between them, the index becomes 7 to 0, 9 to
// 1, 12 to 2, the default position 0 and the recycle position 2.
void NoteService::ResetNotebooks(std::vector<std::shared_ptr<zorvel_gen::Notebook>> notebooks) {
    std::lock_guard<std::mutex> lock(notebookMutex_);
    // The old positions refer to the old list, and must go even when the new one is empty.
    ridIndex_.clear();
    defaultPosition_ = -1;
    recyclePosition_ = -1;
    notebooks_ = std::move(notebooks);
    for (size_t i = 0; i < notebooks_.size(); ++i) {
        auto notebook = std::dynamic_pointer_cast<NotebookImpl>(notebooks_[i]);
        // A notebook of another implementation stays in the list but cannot be found by rid, nor
        // as default or recycle.
        if (!notebook) continue;
        // With duplicate rids the last one wins, as it does below for several default or recycle
        // rows.
        ridIndex_[notebook->GetFolderRID()] = i;
        if (notebook->isDefault()) {
            defaultPosition_ = static_cast<int32_t>(i);
        } else if (notebook->isRecyle()) {
            recyclePosition_ = static_cast<int32_t>(i);
        }
    }
}

// ---- queries

std::shared_ptr<zorvel_gen::Note> NoteService::CreateNote(const std::shared_ptr<zorvel_gen::Notebook>& notebook) {
    // `GetDefaultNotebook` takes the mutex itself, so this must not run with `notebookMutex_`
    // held. The result is null when no notebook was given and the list has no default.
    auto chosen = notebook ? notebook : GetDefaultNotebook();
    return Note::MakeNew(user_.lock(), account_, email_, std::dynamic_pointer_cast<NotebookImpl>(chosen),
                         std::dynamic_pointer_cast<NotebookImpl>(GetDefaultNotebook()));
}

void NoteService::QueryNoteWithLocalId(const std::string& localId,
                                       const std::shared_ptr<zorvel_gen::NotesCallback>& callback) {
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    auto user = user_.lock();
    auto account = account_;
    const std::string email = email_;
    const bool started =
        database && database->executeRead([localId, callback, user, account,
                                            email](const std::shared_ptr<gem::ReadConnection>& connection) {
            std::vector<std::shared_ptr<zorvel_gen::Note>> notes;
            auto query = NoteModel::queryWithCondition("localId = ?", connection);
            if (query) {
                query->bind(localId);
                // Takes one row at most, so the answer holds one note or none. The note is built
                // without a notebook, unlike those a notebook lists.
                if (query->next()) {
                    if (auto row = NoteModel::objectFromQuery(query, 0, true)) {
                        notes.push_back(Note::FromRow(row, user, account, email));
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

std::shared_ptr<acd::FilterSortSQLModel<Note, NoteModel>> NoteService::NoteSQLModelInNotebook(
    const std::shared_ptr<zorvel_gen::Notebook>& notebook) {
    auto own = std::dynamic_pointer_cast<NotebookImpl>(notebook);
    // Null or a foreign notebook selects folderRID = -1, the value a notebook without a row also
    // gives.
    const int64_t rid = own ? own->GetFolderRID() : -1;
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    auto model = std::make_shared<acd::FilterSortSQLModel<Note, NoteModel>>(
        database, std::make_shared<Note::NoteBuilder>(user_.lock(), account_, email_));
    // The binder captures the rid by value, so it stays usable after this method returns and does
    // not need the notebook to live on.
    model->setup(
        database, "folderRID = ?", "", "", -1,
        [rid](const std::shared_ptr<gem::SQLQuery>& query) { query->bind(rid); }, nullptr, false, nullptr,
        acd::ACDVariant(), true);
    return model;
}

}  // namespace wan
