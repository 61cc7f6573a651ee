// Notes against the local test service: save (with resources and moves),
// the offline save, detail loading and delete.
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/service/fault_script.h"
#include "tests/src/note/note_world.h"
#include "tests/support/capture_logger.h"

namespace {

using notetest::json;
using notetest::kEmail;
using notetest::NoteWorld;
namespace faults = quenrak::testservice::faults;

// Runs a note's Save, LoadDetail and Delete against a scripted test service, then checks the
// outcome in up to four places: the callback's code and message, the requests sent, the service's
// own state and the local NoteModel row. NoteFixture supplies a fresh world with two notebooks for
// every test. Faults are scripted on the service before the call they should hit and are used up
// in the order of the requests. Request counts add up until clearRequests, so tests clear them
// where only the next call matters. Work that finds no service is followed through the parked task
// count and the OfflineTask rows this query counts.
constexpr const char* kStoredOfflineTasks = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

// Owns the world a test runs in. The strings work and travel hold the service's ids of the
// notebooks, which requests carry as folderId; the local rows use GetFolderRID instead, so the two
// must not be mixed in an expectation.
struct NoteFixture {
    NoteWorld w;
    std::string work;
    std::string travel;

    NoteFixture() {
        w.state([&](quenrak::testservice::StateData& d) {
            work = d.notes.addNotebook(d.items, kEmail, "Work");
            travel = d.notes.addNotebook(d.items, kEmail, "Travel");
        });
        // Has to follow the two addNotebook calls: they change only the service's state, while
        // create looks the notebooks up by name on the local side.
        w.refresh();
    }

    // Builds a note without saving it, so a test can still add resources or script a fault first.
    // The body follows from the subject: "Plan" gives "<p>Plan</p>".
    std::shared_ptr<wan::Note> create(const std::string& notebook, const std::string& subject) {
        auto note = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(w.notebook(notebook)));
        note->setSubject(subject);
        note->setBody("<p>" + subject + "</p>");
        return note;
    }

    // Returns what the callback heard: its code, its message and how often it was called. Tests
    // check calls as well as code, because a save that reports twice would otherwise go unnoticed.
    std::shared_ptr<notetest::Heard> save(const std::shared_ptr<wan::Note>& note) {
        return w.answer([&](const auto& cb) { note->Save(cb); });
    }

    // A resource waiting for its upload: a file of the test's folder.
    std::shared_ptr<wan::Attachment> pendingResource(const std::string& name) {
        const std::string path = w.world.folder.file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before an upload can read it.
        std::ofstream(path) << "bytes of " << name;
        auto row = std::make_shared<wan::MutableAttachment>();
        // Only the local path is set here, no uploaded location. That is what makes the save
        // upload the file first and then send the tempUrl it got.
        row->setLocalURL(path);
        row->setFileNameInServer(name);
        row->setContentID("cid-" + name);
        return row;
    }

    // Picks the update items of one kind: in these tests 1 is a save, 3 a delete and 4 a move. An
    // item without an action counts as 0 and is left out. Saves whose requests were dropped are
    // not among them, so a test that needs every attempt reads requestsTo instead.
    std::vector<json> itemsOfAction(int action) {
        std::vector<json> out;
        for (const auto& item : w.updateItems()) {
            if (item.value("action", 0) == action) out.push_back(item);
        }
        return out;
    }
};

