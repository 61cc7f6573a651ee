// A notebook: one Folder row of the user's note space (the Space row whose
// bizType is "A/NOTE"), as the notes service read it at its last refresh.
// It answers its name, ids and kind from that row snapshot, queues the
// rename, delete and sync tasks of the notebook on "normal_queue_id", and
// lists the notebook's notes.
//
// The system notebooks are the rows whose isLocalFolder is false (the
// folders the service marks "isSystem"); of them "#default" and
// "#recycle", compared byte for byte, are the default and recycle
// notebooks.
//
// Threads: any thread; the row snapshot never changes and nothing here
// takes a lock. Task callbacks arrive on "main".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "folder.h"
#include "src/note/zorvel_gen/note_service.h"

namespace wan {

class Account;
class User;

class NotebookImpl final : public zorvel_gen::Notebook, public std::enable_shared_from_this<NotebookImpl> {
public:
    static constexpr const char* kDefaultName = "#default";
    static constexpr const char* kRecycleName = "#recycle";
    static constexpr const char* kQueueId = "normal_queue_id";

    NotebookImpl(const std::shared_ptr<User>& user, std::shared_ptr<Folder> folder, std::string spaceId);

    std::string name() override;
    std::string entryId() override;
    bool isSystem() override;
    bool isDefault() override;
    bool isRecyle() override;
    std::string notebookId() override;
    std::string Convert2Json() override;
    void Rename(const std::string& newName, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    // Newest modifyDate first, on "main"; a notebook without a row answers
    // an empty list at once on the calling thread.
    void QueryNotes(const std::shared_ptr<zorvel_gen::NotesCallback>& callback) override;
    // The same notes as the text of a JSON array of their JSON objects
    // (`NoteToJson`), appended to `text` and given to `done` on "main".
    // The text is written from the rows as they are read, without a note
    // per row; notes with resources are written on "main" from their notes.
    void QueryNotesJson(std::string text, std::function<void(std::string text)> done);

    // -1 and "" without a row.
    int64_t GetFolderRID() const;
    std::string GetFolderID() const;
    const std::shared_ptr<Folder>& GetFolder() const { return folder_; }
    std::string GetSpaceID() const { return spaceId_; }
    // The Folder row's JSON object plus "rid".
    json11::Json ToJsonObject() const;

    // The user (null once it is gone) and its account.
    std::shared_ptr<User> user() const { return user_.lock(); }
    const std::shared_ptr<Account>& account() const { return account_; }
    const std::string& email() const { return email_; }

private:
    const std::shared_ptr<Folder> folder_;
    // Weak: the user's pool holds the notes service, which holds its
    // notebooks.
    const std::weak_ptr<User> user_;
    const std::shared_ptr<Account> account_;
    const std::string email_;
    const std::string spaceId_;
    // The length of the last note list text, which the next one reserves.
    std::atomic<size_t> lastListBytes_{0};
};

// The notebook's JSON object (`ToJsonObject`), for the web container.
json11::Json NotebookToJson(const std::shared_ptr<zorvel_gen::Notebook>& notebook);

}  // namespace wan
