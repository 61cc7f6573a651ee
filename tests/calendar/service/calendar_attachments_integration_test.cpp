// Calendar attachments reaching the local test service: a sent event's
// files are uploaded and named in the send, kept by the service and stored
// with the event; a change names them again (and uploads a new one); a
// deleted occurrence sends the series' attachments with it; a file that is
// gone fails the send before anything is sent; and a send whose upload had
// not finished when the process was killed uploads and sends it after the
// restart.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "attachment.h"
#include "calendar/module/calendar_module.h"
#include "calendar_instance.h"
#include "driver/rpc/rpc_client_factory.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/fault_script.h"
#include "tests/src/skeleton/child_sdk_start.h"
#include "tests/support/capture_logger.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calservicetest;
namespace ts = quenrak::testservice;

// Drives calendar sends, changes and deletions that carry attachments through the calendar module,
// then compares three views: the requests the service recorded, the files and events it keeps, and
// the rows in the local database. Most tests start an operation through CalAttWorld::wait, which
// returns once the outcome is known and the writes are flushed. The restart test instead runs this
// binary twice as a child process over one shared directory. Its first run is killed with the send
// still stored, and its second must finish that send.
constexpr const char* kCalAttUpdate = "v1/items/update";
constexpr const char* kCalAttUpload = "v1/attachment";
constexpr int64_t kCalAttStart = 1741000000;
// Counts sends still waiting in the offline store: 1 while one is pending, 0 once it is finished
// or if none was ever stored.
const char* const kCalAttOfflineStored = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

// Opens in binary mode so the bytes on disk match the string exactly. If the file can't be opened
// the test is marked failed, but the path is still returned and the test goes on.
std::string CalAttWrite(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(out) << path;
    if (out) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

// The size is what the caller states, not measured, and the path is not checked, so a row can also
// describe a file that does not exist. An inline file gets a content id built from its name:
// "logo.png" becomes "logo.png@quenrak".
std::shared_ptr<wan::MutableAttachment> CalAttFile(const std::string& path, const std::string& name, bool isInline,
                                                   int64_t size) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setLocalURL(zorvel::StringUtils::URLFromFilePath(path));
    row->setFileNameInServer(name);
    row->setByteLength(size);
    row->setIsInline(isInline);
    if (isInline) row->setContentID(name + "@quenrak");
    return row;
}

// Times are in seconds, unlike the milliseconds in the service's item JSON. The event runs for one
// hour, from 11:06:40 to 12:06:40 UTC on 2025-03-03.
std::shared_ptr<wan::MutableCalendarEvent> CalAttEvent(const std::string& subject) {
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    event->setSubject(subject);
    event->setStartTime(kCalAttStart);
    event->setEndTime(kCalAttStart + 3600);
    event->setOrganizerEmail(kEmail);
    return event;
}

// With the file module, through which the module reads a series'
// attachments, as the program has it.
class CalAttWorld : public CalendarModuleWorld {
public:
    CalAttWorld()
        : CalendarModuleWorld([](quenrak::test::SdkWorld&) {
              wan::CommonBizFactory::SetFileModuleMaker([](const std::shared_ptr<wan::SDKContext>& context) {
                  return std::static_pointer_cast<wan::BaseObject>(std::make_shared<wan::FileModule>(context));
              });
          }) {}
    // The maker is set through a static function and outlives this object, so it is cleared here
    // to keep it from reaching later tests.
    ~CalAttWorld() { wan::CommonBizFactory::SetFileModuleMaker(nullptr); }