TEST(NoteSave, ANewNoteUploadsItsResourcesIsSavedIntoItsNotebookAndKeepsTheServicesIds) {
    NoteFixture f;
    auto note = f.create("Work", "Plan");
    note->row()->setResourceList({f.pendingResource("a.png"), f.pendingResource("b.png")});
    auto heard = f.save(note);
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(heard->calls.load(), 1);
    EXPECT_EQ(f.w.world.service.requestsTo("content", "v1/attachment").size(), 2u);

    const auto saves = f.itemsOfAction(1);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0]["folderId"], f.work);
    EXPECT_EQ(saves[0]["id"], "");
    EXPECT_EQ(saves[0]["subject"], "Plan");
    ASSERT_EQ(saves[0]["resources"].size(), 2u);
    // A filled tempUrl shows the order of the work: the save item can only be put together after
    // both uploads have answered with their locations.
    for (const auto& resource : saves[0]["resources"]) EXPECT_FALSE(resource.value("tempUrl", "").empty());
    EXPECT_TRUE(f.itemsOfAction(4).empty()) << "a new note goes straight into its notebook";

    const auto stored = f.w.state([&](quenrak::testservice::StateData& d) { return d.notes.notes(kEmail, f.work); });
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(note->itemId(), stored[0]["id"]);
    EXPECT_EQ(note->row()->linkId(), stored[0]["linkId"]);
    // The row is looked up by localId, which the note has from the start; itemId and linkId are
    // the values under test, filled in from the service's answer.
    const auto row = f.w.rows("SELECT itemId, linkId, folderRID FROM NoteModel WHERE localId = '" + note->localId() + "'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0], stored[0]["id"]);
    EXPECT_EQ(row[0][1], stored[0]["linkId"]);
    // The row stores the local notebook's RID, not the service id that went out as folderId.
    EXPECT_EQ(row[0][2], std::to_string(f.w.notebook("Work")->GetFolderRID()));
    EXPECT_EQ(f.w.value(kStoredOfflineTasks), "0");

    // Saved again, nothing is uploaded twice.
    f.w.world.service.clearRequests();
    // Only the subject changes. The resources keep the locations from the first save, so the
    // cleared request list must stay free of uploads.
    note->setSubject("Plan B");
    EXPECT_EQ(f.save(note)->code, 0);
    EXPECT_TRUE(f.w.world.service.requestsTo("content", "v1/attachment").empty());
}

