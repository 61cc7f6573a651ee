// The Qt face of the notes kit: the per-user notes service
// (`WANNoteService`), its notebooks (`WANNotebook`) and notes (`WANNote`),
// the callback through which lists of notes reach the Qt side
// (`WANNotesCallback`, with the closure adapter `WANNotesCallbackImp`), and
// a notebook's live list of notes (`WANNoteSQLModel`).
//
// Values over the core objects: copies share them, equal values hold the
// same core object, a default-made one is null. Operations call the core on
// the caller's thread; status answers and lists of notes reach their
// receiver on the GUI thread, once, and nothing reaches a receiver that is
// gone. A throw of the core gives a synchronous operation's empty value and
// an asynchronous one's failure (-1, what, "exception").
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/sql_list_model.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/user/wan_user.h"

namespace zorvel_gen {
class Note;
class Notebook;
class NoteService;
}  // namespace zorvel_gen

namespace wan {
class Note;
class NoteModel;
}  // namespace wan

namespace gem {
class SQLQuery;
}

namespace acd {
template <class Item, class Row>
class FilterSortSQLModel;
}

class WANNote;

// What the Qt side implements to receive a list of notes.
class WANNotesCallback {
public:
    virtual ~WANNotesCallback() = default;
    virtual void call(const QList<WANNote>& notes) = 0;
};

// A `WANNotesCallback` over a closure; without one, `call` does nothing.
class WANNotesCallbackImp final : public WANNotesCallback {
public:
    using Block = std::function<void(const QList<WANNote>& notes)>;
    static std::shared_ptr<WANNotesCallbackImp> create(Block block);
    void call(const QList<WANNote>& notes) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANNotebook {
public:
    using StatusBlock = bridge::StatusBlock;

    WANNotebook() = default;
    explicit WANNotebook(std::shared_ptr<zorvel_gen::Notebook> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Notebook>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANNotebook& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();

    QString name() const;
    QString entryId() const;
    bool isSystem() const;
    bool isDefault() const;
    bool isRecyle() const;
    QString notebookId() const;
    QString Convert2Json() const;
    void Rename(const QString& newName, QObject* receiver, StatusBlock done);
    void Sync(QObject* receiver, StatusBlock done);
    void Delete(QObject* receiver, StatusBlock done);
    // `callback` gets the notebook's notes on the GUI thread while
    // `receiver` lives.
    void QueryNotes(QObject* receiver, std::shared_ptr<WANNotesCallback> callback);

private:
    std::shared_ptr<zorvel_gen::Notebook> core_;
};

class WANNote {
public:
    using StatusBlock = bridge::StatusBlock;

    WANNote() = default;
    explicit WANNote(std::shared_ptr<zorvel_gen::Note> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Note>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANNote& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();
    // Registers `WANNote` for the class name "Note" of the list models, so
    // that a notes list's rows reach the screens as notes.
    static void registerListClass();

    void setNotebook(const WANNotebook& notebook);
    WANNotebook notebook() const;
    QString itemId() const;
    QString localId() const;
    void setSubject(const QString& subject);
    QString subject() const;
    QString brief() const;
    void setBody(const QString& body);
    QString body() const;
    // Null when the note has no resource collection.
    std::shared_ptr<WANAttachments> resources() const;
    qint64 createTime() const;
    // The people the note's row names (its creator and its last modifier),
    // not always the signed-in user: that would name the user as the author
    // of a note another person wrote or changed. Where the row names nobody
    // (a note made here), the creator is the signed-in user and the modifier
    // the creator.
    WANAddressEntry creator() const;
    qint64 modifyTime() const;
    WANAddressEntry modifier() const;
    QString Convert2Json() const;
    void LoadDetail(QObject* receiver, StatusBlock done);
    void Save(QObject* receiver, StatusBlock done);
    void Delete(QObject* receiver, StatusBlock done);

private:
    std::shared_ptr<zorvel_gen::Note> core_;
};

// A live list of the note table: the foundation's list model over the
// core's list, started by its maker or by `setup`, changes arriving on
// "main", the GUI thread. A list of a notebook from the notes service
// (`WANNoteService::NoteSQLModelInNotebook`) shows `WANNote`s under
// `ObjectRole`; one made empty shows the table's rows as `WANNoteModel`s, as
// a note is built only for the signed-in user the service has.
class WANNoteSQLModel final : public bridge::SQLListModel<wan::Note, wan::NoteModel> {
public:
    WANNoteSQLModel();
    // A list made elsewhere (null: an empty list of its own, not started).
    explicit WANNoteSQLModel(std::shared_ptr<Core> core, qint64 windowSize = -1);
    const std::shared_ptr<Core>& toCore() const { return imp(); }
};

class WANNoteService {
public:
    using StatusBlock = bridge::StatusBlock;

    explicit WANNoteService(std::shared_ptr<zorvel_gen::NoteService> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::NoteService>& toCore() const { return core_; }
    static const QStringList& operationNames();

    // Registers the notes kit's service factory; a user's data loaded
    // afterwards gets a notes service.
    static void Install();
    // The user's notes service; null when the user has none.
    static std::shared_ptr<WANNoteService> GetInstance(const WANUser& user);

    void RefreshNotebooks(QObject* receiver, StatusBlock done);
    QList<WANNotebook> GetNotebooks();
    void AddNotebook(const QString& name, QObject* receiver, StatusBlock done);
    WANNote CreateNote(const WANNotebook& notebook);
    void QueryNoteWithLocalId(const QString& localId, QObject* receiver, std::shared_ptr<WANNotesCallback> callback);
    // Null when the core gives no list.
    std::unique_ptr<WANNoteSQLModel> NoteSQLModelInNotebook(const WANNotebook& notebook);

private:
    const std::shared_ptr<zorvel_gen::NoteService> core_;
};

Q_DECLARE_METATYPE(WANNote)
Q_DECLARE_METATYPE(WANNotebook)