    // The parsed bodies of the update requests recorded so far, in the service's order; back() is
    // therefore the latest. A request without "data" counts as an empty object.
    std::vector<json> updates() {
        std::vector<json> out;
        for (const auto& sent : world.service.requestsTo("api", kCalAttUpdate)) {
            out.push_back(json::parse(sent.param("data").value_or("{}")));
        }
        return out;
    }
    size_t uploads() { return world.service.requestsTo("content", kCalAttUpload).size(); }
    // The service's copy of the item's first event, and the bytes it keeps
    // for each of that event's attachments ("attachList", then
    // "resourceList").
    std::vector<std::string> kept(const std::string& itemId, int64_t recurIdMs = 0) {
        // The attachment pointer refers to the service's own state, so the bytes are copied into
        // strings while still inside the callback.
        return world.service.state().with([&](ts::StateData& d) {
            std::vector<std::string> out;
            auto event = d.calendars.event(kEmail, itemId, recurIdMs);
            if (!event) return out;
            for (const char* list : {"attachList", "resourceList"}) {
                for (const auto& entry : event->value(list, json::array())) {
                    const std::string* bytes = d.calendars.attachment(kEmail, entry.value("id", ""));
                    out.push_back(std::string(list) + ":" + (bytes ? *bytes : "<none>"));
                }
            }
            return out;
        });
    }
    // Starts an operation and runs the main loop until it has succeeded or failed, for at most 60
    // seconds. The writes are flushed and the main queue drained before returning, so a test can
    // query the database straight away.
    template <class Call>
    CalendarOutcome wait(Call&& call) {
        CalendarOutcome out;
        call(out);
        EXPECT_TRUE(runMainUntil([&] { return out.done(); }, std::chrono::seconds(60)));
        flushWrites(database);
        drainMain();
        return out;
    }

    quenrak::test::TempDir dir;
};