TEST(NoteSave, AStoredNoteSavedIntoAnotherNotebookIsMovedAndALostMoveIsRetriedAlone) {
    NoteFixture f;
    auto note = f.create("Work", "Trip");
    // Gives the note its service ids first; without them the next save would create it straight in
    // the other notebook and no move would be sent.
    ASSERT_EQ(f.save(note)->code, 0);
    f.w.world.service.clearRequests();

    // The save passes, the first move is lost on the way.
    f.w.world.service.script("api", "v2/items/update", faults::delay(std::chrono::milliseconds(0)));
    // The zero delay above uses up the save's turn without disturbing it, so this drop hits the
    // second request, the move. The third request, the repeated move, finds no script left and is
    // answered normally.
    f.w.world.service.script("api", "v2/items/update", faults::drop());
    // Changes only where the note should go. The row keeps its old folderRID until the service has
    // taken the move, as the refused move further down shows.
    note->setNotebook(f.w.notebook("Travel"));
    auto heard = f.save(note);
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(heard->calls.load(), 1);
    const auto saves = f.itemsOfAction(1);
    ASSERT_EQ(saves.size(), 1u) << "the retry sends only the move";
    EXPECT_EQ(saves[0]["folderId"], f.work) << "a stored note is saved where it is";
    const auto moves = f.itemsOfAction(4);
    ASSERT_EQ(moves.size(), 1u);
    // The whole item is compared, so an extra field would fail too. A move names the note by
    // linkId, not by its item id.
    EXPECT_EQ(moves[0], (json{{"action", 4}, {"linkId", note->row()->linkId()}, {"folderId", f.travel}}));
    EXPECT_EQ(f.w.value("SELECT folderRID FROM NoteModel WHERE localId = '" + note->localId() + "'"),
              std::to_string(f.w.notebook("Travel")->GetFolderRID()));
    // The row object in memory is checked as well as the database, since both have to follow the
    // move.
    EXPECT_EQ(note->row()->folderRID(), static_cast<uint64_t>(f.w.notebook("Travel")->GetFolderRID()));

    // A refused move is reported once, with the row left where it was.
    f.w.state([](quenrak::testservice::StateData& d) { d.notes.refuseNext(4, 9, "locked"); });
    note->setNotebook(f.w.notebook("Work"));
    auto refused = f.save(note);
    // The service's code 9 and its text "locked" are not passed on: a refused move reports -1 and
    // a fixed message. A refused delete, in contrast, hands on the service's code.
    EXPECT_EQ(refused->code, -1);
    EXPECT_EQ(refused->message, "move note failed");
    EXPECT_EQ(refused->calls.load(), 1);
    EXPECT_EQ(f.w.value("SELECT folderRID FROM NoteModel WHERE localId = '" + note->localId() + "'"),
              std::to_string(f.w.notebook("Travel")->GetFolderRID()));

    // A move the service took whose row could not be written here fails
    // rather than report the note where its row is not.
    f.w.exec("CREATE TRIGGER refuse BEFORE UPDATE OF folderRID ON NoteModel WHEN NEW.folderRID != OLD.folderRID "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger fires only when folderRID really changes. The save that comes before the move
    // may therefore still write the row with its old notebook, and just the move's own write is
    // refused.
    note->setNotebook(f.w.notebook("Work"));
    auto unstored = f.save(note);
    f.w.exec("DROP TRIGGER refuse");
    EXPECT_NE(unstored->code, 0);
    EXPECT_EQ(unstored->calls.load(), 1);
    EXPECT_EQ(f.w.value("SELECT folderRID FROM NoteModel WHERE localId = '" + note->localId() + "'"),
              std::to_string(f.w.notebook("Travel")->GetFolderRID()));
}

TEST(NoteSave, AFailedUploadFailsTheSaveOnceAndALostOneIsUploadedAgainAlone) {
    NoteFixture f;
    // Must exist before the first upload starts, because the log lines checked at the end of the
    // test are written while the uploads run.
    quenrak::test::ScopedCaptureLogger log;
    auto refusedNote = f.create("Work", "Three files");
    refusedNote->row()->setResourceList(
        {f.pendingResource("1.png"), f.pendingResource("2.png"), f.pendingResource("3.png")});
    // The second upload to arrive is refused (420 is stored as 7).
    f.w.world.service.script("content", "v1/attachment", faults::delay(std::chrono::milliseconds(0)));
    // Scripts go by order of arrival, not by file, so the refused upload need not be 2.png. The
    // checks below therefore name no file.
    f.w.world.service.script("content", "v1/attachment",
                             faults::answer(quenrak::testservice::Reply::result(420, "refused")));
    auto refused = f.save(refusedNote);
    EXPECT_EQ(refused->calls.load(), 1);
    EXPECT_EQ(refused->code, 7);
    // The refusal may be answered before the last upload has arrived.
    EXPECT_TRUE(quenrak::test::runMainUntil(
        [&] { return f.w.world.service.requestsTo("content", "v1/attachment").size() == 3u; }))
        << "all started at once";
    // With nothing in flight and the main queue drained, any late upload has had its chance to
    // call back. Only then does the second check of calls prove that the failure was reported
    // once.
    EXPECT_TRUE(f.w.world.service.waitForInFlight("content", "v1/attachment", 0, std::chrono::seconds(10)));
    quenrak::test::drainMain();
    EXPECT_EQ(refused->calls.load(), 1);
    // One failed upload is enough to keep the save itself from being sent, even though the other
    // two files went through.
    EXPECT_TRUE(f.itemsOfAction(1).empty());

    // A lost upload is retried alone; the others keep their locations.
    f.w.world.service.clearRequests();
    // Leaves no script behind from the first half, which would shift the turns of the two scripts
    // set next.
    f.w.world.service.clearScripts("content", "v1/attachment");
    auto note = f.create("Work", "Three more");
    note->row()->setResourceList({f.pendingResource("4.png"), f.pendingResource("5.png"), f.pendingResource("6.png")});
    f.w.world.service.script("content", "v1/attachment", faults::delay(std::chrono::milliseconds(0)));
    f.w.world.service.script("content", "v1/attachment", faults::drop());
    auto heard = f.save(note);
    EXPECT_EQ(heard->code, 0) << heard->message;
    // Three files and one repeat: the second arrival is dropped and sent again, giving 3 + 1 = 4.
    // Starting all of them over would give 6.
    EXPECT_EQ(f.w.world.service.requestsTo("content", "v1/attachment").size(), 4u);
    const auto saves = f.itemsOfAction(1);
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_EQ(saves[0]["resources"].size(), 3u);
    for (const auto& resource : saves[0]["resources"]) EXPECT_FALSE(resource.value("tempUrl", "").empty());
    // Each upload names its file; a location is shown masked.
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("file url = " + f.w.world.folder.file("4.png")));
    EXPECT_TRUE(log->contains("attachment(local: " + f.w.world.folder.file("4.png") + ") get temp url = "));
    EXPECT_TRUE(log->contains(") upload fail (code: "));
    for (const auto& resource : saves[0]["resources"]) {
        EXPECT_FALSE(log->contains(resource.value("tempUrl", "<none>"))) << "a location in the clear";
    }
}

