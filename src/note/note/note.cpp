/*
 * Keeps an editable copy of a stored note and carries its changes first into the local table, then
 * to the service. A save runs in a fixed order: the resource collection goes back into the row, a
 * copy of the row is written in one transaction, and after the commit the offline task is
 * scheduled, whose answer fills in the service's ids. Two notebooks matter on the way: the one the
 * row's folderRID names, where the note lies, and `notebook_`, where it is to go. Moving a note,
 * also into the recycle notebook, is therefore a save with the two differing. Loading details and
 * deleting for good skip the table write here and go straight to the task center.
 */
#include "src/note/note/note.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/root/address_entry.h"
#include "src/note/note/note_json.h"
#include "src/note/notebook/notebook_impl.h"
#include "src/note/service/note_service.h"
#include "src/note/task/note_save_task.h"
#include "src/note/task/note_tasks.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kNoteQueueId = "normal_queue_id";
constexpr const char* kResourceOwnerKind = "NOTE";

// Success and failure share one callback: a null error becomes code 0 with empty texts, anything
// else passes on the error's own code, message and domain. A null callback is allowed, so callers
// need not check.
void tellCallback(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const ErrorPtr& error) {
    if (!callback) return;
    if (!error) return callback->call(0, "", "");
    callback->call(error->error_code(), error->error_msg(), error->domain());
}

// For the detail load and the final delete only. Saves go through `OfflineTaskManager` with their
// own queue id instead, which is what lets them wait for the network.
void queueNoteTask(const std::shared_ptr<BizBaseTask>& task) { SDKRoot::GetTaskCenter()->addTask(task, kNoteQueueId); }

}  // namespace

// Runs in three steps: read the row with this localId, merge the resource lists, then insert or
// update. It opens no transaction itself; on false the caller has to ask for the rollback, as
// `Save` does.
bool StoreNoteByLocalId(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                        const std::shared_ptr<gem::Context>& database, const NoteModel& values) {
    auto query = NoteModel::queryWithCondition("localId = ?", connection);
    if (!query) return false;
    query->bind(values.localId());
    std::shared_ptr<NoteModel> stored;
    // The object is built while the query stands on its row, so this has to come before the reset.
    // The reset in turn ends the read before the same connection is used for writing.
    if (query->next()) stored = NoteModel::objectFromQuery(query, 0, false);
    query->reset();
    // A resource the stored row already has on the service (matched by
    // content id, the first entry counts) is not uploaded again.
    std::unordered_map<std::string, std::shared_ptr<Attachment>> known;
    if (stored) {
        for (const auto& entry : stored->resourceList()) {
            // Entries without a content id are left out, as they would all match each other under
            // the empty key. `emplace` does not replace an existing key, which is how the first of
            // several equal ids wins.
            if (entry && !entry->contentID().empty()) known.emplace(entry->contentID(), entry);
        }
    }
    std::vector<std::shared_ptr<Attachment>> resources;
    for (const auto& entry : values.resourceList()) {
        // A null entry is given the end iterator, so the test below stops at its first condition
        // and never dereferences it; the null is passed through to the new list.
        auto it = entry ? known.find(entry->contentID()) : known.end();
        // An entry that has either server value of its own keeps both as they are. Example: the
        // stored row has "c1" with attachment id "a9"; an incoming "c1" with neither value gets
        // "a9", while an incoming "c1" with "b2" keeps "b2".
        if (it == known.end() || !entry->tempLocationAtServer().empty() || !entry->attachmentID().empty()) {
            resources.push_back(entry);
            continue;
        }
        // The entry is shared with the caller's list, so the ids are filled into a copy and the
        // caller's object stays unchanged.
        auto reused = entry->mutableCopy();
        reused->setTempLocationAtServer(it->second->tempLocationAtServer());
        reused->setAttachmentID(it->second->attachmentID());
        resources.push_back(reused);
    }
    if (!stored) {
        // Inserted under the note's own rid, which the note keeps.
        auto row = values.rid() != 0 ? values.mutableCopy() : std::make_shared<MutableNoteModel>(database);
        // A blank row has no localId yet, and without it the next save would not find this row and
        // would insert a second one. A copied row already carries it.
        if (values.rid() == 0) row->setLocalId(values.localId());
        // Set for the copied row too, since that one still holds the caller's list without the ids
        // merged above.
        row->setResourceList(resources);
        if (values.rid() == 0) {
            row->setItemId(values.itemId());
            row->setLinkId(values.linkId());
            row->setSubject(values.subject());
            row->setBodyHtml(values.bodyHtml());
            row->setSummary(values.summary());
            row->setFolderRID(values.folderRID());
        }
        return row->insertObject(connection);
    }
    // Starting from the stored row keeps its rid, so the update hits the row that was found,
    // whatever rid `values` has.
    auto row = stored->mutableCopy();
    // The ids come from the service's answer to a save, which may have been
    // written after the caller's copy was taken: they are never cleared here.
    if (!values.itemId().empty()) row->setItemId(values.itemId());
    if (!values.linkId().empty()) row->setLinkId(values.linkId());
    // From here on values are taken as they come, empty ones included: a subject the user cleared
    // must end up empty in the table, unlike the two ids above.
    row->setCreatorEmail(values.creatorEmail());
    row->setCreatorName(values.creatorName());
    row->setModifierEmail(values.modifierEmail());
    row->setMofidierName(values.mofidierName());
    row->setCreateDate(values.createDate());
    row->setModifyDate(values.modifyDate());
    row->setBodyHtml(values.bodyHtml());
    row->setSummary(values.summary());
    row->setSubject(values.subject());
    row->setResourceList(resources);
    // For a note that already has a linkId, `Save` passes the row's present folder here, not the
    // target, so a pending move does not show in this column.
    row->setFolderRID(values.folderRID());
    return row->updateObject(connection);
}

