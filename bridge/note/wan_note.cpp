#include "bridge/note/wan_note.h"

#include <mutex>

#include "acd/filter_sort_sql_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "note_model.h"
#include "src/mail_common/root/address_entry.h"
#include "src/note/note/note.h"
#include "src/note/zorvel_gen/note_service.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {

using NoteList = std::vector<std::shared_ptr<zorvel_gen::Note>>;
using NotesClosure = bridge::Closure<zorvel_gen::NotesCallback, bridge::Shots::Once, const NoteList&>;

// The core-side end of a `WANNotesCallback`: the list is turned into
// `WANNote`s and handed over on the GUI thread. A null callback gives none.
std::shared_ptr<NotesClosure> notesClosure(QObject* receiver, std::shared_ptr<WANNotesCallback> callback) {
    if (!callback) return nullptr;
    return NotesClosure::make(receiver, [callback](const NoteList& notes) {
        QList<WANNote> out;
        out.reserve(static_cast<qsizetype>(notes.size()));
        for (const auto& note : notes) out.push_back(WANNote(note));
        callback->call(out);
    });
}

// An asynchronous status operation: the closure, and its answer when the
// core throws.
template <class Call>
void statusCall(const char* operation, QObject* receiver, bridge::StatusBlock done, Call&& call) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    bridge::guardedAsync(operation, [&] { call(closure); },
                         [&](const WANError& error) { bridge::failWith(closure, error); });
}

// An asynchronous list operation: a throw answers an empty list, once.
template <class Call>
void notesCall(const char* operation, QObject* receiver, std::shared_ptr<WANNotesCallback> callback, Call&& call) {
    auto closure = notesClosure(receiver, std::move(callback));
    bridge::guardedAsync(operation, [&] { call(closure); }, [&](const WANError&) {
        if (closure) closure->call({});
    });
}

std::shared_ptr<wan::NoteModel> rowOf(const std::shared_ptr<zorvel_gen::Note>& note) {
    auto own = std::dynamic_pointer_cast<wan::Note>(note);
    return own ? std::static_pointer_cast<wan::NoteModel>(own->row()) : nullptr;
}

WANAddressEntry addressOf(const std::string& email, const std::string& name) {
    if (email.empty()) return {};
    return WANAddressEntry(std::make_shared<wan::AddressEntry>(email, name, nullptr));
}

}  // namespace

// ---- WANNotesCallbackImp

std::shared_ptr<WANNotesCallbackImp> WANNotesCallbackImp::create(Block block) {
    auto made = std::make_shared<WANNotesCallbackImp>();
    made->block_ = std::move(block);
    return made;
}

void WANNotesCallbackImp::call(const QList<WANNote>& notes) {
    if (block_) block_(notes);
}

// ---- WANNotebook

QString WANNotebook::name() const {
    return guarded("Notebook.name", [&] { return core_ ? toQString(core_->name()) : QString(""); }, QString(""));
}
QString WANNotebook::entryId() const {
    return guarded("Notebook.entryId", [&] { return core_ ? toQString(core_->entryId()) : QString(""); }, QString(""));
}
bool WANNotebook::isSystem() const {
    return guarded("Notebook.isSystem", [&] { return core_ && core_->isSystem(); });
}
bool WANNotebook::isDefault() const {
    return guarded("Notebook.isDefault", [&] { return core_ && core_->isDefault(); });
}
bool WANNotebook::isRecyle() const {
    return guarded("Notebook.isRecyle", [&] { return core_ && core_->isRecyle(); });
}
QString WANNotebook::notebookId() const {
    return guarded("Notebook.notebookId", [&] { return core_ ? toQString(core_->notebookId()) : QString(""); },
                   QString(""));
}
QString WANNotebook::Convert2Json() const {
    return guarded("Notebook.Convert2Json", [&] { return core_ ? toQString(core_->Convert2Json()) : QString(""); },
                   QString(""));
}
void WANNotebook::Rename(const QString& newName, QObject* receiver, StatusBlock done) {
    statusCall("Notebook.Rename", receiver, std::move(done),
               [&](const auto& closure) { core_->Rename(toStd(newName), closure); });
}
void WANNotebook::Sync(QObject* receiver, StatusBlock done) {
    statusCall("Notebook.Sync", receiver, std::move(done), [&](const auto& closure) { core_->Sync(closure); });
}
void WANNotebook::Delete(QObject* receiver, StatusBlock done) {
    statusCall("Notebook.Delete", receiver, std::move(done), [&](const auto& closure) { core_->Delete(closure); });
}
void WANNotebook::QueryNotes(QObject* receiver, std::shared_ptr<WANNotesCallback> callback) {
    notesCall("Notebook.QueryNotes", receiver, std::move(callback),
              [&](const auto& closure) { core_->QueryNotes(closure); });
}