// The service saves the note, then its answer is lost: the save goes again
// under the same client id, and the service answers what it filed.
TEST(NoteSave, ASaveWhoseAnswerWasLostIsFiledOnce) {
    // Both cases matter because a new note has no service id to be recognised by, while a stored
    // one has. Each pass builds its own fixture, so the counts start from nothing.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored note" : "a new note");
        NoteFixture f;
        auto note = f.create("Work", "Lost");
        if (stored) ASSERT_EQ(f.save(note)->code, 0);
        // Drops the first save of the stored case from the list, so that both cases expect the
        // same two saves below.
        f.w.world.service.clearRequests();
        note->setSubject("Lost answer");
        f.w.world.service.script("api", "v2/items/update", faults::applyThenLoseAnswer());
        auto heard = f.save(note);
        EXPECT_EQ(heard->code, 0) << heard->message;
        // The saves that reached the service, the one whose answer was lost too.
        std::vector<json> saves;
        // Reads the raw requests, because itemsOfAction would leave out the save whose answer was
        // lost. Requests without a data object are skipped.
        for (const auto& request : f.w.world.service.requestsTo("api", "v2/items/update")) {
            auto data = quenrak::testservice::auth_support::dataObject(request);
            if (!data) continue;
            for (const auto& entry : (*data)["update"]) {
                for (const auto& item : entry["items"]) {
                    if (item.value("action", 0) == 1) saves.push_back(item);
                }
            }
        }
        ASSERT_EQ(saves.size(), 2u) << "the save went twice";
        const std::string clientId = saves[0].value("clientId", "");
        EXPECT_FALSE(clientId.empty());
        EXPECT_EQ(saves[1].value("clientId", ""), clientId);
        // The service counts two saves under the id, yet the notebook holds one note below: the
        // repeat was recognised, not filed as a second note.
        EXPECT_EQ(f.w.state([&](quenrak::testservice::StateData& d) {
                      return d.notes.savesWithClientId(kEmail, clientId);
                  }),
                  2);
        const auto notes = f.w.state([&](quenrak::testservice::StateData& d) { return d.notes.notes(kEmail, f.work); });
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]["subject"], "Lost answer");
        // The local row must end up with the id of the one filed note, learned from the repeated
        // save since the first answer did not arrive.
        EXPECT_EQ(f.w.value("SELECT itemId FROM NoteModel WHERE localId = '" + note->localId() + "'"), notes[0]["id"]);
        EXPECT_EQ(f.w.value(kStoredOfflineTasks), "0");
    }
}