// Turns one query row into a note. A row of another type gives null. The user may be gone by now;
// the note is then built without one and still has its account and address.
std::shared_ptr<acd::IACDKV> Note::NoteBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                      const std::shared_ptr<gem::ReadConnection>&) {
    auto stored = std::dynamic_pointer_cast<NoteModel>(row);
    if (!stored) return nullptr;
    return FromRow(stored, user_.lock(), account_, email_);
}

// Leaves `notebook_` and `resources_` empty: the factories set the first afterwards, and
// `resources()` makes the second when asked.
Note::Note(std::shared_ptr<MutableNoteModel> row, const std::shared_ptr<User>& user, std::shared_ptr<Account> account,
           std::string email)
    : row_(std::move(row)), user_(user), account_(std::move(account)), email_(std::move(email)) {}

std::shared_ptr<Note> Note::FromRow(const std::shared_ptr<NoteModel>& row, const std::shared_ptr<User>& user,
                                    const std::shared_ptr<Account>& account, const std::string& email) {
    if (!row) return nullptr;
    // The copy keeps the note's setters from changing the row object that was passed in, which
    // others may hold.
    auto note = std::make_shared<Note>(row->mutableCopy(), user, account, email);
    // Only possible once the note exists, as the look-up reads the note's own row and address. It
    // stays null when the service does not know the folder.
    note->notebook_ = note->notebookOfRow();
    return note;
}

std::shared_ptr<Note> Note::FromRowInNotebook(const std::shared_ptr<NoteModel>& row,
                                              const std::shared_ptr<User>& user,
                                              const std::shared_ptr<Account>& account, const std::string& email,
                                              const std::shared_ptr<NotebookImpl>& notebook) {
    if (!row) return nullptr;
    auto note = std::make_shared<Note>(row->mutableCopy(), user, account, email);
    // The notebook is taken on the caller's word and not compared with the row's folderRID.
    note->notebook_ = notebook;
    return note;
}

