// A note in memory: a writable copy of one NoteModel row, its resources as
// an attachment collection and its notebook. Getters and setters touch only
// that copy; `Save`, `LoadDetail` and `Delete` reach the service through
// tasks on "normal_queue_id" and answer their callback once on "main".
//
// `Save` writes the note's row at once (found by its localId, inserted
// when there is none) and then queues the save as an offline task: a save
// made while the service cannot be reached is kept in the table and sent
// when the network returns, at the next account load, or after a growing
// wait, and survives a restart. Its callback is told once the service has
// answered.
//
// `Delete` moves the note into the recycle notebook (a save), or deletes it
// for good when it is there already.
//
// Threads: a note is used on "main"; task callbacks hold it weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "acd/values/iacd_kv.h"
#include "acd/model_builder_ex.h"
#include "note_model.h"
#include "src/note/zorvel_gen/note_service.h"

namespace wan {

class Account;
class Attachments;
class NotebookImpl;
class User;

class Note final : public zorvel_gen::Note, public acd::IACDKV, public std::enable_shared_from_this<Note> {
public:
    class NoteBuilder final : public acd::ModelBuilderEx {
    public:
        NoteBuilder(const std::shared_ptr<User>& user, std::shared_ptr<Account> account, std::string email)
            : user_(user), account_(std::move(account)), email_(std::move(email)) {}
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        // The user weakly, as the notes hold it; the account and address are
        // what a note needs beside it.
        const std::weak_ptr<User> user_;
        const std::shared_ptr<Account> account_;
        const std::string email_;
    };

    // Factories in place of an `InitWithModel` on a made note: a note never
    // exists without its row, and the notebook form spares the look-up.
    // A note over a stored row, in the notebook the notes service holds for
    // its folderRID.
    static std::shared_ptr<Note> FromRow(const std::shared_ptr<NoteModel>& row, const std::shared_ptr<User>& user,
                                         const std::shared_ptr<Account>& account, const std::string& email);
    // The same for a row known to lie in `notebook`.
    static std::shared_ptr<Note> FromRowInNotebook(const std::shared_ptr<NoteModel>& row,
                                                   const std::shared_ptr<User>& user,
                                                   const std::shared_ptr<Account>& account, const std::string& email,
                                                   const std::shared_ptr<NotebookImpl>& notebook);
    // A new note: fresh localId, the user as creator, createDate 0, stored
    // in the default notebook until `Save` puts it into `notebook`.
    static std::shared_ptr<Note> MakeNew(const std::shared_ptr<User>& user, const std::shared_ptr<Account>& account,
                                         const std::string& email, const std::shared_ptr<NotebookImpl>& notebook,
                                         const std::shared_ptr<NotebookImpl>& defaultNotebook);

    Note(std::shared_ptr<MutableNoteModel> row, const std::shared_ptr<User>& user, std::shared_ptr<Account> account,
         std::string email);

    void setNotebook(const std::shared_ptr<zorvel_gen::Notebook>& notebook) override;
    std::shared_ptr<zorvel_gen::Notebook> notebook() override;
    std::string itemId() override { return row_->itemId(); }
    std::string localId() override { return row_->localId(); }
    void setSubject(const std::string& subject) override { row_->setSubject(subject); }
    std::string subject() override { return row_->subject(); }
    std::string brief() override { return row_->summary(); }
    void setBody(const std::string& body) override { row_->setBodyHtml(body); }
    std::string body() override { return row_->bodyHtml(); }
    std::shared_ptr<zorvel_gen::Attachments> resources() override;
    int64_t createTime() override { return row_->createDate(); }
    int64_t modifyTime() override { return row_->modifyDate(); }
    // The row's creator, and its last modifier (the creator while none is
    // recorded), each with the signed-in user standing in where the row
    // names nobody: a note another person wrote keeps its author. Made at
    // each call, not kept from construction, so that they follow the row
    // through a save or a detail load.
    std::shared_ptr<zorvel_gen::AddressEntry> creator() override;
    std::shared_ptr<zorvel_gen::AddressEntry> modifier() override;
    std::string Convert2Json() override;
    void LoadDetail(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    acd::ACDVariant valueForKey(const std::string& key) const override { return row_->valueForKey(key); }
    std::string className() const override { return "Note"; }

    void DeleteInTheRecyle(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    void MoveToRecycle(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    uint64_t rid() const { return row_->rid(); }
    // The row's JSON object plus "rid" and, with resources, "first_image_url".
    json11::Json ToJsonObject();
    // Appends the text of `ToJsonObject().dump()` (see note_json.h).
    void WriteJson(std::string& out);
    const std::shared_ptr<MutableNoteModel>& row() const { return row_; }

private:
    std::shared_ptr<NotebookImpl> notebookOfRow() const;
    // The download address of the first resource; false without one.
    bool firstImageUrl(std::string& url);

    std::shared_ptr<MutableNoteModel> row_;
    // Weak: the user's pool holds the notes service, whose lists hold the
    // notes.
    const std::weak_ptr<User> user_;
    const std::shared_ptr<Account> account_;
    const std::string email_;
    std::shared_ptr<Attachments> resources_;
    std::shared_ptr<NotebookImpl> notebook_;
};

json11::Json NoteToJson(const std::shared_ptr<zorvel_gen::Note>& note);

// Writes every column of `values` to the row with its localId (inserted
// when there is none), on a write job's connection. False when nothing
// could be written.
bool StoreNoteByLocalId(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                        const std::shared_ptr<gem::Context>& database, const NoteModel& values);

}  // namespace wan