TEST(CalendarAttachments, ASentEventKeepsItsFilesOnTheServiceAndHereAndAChangeNamesThemAgain) {
    CalAttWorld w;
    const std::string agenda = CalAttWrite(w.dir.path() + "/agenda.txt", "agenda bytes");
    const std::string logo = CalAttWrite(w.dir.path() + "/logo.png", "png bytes");
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setType(1);
    // Capturing starts after the world is set up, so the line counts below begin with the first
    // send.
    quenrak::test::ScopedCaptureLogger log;
    auto sent = w.wait([&](CalendarOutcome& out) {
        w.module->sendCalendar(calendar, CalAttEvent("Review"),
                               {CalAttFile(agenda, "agenda.txt", false, 12), CalAttFile(logo, "logo.png", true, 9)},
                               w.folder, w.account, true, out.success(), out.failure());
    });
    ASSERT_EQ(sent.successes, 1) << sent.code;
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("send calendar (method = REQUEST, folder = cal)"));
    EXPECT_TRUE(log->contains("send calendar with attachment (normal count = 1, inline count = 1)"));
    // Every line posted to the log thread so far is counted, the missing
    // ones too.
    const auto lines = [&](const std::string& text) {
        quenrak::test::CaptureLogger::flush();
        size_t n = 0;
        for (const auto& line : log->lines()) n += line.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lines("upload attachment (local url: "), 2u);
    EXPECT_EQ(w.uploads(), 2u);
    const json event = w.updates().back()["calendars"][0]["eventList"][0];
    // The ordinary file and the inline picture travel in separate lists, one entry each; the
    // picture is recognised by its content id.
    ASSERT_EQ(event.value("attachList", json::array()).size(), 1u) << event.dump();
    EXPECT_EQ(event["attachList"][0].value("name", ""), "agenda.txt");
    EXPECT_FALSE(event["attachList"][0].value("tempLocation", "").empty());
    ASSERT_EQ(event.value("resourceList", json::array()).size(), 1u) << event.dump();
    EXPECT_EQ(event["resourceList"][0].value("contentId", ""), "logo.png@quenrak");
    EXPECT_EQ(w.kept("cal-1"), (std::vector<std::string>{"attachList:agenda bytes", "resourceList:png bytes"}));
    // Counts attachments by way of their event and its calendar item, so a row tied to the wrong
    // parent is not counted. The text ends inside its WHERE clause because later checks append
    // further AND conditions to it.
    const std::string stored =
        "SELECT COUNT(*) FROM Attachment a JOIN CalendarEvent e ON e.rid = a.parentRID JOIN Calendar c ON "
        "c.rid = e.calendarRID WHERE a.parentType = 1 AND c.itemID = 'cal-1'";
    EXPECT_EQ(w.count(stored), 2);

    // The sync brings the item back with the service's attachments.
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    // Still 2 rows after the sync, now with ids: the service's entries took the place of the local
    // ones rather than being added beside them.
    EXPECT_EQ(w.count(stored + " AND a.attachmentID != ''"), 2);

    // A change names both again, by id, and uploads the one added.
    auto events = w.module->eventsForCalendarItemID("cal-1", w.account);
    ASSERT_EQ(events.size(), 1u);
    std::vector<std::shared_ptr<wan::MutableAttachment>> attachments;
    // The rows are copied while the read connection is open. The copies keep their attachment ids,
    // which lets the change refer to files the service already has.
    w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Attachment::queryWithCondition("parentRID = ? AND parentType = 1", c, false);
        q->bind(events[0]->rid());
        for (const auto& row : wan::Attachment::objectsFromQuery(q)) attachments.push_back(row->mutableCopy());
    });
    ASSERT_EQ(attachments.size(), 2u);
    const std::string minutes = CalAttWrite(w.dir.path() + "/minutes.txt", "minutes bytes");
    attachments.push_back(CalAttFile(minutes, "minutes.txt", false, 13));
    auto edited = events[0]->mutableCopy();
    edited->setSubject("Review, with minutes");
    auto changed = w.wait([&](CalendarOutcome& out) {
        w.module->updateCalendar(w.module->calendarForItemID("cal-1", w.account)->mutableCopy(), edited, attachments,
                                 w.folder, w.account, true, wan::CalendarUpdateModeUpdateEvent, out.success(),
                                 out.failure());
    });
    ASSERT_EQ(changed.successes, 1) << changed.code;
    // The requests recorded for the first send are still counted: 2 uploads then plus 1 for the
    // minutes makes 3, so the two known files were not uploaded again.
    EXPECT_EQ(w.uploads(), 3u);
    // A change uploads and builds its body without a line.
    EXPECT_EQ(lines("upload attachment (local url: "), 2u);
    EXPECT_EQ(lines("modifyCalendar (folder = "), 0u);
    const json modified = w.updates().back()["calendars"][0];
    EXPECT_EQ(modified.value("action", 0), 2);
    // In a change the picture is listed in "attachList" with the other files, although the first
    // send put it in "resourceList".
    EXPECT_EQ(modified["eventList"][0].value("attachList", json::array()).size(), 3u) << modified.dump();
    auto after = w.kept("cal-1");
    // Sorted because the order of the entries is not being tested; "attachList:" sorts before
    // "resourceList:".
    std::sort(after.begin(), after.end());
    // The service keeps the picture with its content id as the
    // description's, and the next sync reads it back as inline.
    EXPECT_EQ(after, (std::vector<std::string>{"attachList:agenda bytes", "attachList:minutes bytes",
                                               "resourceList:png bytes"}));
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    EXPECT_EQ(w.count(stored + " AND a.attachmentID != ''"), 3);
    EXPECT_EQ(w.count(stored + " AND a.isInline = 1"), 1);
}

