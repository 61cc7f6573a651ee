// The notes kit through the bridge, from Qt types, against the local test
// service: every operation of the service, notebook, note and live-list
// classes has a case; status answers and lists of notes arrive once and on
// the GUI thread only; a live list's new condition and bind closure apply
// to the reads after the update; a notebook's live list under Qt's model checker
// while a sync brings 200 notes shows `WANNote` rows equal to the table;
// the note rows' resource list keeps its positions and the folder lookup
// reads nothing without a database.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>
#include <map>

#include "attachment.h"
#include "bridge/note/wan_note.h"
#include "bridge/note/wan_note_rows.h"
#include "bridge/records/wan_note_model.h"
#include "bridge/start.h"
#include "gem/sql_query.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/note/note_world.h"

namespace bridge_note {

using notetest::json;
using notetest::kEmail;
using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
namespace testservice = quenrak::testservice;

using Status = quenrak::test::Heard;

// Waits for the one answer of an operation and expects success.
void expectSuccess(Status& status, const char* operation) {
    // Waits first: `code` and `text` mean nothing until the answer has arrived.
    status.expectOnce(operation);
    EXPECT_EQ(status.code, 0) << operation << ": " << status.text.toStdString();
}

// The lists one `WANNotesCallbackImp` received.
struct Listed {
    int count = 0;
    bool offGui = false;
    QList<WANNote> notes;
    // The closure keeps `this`, so a Listed must stay alive and in place as long as an answer may
    // still come.
    std::shared_ptr<WANNotesCallbackImp> callback() {
        return WANNotesCallbackImp::create([this](const QList<WANNote>& got) {
            ++count;
            // Once set it stays set, so a later answer on the GUI thread cannot cover up an
            // earlier one off it. `notes` keeps only the latest answer.
            offGui = offGui || QThread::currentThread() != qtApp().thread();
            notes = got;
        });
    }
    void expectOnce(const char* operation) {
        // The ASSERT leaves only this method. A caller goes on with an empty `notes`, so callers
        // check the size or the note they looked for before they use it.
        ASSERT_TRUE(runQtUntil([&] { return count > 0; })) << operation << " did not answer";
        // The wait ends at the first answer. Running the remaining events lets a second one
        // arrive, which the count then shows.
        drainQt();
        EXPECT_EQ(count, 1) << operation;
        EXPECT_FALSE(offGui) << operation;
    }
};

// Gives each test a service that already knows two notebooks, Work and Old, and a bridge service
// refreshed from it. `work` and `old` hold the ids addNotebook returned, which match
// Folder.folderID in the local table; `put` changes the service's side only, so a note reaches the
// local table with a sync.
class BridgeNotes : public quenrak::test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        w.state([&](testservice::StateData& d) {
            work = d.notes.addNotebook(d.items, kEmail, "Work");
            old = d.notes.addNotebook(d.items, kEmail, "Old");
        });
        service = WANNoteService::GetInstance(user());
        ASSERT_TRUE(service);
        Status refreshed;
        // The notebooks exist only on the service's side until this refresh; the lookups by name
        // in the tests need it.
        service->RefreshNotebooks(&receiver, refreshed.status());
        expectSuccess(refreshed, "RefreshNotebooks");
    }
    void TearDown() override {
        // Pending answers are delivered and queued writes finished while the world and `receiver`
        // still exist, before the base class takes its part down.
        drainQt();
        quenrak::test::flushWrites(w.database);
        BridgeTest::TearDown();
    }
    static WANUser user() {
        auto sdk = zorvel_gen::OpenSDK::GetSDK();
        return WANUser(sdk ? sdk->GetUserFromEmail(kEmail) : nullptr);
    }
    WANNotebook notebook(const QString& name) {
        for (const auto& notebook : service->GetNotebooks()) {
            if (notebook.name() == name) return notebook;
        }
        return {};
    }
    json put(json note) {
        return w.state([&](testservice::StateData& d) { return d.notes.putNote(kEmail, work, note); });
    }
    int updatesWithAction(int action) {
        int found = 0;
        // An item without an action reads as -1 and so matches none of the actions the tests ask
        // for.
        for (const auto& item : w.updateItems()) found += item.value("action", -1) == action ? 1 : 0;
        return found;
    }

    notetest::NoteWorld w;
    std::string work;
    std::string old;
    std::shared_ptr<WANNoteService> service;
};

