// The notes kit: its service factory ("note"), its table step, and the
// per-user notes service (pool slot 10).
//
// The factory registers the note sync entity under the item kind "note"
// and the creator of the offline note save; its table step creates the
// table NoteModel and the trigger `note_folder_trigger`, which deletes the
// notes of a Folder row of a space when that row is deleted.
//
// `NoteService` keeps the notebooks of the user's note space in memory.
// `RefreshNotebooks` syncs the folders of the "NOTE" space, then reads the
// space and its Folder rows and replaces the whole list; it answers once on
// "main" with code 0 or the folder sync's error, and with 300 "no notes
// space" when the database holds no note space after the sync.
//
// Threads: any thread may read the notebook list and the lookups (one lock
// guards the list, another the space ids); the refresh reads on a read
// queue; callbacks run on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/note/zorvel_gen/note_service.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class NotebookImpl;
class User;

class NotePersistentService final : public PersistentService {
public:
    static constexpr const char* kTrigger =
        "CREATE TRIGGER IF NOT EXISTS note_folder_trigger AFTER DELETE ON Folder WHEN OLD.spaceRID <> 0 BEGIN "
        "DELETE FROM NoteModel WHERE folderRID = OLD.rid; END;";

    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void PrepareLocalData(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&,
                          const std::shared_ptr<Account>&) override {}
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

    // What SetupTables did: false when the table or the trigger failed.
    static bool SetupAllTables(const std::shared_ptr<gem::Context>& context,
                               const std::shared_ptr<gem::ReadWriteConnection>& connection);
};

class NoteServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "note";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistent_; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User&) override {}
    void ResetService(const std::shared_ptr<User>&) override {}

private:
    NotePersistentService persistent_;
};

class NoteService final : public zorvel_gen::NoteService,
                          public BaseObject,
                          public std::enable_shared_from_this<NoteService> {
public:
    static constexpr const char* kSpaceType = "NOTE";
    static constexpr const char* kQueueId = "normal_queue_id";
    static constexpr int32_t kNoSpaceCode = 300;
    static constexpr const char* kNoSpaceMessage = "no notes space";

    explicit NoteService(const std::shared_ptr<User>& user);

    int32_t GetObjectID() override { return kUserSlotNoteService; }

    void RefreshNotebooks(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::vector<std::shared_ptr<zorvel_gen::Notebook>> GetNotebooks() override;
    void AddNotebook(const std::string& name, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Before a refresh has found the default notebook a note made without
    // a notebook has none, and its row no folder (folderRID 0).
    std::shared_ptr<zorvel_gen::Note> CreateNote(const std::shared_ptr<zorvel_gen::Notebook>& notebook) override;
    void QueryNoteWithLocalId(const std::string& localId,
                              const std::shared_ptr<zorvel_gen::NotesCallback>& callback) override;
    std::shared_ptr<acd::FilterSortSQLModel<wan::Note, wan::NoteModel>> NoteSQLModelInNotebook(
        const std::shared_ptr<zorvel_gen::Notebook>& notebook) override;

    std::string GetSpaceId(const std::string& type);
    void SetSpaceId(const std::string& type, const std::string& id);
    std::shared_ptr<zorvel_gen::Notebook> GetNotebookByRid(int64_t rid);
    // The web container's name for the same lookup.
    std::shared_ptr<zorvel_gen::Notebook> NotebookWithRid(int64_t rid) { return GetNotebookByRid(rid); }
    std::shared_ptr<zorvel_gen::Notebook> GetDefaultNotebook();
    std::shared_ptr<zorvel_gen::Notebook> GetRecycleNotebook();
    void ResetNotebooks(std::vector<std::shared_ptr<zorvel_gen::Notebook>> notebooks);

    std::shared_ptr<User> user() const { return user_.lock(); }
    const std::shared_ptr<Account>& account() const { return account_; }
    const std::string& email() const { return email_; }

private:
    void completeRefresh(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, int64_t code,
                         const std::string& message, const std::string& domain);

    // Weak: the user's pool holds this service.
    const std::weak_ptr<User> user_;
    const std::shared_ptr<Account> account_;
    const std::string email_;

    std::mutex spaceMutex_;
    std::unordered_map<std::string, std::string> spaceIds_;

    std::mutex notebookMutex_;
    std::vector<std::shared_ptr<zorvel_gen::Notebook>> notebooks_;
    std::unordered_map<int64_t, size_t> ridIndex_;
    int32_t defaultPosition_ = -1;
    int32_t recyclePosition_ = -1;
};

// The notes service of the user with this e-mail address, or null.
std::shared_ptr<NoteService> NoteServiceOfEmail(const std::string& email);
std::shared_ptr<NoteService> NoteServiceOfUser(const std::shared_ptr<User>& user);

}  // namespace wan