// A new note's save stored by a build whose saves carried no client id: on
// load it takes the note's own id (the one every save of the note creates
// under) and stores it, so that a run after any restart sends the same id,
// and a save whose answer is lost then is filed once.
TEST(NoteSave, AStoredSaveWithoutAClientIdTakesItsNotesOwnAndKeepsIt) {
    NoteFixture f;
    const char* offlineRow = "SELECT CAST(content AS TEXT) FROM PayloadDAO WHERE collection = 'OfflineTask'";
    // Sticky means the drop is not used up by one request: each attempt is lost until
    // clearScripts, so the save runs out of tries and is parked.
    f.w.world.service.script("api", "v2/items/update", faults::sticky(faults::drop()));
    auto note = f.create("Work", "Stored long ago");
    // Nobody listens to this save, so the test follows it through the parked count instead of a
    // callback.
    note->Save(nullptr);
    ASSERT_TRUE(quenrak::test::runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                            std::chrono::seconds(60)));
    // The process ends (the row stays) and its row is made the older
    // build's: no client id.
    wan::OfflineTaskManager::ForgetParkedTasks(kEmail);
    quenrak::test::drainMain();
    json stored = json::parse(f.w.value(offlineRow));
    // Guards the erase below. If the key had another name, erase would quietly do nothing and the
    // test would pass without ever loading a row that lacks the id.
    ASSERT_TRUE(stored.contains("note_client_id"));
    stored.erase("note_client_id");
    std::string text = stored.dump();
    // Doubles each single quote for the SQL literal. In "it's" the quote is at 2; after the insert
    // the pair fills 2 and 3, and the search goes on at 4. Going on at 3 would find the second
    // quote again and not end.
    for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) text.insert(at, "'");
    // Cast back to a blob, the counterpart of the cast to text used for reading the content.
    f.w.exec("UPDATE PayloadDAO SET content = CAST('" + text + "' AS BLOB) WHERE collection = 'OfflineTask'");

    // Loaded again, still without the service: parked, with its id stored.
    wan::OfflineTaskManager::ReloadOfflineTasks(f.w.account);
    ASSERT_TRUE(quenrak::test::runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                            std::chrono::seconds(60)));
    // The reloaded task's new id is written in the background, so pending writes must be done
    // before the row is read.
    quenrak::test::flushWrites(f.w.database);
    const json reloaded = json::parse(f.w.value(offlineRow));
    EXPECT_EQ(reloaded.value("note_client_id", ""), note->localId());

    // The service is back and makes the save, but its answer is lost: the
    // save goes again under the same id and is filed once.
    f.w.world.service.clearScripts("api", "v2/items/update");
    f.w.world.service.script("api", "v2/items/update", faults::applyThenLoseAnswer());
    wan::OfflineTaskManager::RunParkedTasks(kEmail);
    // The stored row going away is the sign that the task is finished, as there is no callback to
    // wait for.
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return f.w.value(kStoredOfflineTasks) == "0"; },
                                            std::chrono::seconds(60)));
    // Every save sent, the ones the service never heard included (the first
    // runs' and the reloaded one's, each tried a few times), the one whose
    // answer was lost and the last.
    std::vector<std::string> sentIds;
    for (const auto& request : f.w.world.service.requestsTo("api", "v2/items/update")) {
        auto data = quenrak::testservice::auth_support::dataObject(request);
        if (!data) continue;
        for (const auto& entry : (*data)["update"]) {
            for (const auto& item : entry["items"]) {
                if (item.value("action", 0) == 1) sentIds.push_back(item.value("clientId", ""));
            }
        }
    }
    // A lower bound only, because the number of tries before a save is parked is not fixed here.
    EXPECT_GE(sentIds.size(), 3u);
    // Comparing sets checks two things at once: all saves carried the same id, and none went
    // without one, since a missing clientId would add an empty string as a second element.
    EXPECT_EQ(std::set<std::string>(sentIds.begin(), sentIds.end()), std::set<std::string>{note->localId()});
    const auto notes = f.w.state([&](quenrak::testservice::StateData& d) { return d.notes.notes(kEmail, f.work); });
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["subject"], "Stored long ago");
}