std::shared_ptr<Note> Note::MakeNew(const std::shared_ptr<User>& user, const std::shared_ptr<Account>& account,
                                    const std::string& email, const std::shared_ptr<NotebookImpl>& notebook,
                                    const std::shared_ptr<NotebookImpl>& defaultNotebook) {
    auto database = SDKContext::sharedInstance()->GetContext(email);
    auto row = std::make_shared<MutableNoteModel>(database);
    // The note's identity until the service has answered a save: `StoreNoteByLocalId` finds the
    // row by it and `NoteSaveTask` is given it. Nothing is written to the table here.
    row->setLocalId(zorvel::StringUtils::generateUUID());
    row->setCreatorName(user ? user->name() : std::string());
    row->setCreatorEmail(email);
    row->setCreateDate(0);
    // Serves as the fallback when `notebook` is null: `Save` then looks up this folder and uses it
    // as the target. With no default notebook either it is 0.
    row->setFolderRID(defaultNotebook ? static_cast<uint64_t>(defaultNotebook->GetFolderRID()) : 0);
    auto note = std::make_shared<Note>(row, user, account, email);
    note->notebook_ = notebook;
    return note;
}

// Where the note lies according to its row, which may differ from `notebook_`. Null when there is
// no notes service for the address, the service has no such folder, or its notebook is not a
// `NotebookImpl`.
std::shared_ptr<NotebookImpl> Note::notebookOfRow() const {
    auto service = NoteServiceOfEmail(email_);
    if (!service) return nullptr;
    return std::dynamic_pointer_cast<NotebookImpl>(service->GetNotebookByRid(static_cast<int64_t>(row_->folderRID())));
}

// Only chooses the target of the next `Save`; the row's folderRID is not touched. Null, or a
// notebook of another class, clears the choice, and `Save` then falls back to the row's own
// notebook.
void Note::setNotebook(const std::shared_ptr<zorvel_gen::Notebook>& notebook) {
    notebook_ = std::dynamic_pointer_cast<NotebookImpl>(notebook);
}

std::shared_ptr<zorvel_gen::Notebook> Note::notebook() { return notebook_; }

// Once made, the collection and not the row holds the current resources: `Save` copies its entries
// back into the row before writing.
std::shared_ptr<zorvel_gen::Attachments> Note::resources() {
    // Made on first use, on the thread that uses the note ("main"). The
    // resources live in the notebook's space, which their download
    // addresses name.
    if (!resources_) {
        resources_ = std::make_shared<Attachments>(account_, row_->itemId(), true, kResourceOwnerKind, "");
        const auto space = notebook_ ? notebook_ : notebookOfRow();
        if (space) resources_->SetSpaceID(space->GetSpaceID());
        resources_->LoadFromAttachments(row_->resourceList(), true, true);
    }
    return resources_;
}

namespace {

// Whether the address is the signed-in user's, without regard to ASCII case.
bool noteAddressIsUsers(std::string address, std::string own) {
    return zorvel::StringUtils::to_lowercase(address) == zorvel::StringUtils::to_lowercase(own);
}

}  // namespace

std::shared_ptr<zorvel_gen::AddressEntry> Note::creator() {
    auto user = user_.lock();
    if (row_->creatorEmail().empty()) {
        return std::make_shared<AddressEntry>(email_, user ? user->name() : std::string(), user);
    }
    // Only the signed-in user's own entry is linked to the user object; anyone else's has just the
    // address and name from the row.
    const bool own = user && noteAddressIsUsers(row_->creatorEmail(), email_);
    return std::make_shared<AddressEntry>(row_->creatorEmail(), row_->creatorName(), own ? user : nullptr);
}