TEST(CalendarAttachments, DeletingAnOccurrenceSendsTheSeriesAttachments) {
    CalAttWorld w;
    json item = CalendarItem("series", "Standup", kCalAttStart, 3);
    item["eventList"][0]["attachList"] = json::array({{{"id", "att-9"}, {"name", "notes.txt"}, {"size", 5}}});
    w.putItem("cal", item);
    // The item is also placed in the service's calendar state, which the last check of this test
    // reads.
    w.world.service.state().with([&](ts::StateData& d) {
        d.calendars.put(kEmail, item);
        return 0;
    });
    EXPECT_EQ(w.sync({w.folder})->code, 0);
    // Occurrences have to be expanded before they can be looked up. The range runs from one day
    // before the start to five days after it, so it includes the occurrence that is deleted.
    w.service->ExpandInstancesInRange(kCalAttStart - 86400, kCalAttStart + 5 * 86400);
    flushWrites(w.database);
    drainMain();
    // A window of 60 seconds either side of start + 86400 picks out the occurrence on the second
    // day alone.
    auto instances = w.module->calendarInstancesInRange(kCalAttStart + 86400 - 60, kCalAttStart + 86400 + 60, false,
                                                        w.account);
    ASSERT_EQ(instances.size(), 1u);
    auto events = w.module->eventsForCalendarItemID("series", w.account);
    ASSERT_EQ(events.size(), 1u);
    auto removed = w.wait([&](CalendarOutcome& out) {
        w.module->deleteInstance(w.module->calendarForItemID("series", w.account), events[0], instances[0], w.folder,
                                 w.account, true, out.success(), out.failure());
    });
    ASSERT_EQ(removed.successes, 1) << removed.code;
    // Deleting an occurrence reaches the service as an update of the item, and the event in it
    // must still name the attachment. It is named by the id it already has, so nothing is
    // uploaded.
    const json event = w.updates().back()["calendars"][0]["eventList"][0];
    ASSERT_EQ(event.value("attachList", json::array()).size(), 1u) << event.dump();
    EXPECT_EQ(event["attachList"][0].value("id", ""), "att-9");
    EXPECT_EQ(w.uploads(), 0u);
    w.world.service.state().with([&](ts::StateData& d) {
        // The service's series still has its attachment after the update, so removing one day did
        // not strip the file from the others.
        EXPECT_EQ(d.calendars.event(kEmail, "series")->value("attachList", json::array()).size(), 1u);
        return 0;
    });
}

TEST(CalendarAttachments, AFileThatIsGoneFailsTheSendBeforeAnythingIsSent) {
    CalAttWorld w;
    const std::string agenda = CalAttWrite(w.dir.path() + "/agenda.txt", "agenda bytes");
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setType(1);
    auto sent = w.wait([&](CalendarOutcome& out) {
        // The file that exists is listed first, so zero uploads shows that the missing one stops
        // the send before even the good file goes out.
        w.module->sendCalendar(calendar, CalAttEvent("Lost file"),
                               {CalAttFile(agenda, "agenda.txt", false, 12),
                                CalAttFile(w.dir.path() + "/gone.txt", "gone.txt", false, 4)},
                               w.folder, w.account, true, out.success(), out.failure());
    });
    EXPECT_EQ(sent.failures, 1);
    EXPECT_EQ(sent.code, 1);
    EXPECT_EQ(w.uploads(), 0u);
    EXPECT_TRUE(w.updates().empty());
    // Neither a calendar row nor an offline task is left behind, so the failed send is not shown
    // as an event and has nothing stored to retry from.
    EXPECT_TRUE(w.storedCalendars(w.folder->rid()).empty());
    EXPECT_EQ(w.count(kCalAttOfflineStored), 0);
}

// Mode "save": sign in and send an event with one attachment while the
// uploads are dropped, wait until the send is parked and be killed. Mode
// "reload": load the account and wait until the send has been answered.
TEST(CalendarAttachmentsChild, DISABLED_Run) {
    CalendarChild child;
    // A fatal failure inside a helper ends only that helper, so this wrapper is needed to stop the
    // child as well.
    ASSERT_NO_FATAL_FAILURE(child.start("save"));
    const std::string& mode = child.mode;
    const std::string& dir = child.dir;
    const auto& db = child.db;
    // Returns -1 when the query yields no row, so a failed read satisfies neither the wait for 1
    // nor the wait for 0.
    const auto stored = [&] {
        int64_t n = -1;
        db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, kCalAttOfflineStored, false);
            if (q && q->next()) n = q->int64ValueAtIndex(0);
        });
        return n;
    };
    if (mode == "save") {
        const auto folder = child.addFolderRow("cal");
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setType(1);
        // The callbacks do nothing because this process is killed before the send can be answered.
        wan::CalendarModule::GetInstance()->sendCalendar(
            calendar, CalAttEvent("Sent after the restart"),
            {CalAttFile(dir + "/agenda.txt", "agenda.txt", false, 12)}, folder, child.account, false, [] {},
            [](const wan::ErrorPtr&) {});
        // The send must first be stored and then parked. Killed before the row exists, the second
        // run would have nothing to pick up.
        ASSERT_TRUE(runMainUntil([&] { return stored() == 1; }, std::chrono::seconds(60)));
        ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                 std::chrono::seconds(60)));
        // SIGKILL runs no destructors or exit handlers, so pending writes must reach the database
        // first. The signal can't be caught either, so the lines after this block belong to
        // "reload" alone.
        flushWrites(db);
        raise(SIGKILL);
    }
    // The send is never repeated here: loading the account must pick up the stored task, whose row
    // goes away once it is finished.
    ASSERT_TRUE(runMainUntil([&] { return stored() == 0; }, std::chrono::seconds(60)));
    flushWrites(db);
    int64_t attachments = -1;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, "SELECT COUNT(*) FROM Attachment WHERE parentType = 1", false);
        if (q && q->next()) attachments = q->int64ValueAtIndex(0);
    });
    EXPECT_EQ(attachments, 1) << "the stored send keeps its attachment";
}