// A refusal is an answer, so the save ends there. Parking is for saves that got no answer at all;
// parking this one would send a note again that the service has already turned down.
TEST(NoteSave, ARefusedSaveReportsTheItemsMessageAndIsNotParked) {
    NoteFixture f;
    f.w.state([](quenrak::testservice::StateData& d) { d.notes.refuseNext(1, 5, "too long"); });
    auto heard = f.save(f.create("Work", "Long"));
    // The service's code 5 becomes -1, but its text is kept behind a fixed prefix, so the caller
    // can still show the reason.
    EXPECT_EQ(heard->code, -1);
    EXPECT_EQ(heard->message, "save note failed too long");
    EXPECT_EQ(wan::OfflineTaskManager::ParkedTaskCount(kEmail), 0u);
    EXPECT_EQ(f.w.value(kStoredOfflineTasks), "0");
}

TEST(NoteSave, ANoteSavedWithoutTheServiceIsKeptAndReachesItOnceWhenItIsBack) {
    NoteFixture f;
    f.w.world.service.script("api", "v2/items/update", faults::sticky(faults::drop()));
    auto note = f.create("Work", "Offline");
    // The callback is made by hand rather than through the fixture's save, because the test goes
    // on while the callback has not been called yet.
    auto heard = std::make_shared<notetest::Heard>();
    note->Save(std::make_shared<notetest::HeardCallback>(heard));
    ASSERT_TRUE(quenrak::test::runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                            std::chrono::seconds(60)));
    EXPECT_EQ(heard->calls.load(), 0) << "the caller hears once the service has answered";
    EXPECT_EQ(f.w.value(kStoredOfflineTasks), "1");
    // The service has not received the note, so this listing can only come from the local row,
    // written before the save got through.
    const auto listed = f.w.query(f.w.notebook("Work"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->subject(), "Offline");
    EXPECT_TRUE(f.itemsOfAction(1).empty()) << "no save was answered";

    f.w.world.service.clearScripts("api", "v2/items/update");
    wan::OfflineTaskManager::RunParkedTasks(kEmail);
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return heard->calls.load() > 0; }, std::chrono::seconds(60)));
    // The callback may run before the last local writes are done. Without the flush and the drain,
    // the task count and the linkId below could be read too early.
    quenrak::test::flushWrites(f.w.database);
    quenrak::test::drainMain();
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(f.itemsOfAction(1).size(), 1u);
    EXPECT_EQ(f.w.value(kStoredOfflineTasks), "0");
    EXPECT_NE(f.w.value("SELECT linkId FROM NoteModel WHERE localId = '" + note->localId() + "'"), "");
}

