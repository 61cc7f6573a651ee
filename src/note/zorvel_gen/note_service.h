// The generated interfaces of the notes kit: the per-user notes service, a
// notebook (one folder of the user's note space), a note, and the callback
// that hands out notes. The bridge and the web container's note handlers
// reach the kit only through these and the accessors of the implementing
// classes.
//
// Every operation that reaches the service returns at once and answers
// through its callback; a null callback is allowed and means no report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "src/mail_common/zorvel_gen/attachments.h"

namespace wan {
class Note;
class NoteModel;
}  // namespace wan

namespace acd {
template <class Item, class Row>
class FilterSortSQLModel;
}

namespace zorvel_gen {

class Note;
class User;

class NotesCallback {
public:
    virtual ~NotesCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<Note>>& notes) = 0;
};

class Notebook {
public:
    virtual ~Notebook() = default;

    virtual std::string name() = 0;
    // The Folder row's rid as decimal text.
    virtual std::string entryId() = 0;
    virtual bool isSystem() = 0;
    virtual bool isDefault() = 0;
    virtual bool isRecyle() = 0;
    // The service's id of the folder.
    virtual std::string notebookId() = 0;
    virtual std::string Convert2Json() = 0;
    virtual void Rename(const std::string& newName, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Sync(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void QueryNotes(const std::shared_ptr<NotesCallback>& callback) = 0;
};

class Note {
public:
    virtual ~Note() = default;

    virtual void setNotebook(const std::shared_ptr<Notebook>& notebook) = 0;
    virtual std::shared_ptr<Notebook> notebook() = 0;
    virtual std::string itemId() = 0;
    virtual std::string localId() = 0;
    virtual void setSubject(const std::string& subject) = 0;
    virtual std::string subject() = 0;
    virtual std::string brief() = 0;
    virtual void setBody(const std::string& body) = 0;
    virtual std::string body() = 0;
    virtual std::shared_ptr<Attachments> resources() = 0;
    virtual int64_t createTime() = 0;
    virtual int64_t modifyTime() = 0;
    // Who wrote the note first and who changed it last.
    virtual std::shared_ptr<AddressEntry> creator() = 0;
    virtual std::shared_ptr<AddressEntry> modifier() = 0;
    virtual std::string Convert2Json() = 0;
    virtual void LoadDetail(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Save(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Delete(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
};

class NoteService {
public:
    virtual ~NoteService() = default;

    // Registers the notes kit's service factory; a second call keeps the
    // first factory.
    static void Install();
    // The notes service of `user` (none until the kit was installed before
    // the user's data was loaded).
    static std::shared_ptr<NoteService> GetInstance(const std::shared_ptr<User>& user);

    virtual void RefreshNotebooks(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::vector<std::shared_ptr<Notebook>> GetNotebooks() = 0;
    virtual void AddNotebook(const std::string& name, const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<Note> CreateNote(const std::shared_ptr<Notebook>& notebook) = 0;
    virtual void QueryNoteWithLocalId(const std::string& localId, const std::shared_ptr<NotesCallback>& callback) = 0;
    virtual std::shared_ptr<acd::FilterSortSQLModel<wan::Note, wan::NoteModel>> NoteSQLModelInNotebook(
        const std::shared_ptr<Notebook>& notebook) = 0;
};

}  // namespace zorvel_gen