TEST_F(BridgeNotes, EveryOperationAnswersFromQtTypesOnTheGuiThread) {
    // The times are in milliseconds and end in 123 and 999, so the time cases can show that the
    // rest is cut off and not rounded: 1700000001999 becomes 1700000001, where rounding would give
    // 1700000002.
    const json seeded = put({{"subject", "seeded"}, {"createTime", 1700000000123LL}, {"modifiedTime", 1700000001999LL},
                             {"creator", {{"aliasEmail", "x@example.com"}, {"displayName", "X"}}},
                             {"modifier", {{"aliasEmail", "y@example.com"}, {"displayName", "Y"}}}});
    WANNotebook workBook = notebook("Work");
    ASSERT_FALSE(workBook.isNull());
    // `created` is made by the CreateNote case and saved later; `synced` is the seeded note as the
    // QueryNotes case finds it. The note cases use both, so the tables have to run in order.
    WANNote created;
    WANNote synced;

    std::map<QString, std::function<void()>> serviceCases;
    serviceCases["Install"] = [&] {
        WANNoteService::Install();  // a second install keeps the first factory
        EXPECT_TRUE(WANNoteService::GetInstance(user()));
    };
    serviceCases["GetInstance"] = [&] {
        EXPECT_FALSE(WANNoteService::GetInstance(WANUser())) << "no user, no service";
        auto again = WANNoteService::GetInstance(user());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->toCore(), service->toCore());
    };
    serviceCases["RefreshNotebooks"] = [&] {
        Status status;
        service->RefreshNotebooks(&receiver, status.status());
        expectSuccess(status, "RefreshNotebooks");
    };
    serviceCases["GetNotebooks"] = [&] {
        QStringList names;
        int defaults = 0, recycles = 0;
        for (const auto& notebook : service->GetNotebooks()) {
            names << notebook.name();
            defaults += notebook.isDefault();
            recycles += notebook.isRecyle();
        }
        EXPECT_TRUE(names.contains("Work") && names.contains("Old")) << names.join(",").toStdString();
        EXPECT_EQ(defaults, 1);
        EXPECT_EQ(recycles, 1);
    };
    serviceCases["AddNotebook"] = [&] {
        Status status;
        service->AddNotebook(QString::fromUtf8("新本"), &receiver, status.status());
        expectSuccess(status, "AddNotebook");
        EXPECT_EQ(updatesWithAction(50), 1);
        // The notebook is looked up after another refresh, so the name has gone to the service and
        // back, characters beyond ASCII included.
        Status refreshed;
        service->RefreshNotebooks(&receiver, refreshed.status());
        expectSuccess(refreshed, "RefreshNotebooks");
        EXPECT_FALSE(notebook(QString::fromUtf8("新本")).isNull());
    };
    serviceCases["CreateNote"] = [&] {
        created = service->CreateNote(workBook);
        ASSERT_FALSE(created.isNull());
        // A new note has a local id at once and no item id; the Save case checks that saving
        // brings one.
        EXPECT_FALSE(created.localId().isEmpty());
        EXPECT_TRUE(created.itemId().isEmpty());
    };
    serviceCases["QueryNoteWithLocalId"] = [&] {
        // The row goes straight into the local table and the service is not told, so the subject
        // can only come from the table. It lies in Work, which gives the notebook's live list
        // something to show before the first sync.
        w.exec("INSERT INTO NoteModel (rid, localId, subject, folderRID) VALUES (700001, 'local-q', 'asked', " +
               workBook.entryId().toStdString() + ")");
        Listed listed;
        service->QueryNoteWithLocalId("local-q", &receiver, listed.callback());
        listed.expectOnce("QueryNoteWithLocalId");
        ASSERT_EQ(listed.notes.size(), 1);
        EXPECT_EQ(listed.notes[0].subject(), "asked");
    };
    serviceCases["NoteSQLModelInNotebook"] = [&] {
        auto model = service->NoteSQLModelInNotebook(workBook);
        ASSERT_TRUE(model);
        EXPECT_TRUE(runQtUntil([&] { return model->rowCount() > 0; }));
    };

    std::map<QString, std::function<void()>> notebookCases;
    notebookCases["name"] = [&] { EXPECT_EQ(workBook.name(), "Work"); };
    notebookCases["entryId"] = [&] {
        // entryId is the rid of the local Folder row, while notebookId is the service's folder id.
        // The SQL in these tests needs the first for folderRID and the second for folderID.
        EXPECT_EQ(workBook.entryId().toStdString(),
                  w.value("SELECT rid FROM Folder WHERE folderID = '" + work + "'"));
    };
    notebookCases["isSystem"] = [&] { EXPECT_FALSE(workBook.isSystem()); };
    notebookCases["isDefault"] = [&] { EXPECT_FALSE(workBook.isDefault()); };
    notebookCases["isRecyle"] = [&] { EXPECT_FALSE(workBook.isRecyle()); };
    notebookCases["notebookId"] = [&] { EXPECT_EQ(workBook.notebookId().toStdString(), work); };
    notebookCases["Convert2Json"] = [&] {
        // Text that does not parse gives an empty object, so this one check covers both bad JSON
        // and an object without members.
        const auto object = QJsonDocument::fromJson(workBook.Convert2Json().toUtf8()).object();
        EXPECT_FALSE(object.isEmpty()) << workBook.Convert2Json().toStdString();
    };
    notebookCases["Sync"] = [&] {
        Status status;
        workBook.Sync(&receiver, status.status());
        expectSuccess(status, "Sync");
        // Found by the linkId the service returned for the seeded note, so an answer of success
        // without the row written fails here.
        EXPECT_EQ(w.value("SELECT subject FROM NoteModel WHERE linkId = '" + seeded["linkId"].get<std::string>() + "'"),
                  "seeded");
    };
    notebookCases["QueryNotes"] = [&] {
        Listed listed;
        workBook.QueryNotes(&receiver, listed.callback());
        listed.expectOnce("QueryNotes");
        // Work also holds the row inserted by the QueryNoteWithLocalId case, so the note is picked
        // by its subject and not by position.
        for (const auto& note : listed.notes) {
            if (note.subject() == "seeded") synced = note;
        }
        ASSERT_FALSE(synced.isNull());
    };
    notebookCases["Rename"] = [&] {
        WANNotebook oldBook = notebook("Old");
        ASSERT_FALSE(oldBook.isNull());
        Status status;
        oldBook.Rename(QString::fromUtf8("Älter"), &receiver, status.status());
        expectSuccess(status, "Rename");
        // Checked in the local table without another refresh: the rename has to be there by the
        // time it answers.
        EXPECT_EQ(w.value("SELECT name FROM Folder WHERE folderID = '" + old + "'"), "Älter");
    };
    notebookCases["Delete"] = [&] {
        WANNotebook oldBook;
        // Found by id, because the Rename case has changed the name.
        for (const auto& notebook : service->GetNotebooks()) {
            if (notebook.notebookId().toStdString() == old) oldBook = notebook;
        }
        ASSERT_FALSE(oldBook.isNull());
        Status status;
        oldBook.Delete(&receiver, status.status());
        expectSuccess(status, "Delete");
        EXPECT_EQ(updatesWithAction(52), 1);
    };

    std::map<QString, std::function<void()>> noteCases;
    // The setters check nothing themselves; the matching getter cases read what they left in
    // `created`.
    noteCases["setNotebook"] = [&] { created.setNotebook(workBook); };
    noteCases["notebook"] = [&] {
        EXPECT_EQ(created.notebook().notebookId().toStdString(), work);
        EXPECT_EQ(created.notebook(), created.notebook()) << "the same core notebook";
    };
    noteCases["itemId"] = [&] { EXPECT_EQ(synced.itemId().toStdString(), seeded["id"].get<std::string>()); };
    noteCases["localId"] = [&] { EXPECT_FALSE(synced.localId().isEmpty()); };
    noteCases["setSubject"] = [&] { created.setSubject(QString::fromUtf8("Betreff ✓")); };
    noteCases["subject"] = [&] { EXPECT_EQ(created.subject(), QString::fromUtf8("Betreff ✓")); };
    noteCases["brief"] = [&] { EXPECT_EQ(synced.brief().toStdString(), w.value("SELECT summary FROM NoteModel WHERE localId = '" + synced.localId().toStdString() + "'")); };
    noteCases["setBody"] = [&] { created.setBody("<p>body</p>"); };
    noteCases["body"] = [&] { EXPECT_EQ(created.body(), "<p>body</p>"); };
    noteCases["resources"] = [&] {
        auto resources = created.resources();
        ASSERT_TRUE(resources);
        EXPECT_TRUE(resources->toCore());
    };
    noteCases["createTime"] = [&] { EXPECT_EQ(synced.createTime(), 1700000000); };
    // The people the note's row names, another person than the signed-in
    // user here; a note made here names the signed-in user for both.
    noteCases["creator"] = [&] {
        const WANAddressEntry creator = synced.creator();
        ASSERT_FALSE(creator.isNull());
        EXPECT_EQ(creator.email(), "x@example.com");
        EXPECT_EQ(creator.name(), "X");
        EXPECT_EQ(created.creator().email(), QString::fromStdString(notetest::kEmail));
    };
    noteCases["modifyTime"] = [&] { EXPECT_EQ(synced.modifyTime(), 1700000001); };
    noteCases["modifier"] = [&] {
        const WANAddressEntry modifier = synced.modifier();
        ASSERT_FALSE(modifier.isNull());
        EXPECT_EQ(modifier.email(), "y@example.com");
        EXPECT_EQ(modifier.name(), "Y");
        EXPECT_EQ(created.modifier().email(), QString::fromStdString(notetest::kEmail));
    };
    noteCases["Convert2Json"] = [&] {
        const auto object = QJsonDocument::fromJson(synced.Convert2Json().toUtf8()).object();
        EXPECT_EQ(object.value("subject").toString(), "seeded") << synced.Convert2Json().toStdString();
    };
    noteCases["LoadDetail"] = [&] {
        Status status;
        synced.LoadDetail(&receiver, status.status());
        expectSuccess(status, "LoadDetail");
    };
    noteCases["Save"] = [&] {
        Status status;
        created.Save(&receiver, status.status());
        expectSuccess(status, "Save");
        EXPECT_EQ(updatesWithAction(1), 1) << "one saveNote";
        EXPECT_FALSE(created.itemId().isEmpty());
    };
    noteCases["Delete"] = [&] {
        Status status;
        synced.Delete(&receiver, status.status());
        expectSuccess(status, "Delete");
        EXPECT_EQ(updatesWithAction(3), 0) << "outside the recycle notebook a delete is a move";
    };

    // Opened and paused by the pause case, then used by resume, update and loadMore, so those
    // cannot run before it.
    std::unique_ptr<WANNoteSQLModel> live;
    std::map<QString, std::function<void()>> modelCases;
    modelCases["init"] = [&] {
        // A list that was not set up has no rows but already has its core object.
        const WANNoteSQLModel empty;
        EXPECT_EQ(empty.rowCount(), 0);
        EXPECT_TRUE(empty.toCore());
    };
    // A list of its own shows the table's rows; the second-level filter it
    // is given leaves none out.
    modelCases["setup"] = [&] {
        WANNoteSQLModel own;
        const qint64 rid = workBook.entryId().toLongLong();
        // The closure takes `rid` by value, so it stays valid however late the list runs it.
        own.setup(GemContext(w.database), "folderRID = ?", "subject:1", "", -1,
                  [rid](GemSQLQuery& query) { query.bindValue(rid); }, [](const QVariant&) { return false; });
        ASSERT_TRUE(runQtUntil([&] { return own.rowCount() > 0; }));
        // A list set up directly gives rows as WANNoteModel; the one from NoteSQLModelInNotebook
        // gives WANNote.
        const auto row = own.data(own.index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANNoteModel>();
        EXPECT_FALSE(row.isNull());
        EXPECT_EQ(row.folderRID(), static_cast<quint64>(rid));
    };
    modelCases["pause"] = [&] {
        live = service->NoteSQLModelInNotebook(workBook);
        ASSERT_TRUE(live);
        ASSERT_TRUE(runQtUntil([&] { return live->rowCount() > 0; }));
        live->pause();
    };
    modelCases["resume"] = [&] { live->resume(); };
    modelCases["update"] = [&] {
        const int before = live->rowCount();
        const qint64 rid = workBook.entryId().toLongLong();
        // Values fill the question marks in the order they are bound: the folder's rid first, then
        // the subject. bindValue returns the query, which allows the chain.
        live->update("folderRID = ? AND subject = ?", true, [rid](GemSQLQuery& query) {
            query.bindValue(rid).bindValue(QStringLiteral("kept"));
        });
        drainQt();
        EXPECT_EQ(live->rowCount(), before) << "the rows shown stay until the next reads";
        // Both notes arrive with the same sync and differ only in the subject given here. Once
        // `kept` is shown, the list has read since the sync, so a missing `left out` comes from
        // the condition and not from waiting too briefly.
        put({{"subject", "left out"}});
        put({{"subject", "kept"}});
        Status status;
        workBook.Sync(&receiver, status.status());
        expectSuccess(status, "Sync");
        auto subjects = [&] {
            QStringList shown;
            for (int r = 0; r < live->rowCount(); ++r) {
                shown << live->data(live->index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANNote>().subject();
            }
            return shown;
        };
        ASSERT_TRUE(runQtUntil([&] { return subjects().contains("kept"); })) << subjects().join(", ").toStdString();
        drainQt();
        EXPECT_EQ(subjects().count("kept"), 1);
        EXPECT_FALSE(subjects().contains("left out")) << "read under the new condition";
    };
    modelCases["loadMore"] = [&] {
        int answered = 0;
        bool offGui = false;
        // The number of rows is ignored, since what is left to load is not fixed here; only the
        // answer and its thread are checked.
        live->loadMore([&](quint64) {
            ++answered;
            offGui = QThread::currentThread() != qtApp().thread();
        }, 20);
        EXPECT_TRUE(runQtUntil([&] { return answered > 0; }));
        EXPECT_FALSE(offGui);
    };

    // Each class's operations in their declared order: the service's
    // refresh and creation come before the notebooks' and notes' cases use
    // what they made, the notebook's sync before its query.
    QStringList notebookOrder = WANNotebook::operationNames();
    // Taking each name out and adding it at the end leaves these four last, in this order, and the
    // others as declared. For example name, Delete, notebookId, Sync becomes name, notebookId,
    // Sync, QueryNotes, Rename, Delete. Otherwise Delete could remove the Old notebook before
    // Rename has used it.
    for (const char* later : {"Sync", "QueryNotes", "Rename", "Delete"}) {
        notebookOrder.removeAll(later);
        notebookOrder.push_back(later);
    }
    quenrak::test::runTable(WANNoteService::operationNames(), std::move(serviceCases));
    if (HasFatalFailure()) return;  // later tables use what earlier ones made
    quenrak::test::runTable(notebookOrder, std::move(notebookCases));
    if (HasFatalFailure()) return;  // later tables use what earlier ones made
    quenrak::test::runTable(WANNote::operationNames(), std::move(noteCases));
    if (HasFatalFailure()) return;  // later tables use what earlier ones made
    // The names are listed by hand because pause opens `live`; update then has to come after
    // resume, as its list must be reading again when the sync arrives.
    quenrak::test::runTable({"init", "setup", "pause", "resume", "update", "loadMore"}, std::move(modelCases));
}

TEST_F(BridgeNotes, ACallbackWithoutAClosureAndAReceiverThatIsGoneHearNothing) {
    auto empty = WANNotesCallbackImp::create(nullptr);
    empty->call({WANNote()});  // no closure: nothing runs

    // Two queries of the same notebook; the first one's receiver goes
    // before the answers arrive, the second one's answer shows they did.
    Listed unheard;
    Listed heard;
    auto gone = std::make_unique<QObject>();
    notebook("Work").QueryNotes(gone.get(), unheard.callback());
    notebook("Work").QueryNotes(&receiver, heard.callback());
    // Gone before expectOnce runs the Qt events that deliver the answers. Running events between
    // the query and this line could let the first answer through.
    gone.reset();
    heard.expectOnce("QueryNotes");
    EXPECT_EQ(unheard.count, 0);

    // A nil name reaches the core as the empty text, which the service is
    // sent as it is.
    Status status;
    service->AddNotebook(QString(), &receiver, status.status());
    // Whether the service accepts an empty name is left open: `code` is not checked, only that one
    // answer comes on the GUI thread.
    ASSERT_TRUE(runQtUntil([&] { return status.count > 0; }));
    drainQt();
    EXPECT_EQ(status.count, 1);
    EXPECT_FALSE(status.offGui);
    int added = 0;
    for (const auto& item : w.updateItems()) {
        if (item.value("action", -1) != 50) continue;
        ++added;
        // The default differs from the empty text, so a request without a folderName fails instead
        // of passing as an empty one.
        EXPECT_EQ(item.value("folderName", std::string("<none>")), "");
    }
    EXPECT_EQ(added, 1);
}

// Every column of the note row through the writable record and back through
// the read-only one; the resource list through its record helpers.
TEST(BridgeNoteRows, EveryColumnCrossesBothWays) {
    // No fixture here: the row wrappers work without a database or a service.
    WANMutableNoteModel written;
    const QStringList& columns = WANNoteModel::columnNames();
    EXPECT_EQ(columns.size(), 14) << "a column has no Qt accessor";
    std::map<QString, QVariant> samples;
    int seed = 1;
    for (const QString& column : columns) {
        // Left to NoteRowsKeepResourcePositionsAndFindTheirNotebook, which writes and reads the
        // list through the note_rows helpers.
        if (column == "resourceList") continue;
        const QVariant before = written.value(column);
        QVariant sample;
        switch (before.typeId()) {
            case QMetaType::QString: sample = QString::fromUtf8("列-%1-é").arg(seed); break;
            case QMetaType::LongLong: sample = qint64(1) << 40 | seed; break;
            // The top bit is set, so with seed 2 the value is 9223372036854775810, beyond what a
            // qint64 can hold.
            case QMetaType::ULongLong: sample = quint64(1) << 63 | quint64(seed); break;
            default: break;
        }
        ++seed;
        ASSERT_TRUE(sample.isValid()) << column.toStdString() << ": no sample for " << before.typeName();
        ASSERT_TRUE(written.setValue(column, sample)) << column.toStdString();
        samples[column] = sample;
    }
    const WANNoteModel read(written.toCore());
    for (const auto& [column, sample] : samples) EXPECT_EQ(read.value(column), sample) << column.toStdString();
    EXPECT_EQ(read.createDate(), samples["createDate"].toLongLong()) << "a date past 32 bits stays whole";
    EXPECT_EQ(WANNoteModel::tableName(), "NoteModel");
    EXPECT_EQ(read.rid(), 0u);
}

TEST_F(BridgeNotes, TheLiveListUnderTheModelCheckerShowsTheNotesASyncBrings) {
    WANNotebook workBook = notebook("Work");
    auto model = service->NoteSQLModelInNotebook(workBook);
    ASSERT_TRUE(model);
    // Attached while the list is empty, so the checker follows the inserts the sync causes. It is
    // destroyed before `model`, which it points to.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    drainQt();
    EXPECT_EQ(model->rowCount(), 0);

    // Put on the service's side only; Sync has to bring the notes into the table, and the table's
    // changes into the list.
    w.state([&](testservice::StateData& d) {
        for (int n = 0; n < 200; ++n) d.notes.putNote(kEmail, work, {{"subject", "n" + std::to_string(n)}});
    });
    Status status;
    workBook.Sync(&receiver, status.status());
    expectSuccess(status, "Sync");
    ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 200; })) << model->rowCount();

    const auto stored =
        w.rows("SELECT localId FROM NoteModel WHERE folderRID = " + workBook.entryId().toStdString() + " ORDER BY rid");
    std::vector<std::string> expected;
    for (const auto& row : stored) expected.push_back(row[0]);
    std::vector<std::string> shown;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariant value = model->data(model->index(r, 0), bridge::ACDItemModel::ObjectRole);
        // Checked before the value is taken, because a QVariant holding an unrelated type would
        // give a default WANNote and cover up the wrong type.
        ASSERT_TRUE(value.canConvert<WANNote>()) << "row " << r << " is not a note";
        const WANNote note = value.value<WANNote>();
        ASSERT_FALSE(note.isNull());
        shown.push_back(note.localId().toStdString());
    }
    // Sorted on both sides: the test asks which notes are shown, not in what order, so the ORDER
    // BY above does not matter to it.
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
}