// ---- WANNote

void WANNote::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] { ACDVariantUiConvertor::registerClass<WANNote, wan::Note>("Note"); });
}

void WANNote::setNotebook(const WANNotebook& notebook) {
    bridge::guardedVoid("Note.setNotebook", [&] { core_->setNotebook(notebook.toCore()); });
}
WANNotebook WANNote::notebook() const {
    return guarded("Note.notebook", [&] { return WANNotebook(core_ ? core_->notebook() : nullptr); });
}
QString WANNote::itemId() const {
    return guarded("Note.itemId", [&] { return core_ ? toQString(core_->itemId()) : QString(""); }, QString(""));
}
QString WANNote::localId() const {
    return guarded("Note.localId", [&] { return core_ ? toQString(core_->localId()) : QString(""); }, QString(""));
}
void WANNote::setSubject(const QString& subject) {
    bridge::guardedVoid("Note.setSubject", [&] { core_->setSubject(toStd(subject)); });
}
QString WANNote::subject() const {
    return guarded("Note.subject", [&] { return core_ ? toQString(core_->subject()) : QString(""); }, QString(""));
}
QString WANNote::brief() const {
    return guarded("Note.brief", [&] { return core_ ? toQString(core_->brief()) : QString(""); }, QString(""));
}
void WANNote::setBody(const QString& body) {
    bridge::guardedVoid("Note.setBody", [&] { core_->setBody(toStd(body)); });
}
QString WANNote::body() const {
    return guarded("Note.body", [&] { return core_ ? toQString(core_->body()) : QString(""); }, QString(""));
}
std::shared_ptr<WANAttachments> WANNote::resources() const {
    return guarded("Note.resources", [&]() -> std::shared_ptr<WANAttachments> {
        auto core = core_ ? core_->resources() : nullptr;
        return core ? std::make_shared<WANAttachments>(core) : nullptr;
    });
}
qint64 WANNote::createTime() const {
    return guarded("Note.createTime", [&]() -> qint64 { return core_ ? core_->createTime() : 0; });
}
WANAddressEntry WANNote::creator() const {
    return guarded("Note.creator", [&] {
        auto row = rowOf(core_);
        return row ? addressOf(row->creatorEmail(), row->creatorName()) : WANAddressEntry();
    });
}
qint64 WANNote::modifyTime() const {
    return guarded("Note.modifyTime", [&]() -> qint64 { return core_ ? core_->modifyTime() : 0; });
}
WANAddressEntry WANNote::modifier() const {
    return guarded("Note.modifier", [&] {
        auto row = rowOf(core_);
        return row ? addressOf(row->modifierEmail(), row->mofidierName()) : WANAddressEntry();
    });
}
QString WANNote::Convert2Json() const {
    return guarded("Note.Convert2Json", [&] { return core_ ? toQString(core_->Convert2Json()) : QString(""); },
                   QString(""));
}
void WANNote::LoadDetail(QObject* receiver, StatusBlock done) {
    statusCall("Note.LoadDetail", receiver, std::move(done), [&](const auto& closure) { core_->LoadDetail(closure); });
}
void WANNote::Save(QObject* receiver, StatusBlock done) {
    statusCall("Note.Save", receiver, std::move(done), [&](const auto& closure) { core_->Save(closure); });
}
void WANNote::Delete(QObject* receiver, StatusBlock done) {
    statusCall("Note.Delete", receiver, std::move(done), [&](const auto& closure) { core_->Delete(closure); });
}