TEST(CalendarAttachments, ASendKilledBeforeItsUploadFinishedSendsItAfterTheRestart) {
    CalendarWorld world;
    world.items([](testservice::ItemStore& s) {
        s.addFolder(kEmail, "cal");
        return 0;
    });
    quenrak::test::TempDir shared;
    CalAttWrite(shared.path() + "/agenda.txt", "agenda bytes");
    // Both children get the same directory and service, differing only in the mode, so the second
    // finds the first one's database and file.
    auto spawn = [&](const std::string& mode) {
        return quenrak::test::spawnSelf(
            "CalendarAttachmentsChild.DISABLED_Run",
            {"QUENRAK_CHILD_DIR=" + shared.path(), "QUENRAK_CHILD_PORT=" + std::to_string(world.world.service.port()),
             "QUENRAK_CHILD_CLIENT_ID=" + world.world.service.clientId(),
             "QUENRAK_CHILD_CLIENT_SECRET=" + world.world.service.clientSecret(), "QUENRAK_CHILD_MODE=" + mode});
    };
    // Sticky, so that each retry of the upload is dropped too and the send can't get through
    // before the kill.
    world.world.service.script("content", kCalAttUpload, ts::faults::sticky(ts::faults::drop()));
    pid_t pid = spawn("save");
    ASSERT_GT(pid, 0);
    int status = 0;
    // This blocks the test's thread while the service, in this same process, goes on answering the
    // child.
    waitpid(pid, &status, 0);
    // A child that fails an assertion exits normally instead of dying by the signal, so its
    // failure is caught here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_TRUE(world.world.service.requestsTo("api", kCalAttUpdate).empty()) << "nothing sent without the file";

    // Uploads work again from here on, and the cleared record makes the counts of 1 below belong
    // to the second child alone.
    world.world.service.clearAllScripts();
    world.world.service.clearRequests();
    pid = spawn("reload");
    ASSERT_GT(pid, 0);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(world.world.service.requestsTo("content", kCalAttUpload).size(), 1u);
    EXPECT_EQ(world.world.service.requestsTo("api", kCalAttUpdate).size(), 1u);
    world.world.service.state().with([&](ts::StateData& d) {
        auto event = d.calendars.event(kEmail, "cal-1");
        EXPECT_TRUE(event);
        // ASSERT_TRUE can't be used in a lambda that returns a value, so a missing event is
        // reported by EXPECT_TRUE and then left by hand.
        if (!event) return 0;
        EXPECT_EQ(event->value("subject", ""), "Sent after the restart");
        const auto list = event->value("attachList", json::array());
        EXPECT_EQ(list.size(), 1u);
        const std::string* bytes = list.empty() ? nullptr : d.calendars.attachment(kEmail, list[0].value("id", ""));
        EXPECT_TRUE(bytes && *bytes == "agenda bytes");
        return 0;
    });
}

}  // namespace