TEST(NoteDetail, TheDetailRequestNamesTheNoteAndItsTimeIsStoredInSeconds) {
    NoteFixture f;
    auto note = f.create("Work", "Detail");
    ASSERT_EQ(f.save(note)->code, 0);
    // Toward zero, fractions of a millisecond and counts past 2^53 too.
    const std::vector<std::pair<json, std::string>> times = {{1999, "1"},
                                                              {-1999, "-1"},
                                                              {json::parse("1999.75"), "1"},
                                                              {json::parse("9007199254740993"), "9007199254740"}};
    // Milliseconds are cut to seconds toward zero: -1999 / 1000 = -1.999 is stored as -1, where
    // rounding down would give -2. Likewise 9007199254740993 gives 9007199254740, where rounding
    // to the nearest would end in 741.
    for (const auto& [time, stored] : times) {
        SCOPED_TRACE(time.dump());
        // Plain copies, because a C++17 lambda may not capture the names of a structured binding.
        const json ms = time;
        const std::string seconds = stored;
        f.w.state([&](quenrak::testservice::StateData& d) {
            auto onService = d.notes.notes(kEmail, f.work).front();
            onService["modifiedTime"] = ms;
            onService["bodyHtml"] = "<p>from the service</p>";
            onService.erase("action");
            d.notes.putNote(kEmail, f.work, onService);
        });
        // Cleared in each round, so exactly one sync request is expected for each load.
        f.w.world.service.clearRequests();
        auto heard = f.w.answer([&](const auto& cb) { note->LoadDetail(cb); });
        EXPECT_EQ(heard->code, 0) << heard->message;
        EXPECT_EQ(f.w.value("SELECT modifyDate FROM NoteModel WHERE localId = '" + note->localId() + "'"), seconds);
        EXPECT_EQ(note->body(), "<p>from the service</p>");
        const auto requests = f.w.world.service.requestsTo("api", "v2/items/sync");
        ASSERT_EQ(requests.size(), 1u);
        const auto data = quenrak::testservice::auth_support::dataObject(requests[0]);
        ASSERT_TRUE(data);
        // Compared as a whole array, so the load may ask for this one note and nothing else. It is
        // named by its item id, unlike moves and deletes, which use linkId.
        EXPECT_EQ((*data)["sync"], (json::array({{{"spaceId", f.w.notes()->GetSpaceId("NOTE")},
                                                  {"dataScope", 28},
                                                  {"scopeId", note->itemId()},
                                                  {"windowSize", 20}}})));
    }

    // An answer without the note says so at once.
    f.w.state([&](quenrak::testservice::StateData& d) {
        d.notes.removeNote(kEmail, f.work, note->itemId());
    });
    // The note is gone only on the service; the object here still has its itemId, so the request
    // goes out as before and just the answer lacks the note.
    auto missing = f.w.answer([&](const auto& cb) { note->LoadDetail(cb); });
    EXPECT_EQ(missing->code, 300);
    EXPECT_EQ(missing->message, "note not found");
}