// ---- WANNoteSQLModel

WANNoteSQLModel::WANNoteSQLModel(std::shared_ptr<Core> core, QObject* parent)
    : bridge::ACDItemModel(Layout::Flat, parent), core_(std::move(core)) {
    WANNote::registerListClass();
    setSourceModel(core_);
}

void WANNoteSQLModel::pause() {
    bridge::guardedVoid("NoteSQLModel.pause", [&] {
        if (core_) core_->engine()->pause();
    });
}
void WANNoteSQLModel::resume() {
    bridge::guardedVoid("NoteSQLModel.resume", [&] {
        if (core_) core_->engine()->resume(true);
    });
}
void WANNoteSQLModel::update(const QString& filterCond, bool filterExistingData, BindBlock bind) {
    bridge::guardedVoid("NoteSQLModel.update", [&] {
        if (!core_) return;
        acd::FilterSortSQLModelImp::BindFunction function;
        if (bind) {
            function = [bind = std::move(bind)](const std::shared_ptr<gem::SQLQuery>& query) {
                GemSQLQuery handle(query);
                bind(handle);
            };
        }
        core_->engine()->update(filterCond.toStdString(), filterExistingData, std::move(function));
    });
}
void WANNoteSQLModel::loadMore(QObject* receiver, LoadedBlock done, qint64 windowSize) {
    bridge::guardedVoid("NoteSQLModel.loadMore", [&] {
        if (!core_) return;
        std::function<void(uint64_t)> completion;
        if (done) {
            bridge::Receiver guard(receiver);
            completion = [guard, done](uint64_t added) {
                bridge::deliver(guard, [done, added] { done(static_cast<quint64>(added)); });
            };
        }
        core_->engine()->loadMore(completion, windowSize);
    });
}

// ---- WANNoteService

void WANNoteService::Install() {
    bridge::guardedVoid("NoteService.Install", [] { zorvel_gen::NoteService::Install(); });
}

std::shared_ptr<WANNoteService> WANNoteService::GetInstance(const WANUser& user) {
    auto core = guarded("NoteService.GetInstance", [&]() -> std::shared_ptr<zorvel_gen::NoteService> {
        return user.toCore() ? zorvel_gen::NoteService::GetInstance(user.toCore()) : nullptr;
    });
    return core ? std::make_shared<WANNoteService>(core) : nullptr;
}

void WANNoteService::RefreshNotebooks(QObject* receiver, StatusBlock done) {
    statusCall("NoteService.RefreshNotebooks", receiver, std::move(done),
               [&](const auto& closure) { core_->RefreshNotebooks(closure); });
}

QList<WANNotebook> WANNoteService::GetNotebooks() {
    return guarded("NoteService.GetNotebooks", [&] {
        return bridge::toQList(core_->GetNotebooks(), [](const auto& core) { return WANNotebook(core); });
    });
}

void WANNoteService::AddNotebook(const QString& name, QObject* receiver, StatusBlock done) {
    statusCall("NoteService.AddNotebook", receiver, std::move(done),
               [&](const auto& closure) { core_->AddNotebook(toStd(name), closure); });
}

WANNote WANNoteService::CreateNote(const WANNotebook& notebook) {
    return guarded("NoteService.CreateNote", [&] { return WANNote(core_->CreateNote(notebook.toCore())); });
}

void WANNoteService::QueryNoteWithLocalId(const QString& localId, QObject* receiver,
                                          std::shared_ptr<WANNotesCallback> callback) {
    notesCall("NoteService.QueryNoteWithLocalId", receiver, std::move(callback),
              [&](const auto& closure) { core_->QueryNoteWithLocalId(toStd(localId), closure); });
}

std::unique_ptr<WANNoteSQLModel> WANNoteService::NoteSQLModelInNotebook(const WANNotebook& notebook) {
    auto core = guarded("NoteService.NoteSQLModelInNotebook",
                        [&] { return core_->NoteSQLModelInNotebook(notebook.toCore()); });
    return core ? std::make_unique<WANNoteSQLModel>(core) : nullptr;
}