TEST_F(BridgeNotes, NoteRowsKeepResourcePositionsAndFindTheirNotebook) {
    auto first = std::make_shared<wan::MutableAttachment>();
    first->setAttachmentID("a1");
    auto second = std::make_shared<wan::MutableAttachment>();
    second->setAttachmentID("a2");
    WANMutableNoteModel row;
    // The empty attachment in the middle is the point: if it were dropped, the size would be 2 and
    // a2 would move to index 1.
    bridge::note_rows::setResources(row, {WANAttachment(first), WANAttachment(), WANAttachment(second)});
    const auto resources = bridge::note_rows::resources(row);
    ASSERT_EQ(resources.size(), 3);
    EXPECT_EQ(resources[0].attachmentID(), "a1");
    EXPECT_TRUE(resources[1].isNull() || resources[1].attachmentID().isEmpty()) << "the empty entry keeps its place";
    EXPECT_EQ(resources[2].attachmentID(), "a2");

    // Without a database the folder is not looked for.
    EXPECT_TRUE(bridge::note_rows::folder(row).isNull());

    // A stored row finds its notebook's Folder row; a null folder clears it.
    const std::string rid = notebook("Work").entryId().toStdString();
    w.exec("INSERT INTO NoteModel (rid, localId, subject, folderRID) VALUES (700002, 'local-r', 'r', " + rid + ")");
    std::shared_ptr<wan::NoteModel> stored;
    w.database->executeReadAndWait(
        [&](const std::shared_ptr<gem::ReadConnection>& c) { stored = wan::NoteModel::objectWithRID(700002, c); });
    ASSERT_TRUE(stored);
    const WANFolder folder = bridge::note_rows::folder(WANNoteModel(stored));
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(std::to_string(folder.rid()), rid);
    WANMutableNoteModel copy = WANNoteModel(stored).mutableCopy();
    bridge::note_rows::setFolder(copy, WANFolder());
    EXPECT_EQ(copy.folderRID(), 0u);
    // folderRID is 0 at this point, so the rid found below was written by this call and not left
    // over from the stored row.
    bridge::note_rows::setFolder(copy, folder);
    EXPECT_EQ(std::to_string(copy.folderRID()), rid);
}

}  // namespace bridge_note