// A detail that is not stored is not shown: a write refused here, or a time
// past 64 bits (which the sync skips), fails the load and leaves the note's
// row and body as they were.
TEST(NoteDetail, ADetailThatCannotBeStoredFailsAndChangesNothing) {
    NoteFixture f;
    auto note = f.create("Work", "Detail");
    ASSERT_EQ(f.save(note)->code, 0);
    // Joins both columns into one text, so a single comparison shows whether either of them
    // changed.
    const std::string row = "SELECT modifyDate || '|' || bodyHtml FROM NoteModel WHERE localId = '" + note->localId() + "'";
    const std::string stored = f.w.value(row);
    const std::string body = note->body();
    // One way for storing to fail. A refusal is the head of a trigger that blocks the write; with
    // a null refusal no trigger is made and the time alone must cause the failure.
    struct Case {
        const char* what;
        json modifiedTime;
        const char* refusal;
    };
    // The second time stays out of range even as seconds: about 1.2e23 / 1000 is 1.2e20, while a
    // signed 64-bit number ends near 9.2e18.
    const std::vector<Case> cases = {
        {"a refused write", 5000, "BEFORE UPDATE ON NoteModel"},
        {"a time past 64 bits", json::parse("123456789012345678901234"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.w.state([&](quenrak::testservice::StateData& d) {
            auto onService = d.notes.notes(kEmail, f.work).front();
            onService["modifiedTime"] = c.modifiedTime;
            onService["bodyHtml"] = "<p>from the service</p>";
            onService.erase("action");
            d.notes.putNote(kEmail, f.work, onService);
        });
        if (c.refusal) {
            f.w.exec(std::string("CREATE TRIGGER refuse ") + c.refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
        auto heard = f.w.answer([&](const auto& cb) { note->LoadDetail(cb); });
        // Dropped before the next case, which has to fail because of its time and not because of a
        // trigger left over.
        if (c.refusal) f.w.exec("DROP TRIGGER refuse");
        EXPECT_NE(heard->code, 0);
        // The same stored value serves both cases, since a case that passes leaves the row
        // untouched for the next one.
        EXPECT_EQ(f.w.value(row), stored);
        EXPECT_EQ(note->body(), body);
    }
}

TEST(NoteDelete, ANoteGoesToTheRecycleNotebookFirstAndIsDeletedForGoodFromThere) {
    NoteFixture f;
    auto note = f.create("Work", "Old");
    ASSERT_EQ(f.save(note)->code, 0);
    // Read now, because the row is gone after the second delete, whose request is checked against
    // it.
    const std::string linkId = note->row()->linkId();

    // The same call does two things depending on where the note is: from an ordinary notebook it
    // sends a move, from the recycle notebook a real delete.
    EXPECT_EQ(f.w.answer([&](const auto& cb) { note->Delete(cb); })->code, 0);
    const auto recycle = f.w.notebook("#recycle");
    EXPECT_EQ(f.w.value("SELECT folderRID FROM NoteModel WHERE localId = '" + note->localId() + "'"),
              std::to_string(recycle->GetFolderRID()));
    ASSERT_EQ(f.itemsOfAction(4).size(), 1u);
    // Locally the notebook is found as "#recycle", while the service knows it by this id.
    EXPECT_EQ(f.itemsOfAction(4)[0]["folderId"], "nb-recycle");
    EXPECT_TRUE(f.itemsOfAction(3).empty());

    EXPECT_EQ(f.w.answer([&](const auto& cb) { note->Delete(cb); })->code, 0);
    // The requests were not cleared in between, so this one item is the only delete sent by both
    // calls together.
    const auto deletes = f.itemsOfAction(3);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0], (json{{"action", 3}, {"linkId", linkId}}));
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE localId = '" + note->localId() + "'"), "0");
}

// The service deleted the note, but its row here could not be removed: the
// delete fails rather than report a note gone that the list still shows.
TEST(NoteDelete, ADeleteWhoseRowCannotBeRemovedFails) {
    NoteFixture f;
    auto note = f.create("Work", "Stuck");
    ASSERT_EQ(f.save(note)->code, 0);
    ASSERT_EQ(f.w.answer([&](const auto& cb) { note->Delete(cb); })->code, 0);  // into the recycle notebook

    // Set up only after the first delete, when the note is in the recycle notebook, so that the
    // next call is the one that has to remove the row.
    f.w.exec("CREATE TRIGGER refuse BEFORE DELETE ON NoteModel BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto unstored = f.w.answer([&](const auto& cb) { note->Delete(cb); });
    f.w.exec("DROP TRIGGER refuse");
    EXPECT_EQ(unstored->calls.load(), 1);
    EXPECT_NE(unstored->code, 0);
    // The service did take the delete, and it was sent once: the local failure does not make the
    // request go again.
    EXPECT_EQ(f.itemsOfAction(3).size(), 1u);
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE localId = '" + note->localId() + "'"), "1");
}

TEST(NoteDelete, ARefusedDeleteKeepsTheNoteAndSaysWhy) {
    NoteFixture f;
    auto note = f.create("Work", "Kept");
    ASSERT_EQ(f.save(note)->code, 0);
    ASSERT_EQ(f.w.answer([&](const auto& cb) { note->Delete(cb); })->code, 0);  // into the recycle notebook

    f.w.state([](quenrak::testservice::StateData& d) { d.notes.refuseNext(3, 17, "note is locked"); });
    auto refused = f.w.answer([&](const auto& cb) { note->Delete(cb); });
    EXPECT_EQ(refused->calls.load(), 1);
    // The service's code reaches the caller unchanged, and its text follows a fixed prefix.
    EXPECT_EQ(refused->code, 17);
    EXPECT_EQ(refused->message, "delete note failed note is locked");
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE localId = '" + note->localId() + "'"), "1");

    // Asked again once the service accepts it, the note goes.
    EXPECT_EQ(f.w.answer([&](const auto& cb) { note->Delete(cb); })->code, 0);
    // refuseNext applied to one item only, so the second try gets through. The refused one had
    // left both the row and the note's place in the recycle notebook as they were.
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE localId = '" + note->localId() + "'"), "0");
}

}  // namespace