std::shared_ptr<zorvel_gen::AddressEntry> Note::modifier() {
    if (row_->modifierEmail().empty()) return creator();
    auto user = user_.lock();
    const bool own = user && noteAddressIsUsers(row_->modifierEmail(), email_);
    return std::make_shared<AddressEntry>(row_->modifierEmail(), row_->mofidierName(), own ? user : nullptr);
}

// Takes the first entry whatever its type. `url` is written only when the result is true.
bool Note::firstImageUrl(std::string& url) {
    // A note without resources needs no collection to say so.
    auto collection = resources_ || !row_->resourceList().empty() ? resources() : nullptr;
    if (!collection || collection->count() == 0) return false;
    auto first = collection->item(0);
    if (!first) return false;
    url = first->downloadUrl();
    return true;
}

json11::Json Note::ToJsonObject() {
    // Built once as members: taking a finished value apart again to add two
    // members cost about a third of a note list answer.
    json11::Json::object object = row_->toJsonObject();
    // `emplace` would leave a "rid" the row had already put in, whereas the image address below
    // replaces an existing member.
    object.emplace("rid", json11::Json(static_cast<int64_t>(row_->rid())));
    if (std::string url; firstImageUrl(url)) object["first_image_url"] = std::move(url);
    return object;
}

void Note::WriteJson(std::string& out) {
    const NoteModel& row = *row_;
    std::string url;
    NoteJsonValues values;
    values.bodyHtml = row.bodyHtml();
    values.createDate = row.createDate();
    values.creatorEmail = row.creatorEmail();
    values.creatorName = row.creatorName();
    // The pointer stays null without an address, which makes `AppendNoteJson` omit the member.
    // `url` is declared out here because it has to live until that call.
    if (firstImageUrl(url)) values.firstImageUrl = &url;
    values.folderRID = static_cast<int64_t>(row.folderRID());
    values.itemId = row.itemId();
    values.linkId = row.linkId();
    values.localId = row.localId();
    values.modifierEmail = row.modifierEmail();
    values.modifyDate = row.modifyDate();
    values.mofidierName = row.mofidierName();
    values.resourceList = &row.resourceList();
    values.rid = static_cast<int64_t>(row.rid());
    values.subject = row.subject();
    values.summary = row.summary();
    AppendNoteJson(values, out);
}

std::string Note::Convert2Json() { return ToJsonObject().dump(); }

json11::Json NoteToJson(const std::shared_ptr<zorvel_gen::Note>& note) {
    auto own = std::dynamic_pointer_cast<Note>(note);
    // Null, or a note of another class, becomes JSON null.
    return own ? own->ToJsonObject() : json11::Json();
}


