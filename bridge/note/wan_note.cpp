#include "bridge/note/wan_note.h"

#include <mutex>

#include "acd/filter_sort_sql_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_note_model.h"
#include "note_model.h"
#include "src/note/zorvel_gen/note_service.h"

// The forwarders that follow the rules are generated (wan_note_ops.cpp, from
// wan_note.proxy.json); here are the note lists' answers, a note's people
// and the list model's engine.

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

// An asynchronous list operation: a throw answers an empty list, once.
template <class Call>
void notesCall(const char* operation, QObject* receiver, std::shared_ptr<WANNotesCallback> callback, Call&& call) {
    auto closure = notesClosure(receiver, std::move(callback));
    bridge::guardedAsync(operation, [&] { call(closure); }, [&](const WANError&) {
        if (closure) closure->call({});
    });
}

WANAddressEntry entryOf(std::shared_ptr<zorvel_gen::AddressEntry> entry) {
    return entry ? WANAddressEntry(std::move(entry)) : WANAddressEntry();
}

}  // namespace

// ---- WANNotesCallbackImp

// ---- WANNotebook

void WANNotebook::QueryNotes(QObject* receiver, std::shared_ptr<WANNotesCallback> callback) {
    notesCall("Notebook.QueryNotes", receiver, std::move(callback),
              [&](const auto& closure) { bridge::need(core_)->QueryNotes(closure); });
}

// ---- WANNote

WANAddressEntry WANNote::creator() const {
    return guarded("Note.creator", [&] { return entryOf(bridge::need(core_)->creator()); });
}

WANAddressEntry WANNote::modifier() const {
    return guarded("Note.modifier", [&] { return entryOf(bridge::need(core_)->modifier()); });
}

// ---- WANNoteSQLModel

namespace {
void registerNoteRows() {
    WANNote::registerListClass();
    WANNoteModel::registerListClass();
}
}  // namespace

WANNoteSQLModel::WANNoteSQLModel() : WANNoteSQLModel(std::make_shared<Core>()) {}

WANNoteSQLModel::WANNoteSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel((registerNoteRows(), core ? std::move(core) : std::make_shared<Core>()), windowSize) {}

// ---- WANNoteService

void WANNoteService::QueryNoteWithLocalId(const QString& localId, QObject* receiver,
                                          std::shared_ptr<WANNotesCallback> callback) {
    notesCall("NoteService.QueryNoteWithLocalId", receiver, std::move(callback),
              [&](const auto& closure) { core_->QueryNoteWithLocalId(toStd(localId), closure); });
}