void Note::Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    // If the collection was never asked for, the row's list is still the current one and is left
    // alone.
    if (resources_) row_->setResourceList(resources_->GetAttachmentEntities());
    auto current = notebookOfRow();
    auto target = notebook_ ? notebook_ : current;
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    if (!target || !database) {
        return postToMain([callback] { tellCallback(callback, std::make_shared<Error>(-1, "no notebook", false)); });
    }
    // The linkId arrives with the service's answer to a save, so an empty one means that no answer
    // has reached this row yet.
    const bool isNew = row_->linkId().empty();
    // A new note is stored in its target notebook at once; a stored one
    // stays where it is until the service has moved it.
    auto values = row_->mutableCopy();
    // Changes only the copy. Example: a new note with folder 3 and target 7 is written with 7,
    // while `row_` keeps 3 until the success callback sets the folder from the result.
    if (isNew) values->setFolderRID(static_cast<uint64_t>(target->GetFolderRID()));
    auto task = std::make_shared<NoteSaveTask>(SDKContext::sharedInstance(), account_, target->GetSpaceID(),
                                               row_->localId(), isNew, current ? current->GetFolderID() : "",
                                               target->GetFolderID(), target->GetFolderRID());
    std::weak_ptr<Note> weak = weak_from_this();
    // The task owns this callback, so a strong pointer to the task in it would form a cycle and
    // neither would be freed.
    std::weak_ptr<NoteSaveTask> weakTask = task;
    task->successCallback = [weak, weakTask, callback] {
        auto self = weak.lock();
        auto savedTask = weakTask.lock();
        // If the note is gone, only the updating of its row is skipped; the caller is still told
        // of the success.
        if (self && savedTask) {
            const auto result = savedTask->result();
            self->row_->setLinkId(result.linkId);
            self->row_->setItemId(result.itemId);
            self->row_->setFolderRID(static_cast<uint64_t>(result.folderRID));
            self->row_->setResourceList(result.resources);
        }
        tellCallback(callback, nullptr);
    };
    task->failureCallback = [callback](const ErrorPtr& error) { tellCallback(callback, error); };
    auto account = account_;
    // The row is the user's data from now on: written before anything is
    // sent, so that a save without the service is not lost.
    database->executeWrite(
        [database, values](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                           gem::TransactionCompletion&) {
            if (!StoreNoteByLocalId(connection, database, *values)) rollback = true;
        },
        [task, account, callback](const gem::TransactionResult& result) {
            // Read here, so that the posted function carries a plain bool and not a reference to a
            // result that belongs to this completion.
            const bool committed = result.committed();
            postToMain([task, account, callback, committed] {
                // Without the commit the task is dropped unscheduled: it was given the localId but
                // neither subject nor body, so the row must be in the table first.
                if (!committed) return tellCallback(callback, std::make_shared<Error>(-1, "save note failed ", true));
                OfflineTaskManager::ScheduleOfflineTask(task, account, NoteSaveTask::kQueueId);
            });
        });
}

void Note::LoadDetail(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto notebook = notebook_ ? notebook_ : notebookOfRow();
    auto task = std::make_shared<NoteLoadDetailTask>(SDKContext::sharedInstance(), account_, row_->localId(),
                                                     row_->itemId(), notebook ? notebook->GetSpaceID() : "");
    std::weak_ptr<Note> weak = weak_from_this();
    std::weak_ptr<NoteLoadDetailTask> weakTask = task;
    task->successCallback = [weak, weakTask, callback] {
        auto self = weak.lock();
        auto loaded = weakTask.lock();
        // The row object is replaced, not filled in, so a pointer taken earlier from `row()` still
        // shows the old one. If the task brings no note, the present row stays.
        if (self && loaded && loaded->note()) self->row_ = loaded->note();
        tellCallback(callback, nullptr);
    };
    task->failureCallback = [callback](const ErrorPtr& error) { tellCallback(callback, error); };
    queueNoteTask(task);
}

// Decides by where the row lies, not by `notebook_`: choosing the recycle notebook with
// `setNotebook` without a completed save does not turn the next delete into a final one.
void Note::Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto current = notebookOfRow();
    if (current && current->isRecyle()) return DeleteInTheRecyle(callback);
    MoveToRecycle(callback);
}

void Note::DeleteInTheRecyle(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto current = notebookOfRow();
    // The task shares this note's row object rather than a copy. With an unknown notebook the
    // space id is passed empty.
    auto task = std::make_shared<NoteDeleteTask>(SDKContext::sharedInstance(), account_, row_,
                                                 current ? current->GetSpaceID() : "");
    task->successCallback = [callback] { tellCallback(callback, nullptr); };
    task->failureCallback = [callback](const ErrorPtr& error) { tellCallback(callback, error); };
    queueNoteTask(task);
}

void Note::MoveToRecycle(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto service = NoteServiceOfEmail(email_);
    auto recycle = service ? service->GetRecycleNotebook() : nullptr;
    if (!recycle) {
        return postToMain(
            [callback] { tellCallback(callback, std::make_shared<Error>(-1, "no recycle notebook", false)); });
    }
    setNotebook(recycle);
    // As this is a full save, unsaved changes to the text or resources are written along with the
    // move, and the callback gets the save's answer.
    Save(callback);
}

}  // namespace wan
