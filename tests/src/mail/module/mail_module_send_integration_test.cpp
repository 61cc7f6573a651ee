// Composing, saving drafts and sending through the mail module against the
// local test service: the rows the compose side writes, the draft on the
// service, the send through the outbox, and what the send-status listeners
// and the caller hear.
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "acd/filter_sort_sql_model.h"
#include "gem/connection.h"
#include "platform/linux/main_loop.h"
#include "attendee.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

// The tests compose mails through the real module, act on them, and compare what the database rows
// say, what the service holds and what the caller was told. Answers arrive asynchronously and are
// counted in an Outcome, so a test runs the main loop, through w.wait or runMainUntil, before it
// checks what an answer changes. The callbacks hold a bare pointer to their Outcome, which
// therefore has to outlive the answer. Listener turns send events into lines of text, so that a
// whole batch can be compared as one ordered list.
class Listener final : public zorvel_gen::MailSendStatusListener {
public:
    void onMailSendProgressUpdate(const std::string& id, int64_t current, int64_t total, int32_t index,
                                  int32_t waitings) override {
        add("progress " + id + " " + std::to_string(current) + "/" + std::to_string(total) + " " +
            std::to_string(index) + " " + std::to_string(waitings));
    }
    void onMailSendComplete(const std::string& id, bool draft, int32_t index, int32_t waitings) override {
        add("complete " + id + (draft ? " draft " : " ") + std::to_string(index) + " " + std::to_string(waitings));
    }
    void onMailSendFailure(const std::string& id, bool draft, int32_t index, int32_t waitings) override {
        add("failure " + id + (draft ? " draft " : " ") + std::to_string(index) + " " + std::to_string(waitings));
    }
    // State changes are left out of the record, so the lists compared below hold progress,
    // completion and failure only.
    void onMailSendStateChange(const std::string&, int32_t, int32_t) override {}
    // Returns a copy taken under the lock, so a test can walk the list while further events are
    // still being added.
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    // The one way into events_; the lock lets an event arrive on another thread than the one
    // reading the list.
    void add(std::string event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class MailModuleSend : public ::testing::Test {
protected:
    // A new mail to `to` with a subject and a body, as the compose side
    // leaves it before a save.
    std::shared_ptr<wan::MutableMail> compose(const std::string& subject, const std::string& to) {
        auto mail = w.module->createMail(w.world.account);
        // EXPECT and an explicit null, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_NE(mail, nullptr);
        if (!mail) return nullptr;
        mail->setSubject(subject);
        auto recipient = std::make_shared<wan::MutableAttendee>();
        recipient->setEmail(to);
        recipient->setName("Recipient");
        mail->setToRecipients({recipient});
        w.module->createOrUpdateMailBody("<p>" + subject + "</p>", true, mail, w.world.account);
        return mail;
    }
    // Gives the type of the mail's folder as text. It looks the row up by rid in the database, so
    // the answer is current even when the object passed in was read before the mail moved.
    std::string folderOf(const std::shared_ptr<wan::Mail>& mail) {
        return w.world.value("SELECT f.type FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.rid = " +
                             std::to_string(mail->rid()));
    }

    // gtest builds a new fixture for each test, so each starts with its own world. Its destructor
    // flushes writes, drains main and puts back the process-wide seams and rebuilder.
    ModuleWorld w;
};

// Follows one mail through its folder types: 9 while composed and after a local save, 3 once saved
// to the service, 12 after the send.
TEST_F(MailModuleSend, ComposeSaveLocallyThenToTheServiceThenSend) {
    auto mail = compose("Quarterly plan", "bob@example.com");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(folderOf(mail), "9");
    EXPECT_EQ(w.world.value("SELECT isFullBody FROM MailBody WHERE rid = " + std::to_string(mail->mailBodyRID())), "1");

    // Attachments replace the mail's rows and write its pending changes.
    const std::string file = w.world.world.folder.file("plan.txt");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the attachment points to it. The text is 8 bytes long, the length declared below.
    std::ofstream(file) << "the plan";
    auto attachment = std::make_shared<wan::MutableAttachment>();
    attachment->setFileNameInServer("plan.txt");
    attachment->setLocalURL(zorvel::StringUtils::URLFromFilePath(file));
    attachment->setByteLength(8);
    w.module->addAttachments({attachment}, mail, w.world.account);
    // The checks below read the tables directly, so queued writes have to land first.
    quenrak::test::flushWrites(w.world.database);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Attachment WHERE parentRID = " + std::to_string(mail->rid())), "1");
    EXPECT_EQ(w.world.value("SELECT subject FROM Mail WHERE rid = " + std::to_string(mail->rid())), "Quarterly plan");
    EXPECT_EQ(w.module->readMailBody(w.world.account, mail)->body(), "<p>Quarterly plan</p>");

    Outcome local;
    // With the second argument true the save stays local: no upload callback is passed, and the
    // folder type is still 9 afterwards.
    w.module->saveDraft(mail, true, w.world.account, false, local.success(), nullptr, local.failure(), nullptr);
    w.wait(local);
    EXPECT_EQ(local.successes, 1);
    EXPECT_EQ(folderOf(mail), "9");

    // A server save: an older copy of the same draft goes, the mail becomes
    // a draft of the drafts folder and the service holds it.
    w.world.exec("INSERT INTO Mail (rid, localID, subject, folderRID) VALUES (88001, '" + mail->localID() +
                 "', 'old copy', (SELECT rid FROM Folder WHERE type = 3))");
    Outcome stored;
    Outcome uploaded;
    // The store and the upload answer separately, here into two Outcomes, while a failure of the
    // save is counted in uploaded.
    w.module->saveDraft(mail, false, w.world.account, true, stored.success(), uploaded.success(), uploaded.failure(),
                        nullptr);
    // Only the upload is waited for; the check on stored also requires the local store to have
    // answered by then.
    w.wait(uploaded);
    EXPECT_EQ(uploaded.successes, 1) << uploaded.code;
    EXPECT_EQ(stored.successes, 1);
    // Row 88001 shares only its localID with the mail, and that is enough for the save to remove
    // it as an older copy.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = 88001"), "0");
    // Read again from the database, so the checks see what the save stored and not what the
    // composed object still holds.
    auto draft = wan::Mail::objectWithRID(mail->rid(), w.world.database);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(folderOf(draft), "3");
    EXPECT_EQ(draft->referType(), 4);
    EXPECT_FALSE(draft->itemID().empty());
    const auto onService = w.serviceMail(draft->itemID());
    // The service numbers its folders differently from the local types: a draft is type 3 here and
    // folder 2 there, and a sent mail is type 12 here and folder 3 there.
    EXPECT_EQ(onService.value("folderId", ""), "2");
    EXPECT_EQ(onService.value("subject", ""), "Quarterly plan");

    // The send goes through the outbox into the local holding folder (the
    // sent folder's copy comes with the next sync); the service files the
    // mail as sent.
    Outcome sent;
    auto task = w.module->sendMail(draft, w.world.account, false, sent.success(), sent.failure(), nullptr, true);
    ASSERT_NE(task, nullptr);
    // Asked before the main loop is run again: a send counts as in flight as soon as sendMail has
    // returned its task.
    EXPECT_TRUE(w.module->isSending(draft->rid()));
    w.wait(sent);
    EXPECT_EQ(sent.successes, 1) << sent.code;
    EXPECT_FALSE(w.module->isSending(draft->rid()));
    auto after = wan::Mail::objectWithRID(draft->rid(), w.world.database);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->referType(), 0);
    EXPECT_EQ(folderOf(after), "12");
    EXPECT_EQ(w.serviceMail(after->itemID()).value("folderId", ""), "3");
}

// What waits here for the service is what signing out would delete: a
// draft saved while the service drops every upload, and mails marked read
// then, are named until the service has taken them; a mail sent meanwhile
// waits in the Outbox, not among the drafts.
TEST_F(MailModuleSend, DraftsAndChangesTheServiceHasNotTakenAreNamedUntilItTakesThem) {
    const auto ids = w.seed("1", 3);
    const std::string email = w.world.account->email();
    // The sticky fault stays in force until clearScripts, so retries of the three operations below
    // are dropped as well.
    w.world.world.service.script("api", "v1/items/update", faults::sticky(faults::drop()));
    auto draft = compose("Offline plan", "bob@example.com");
    ASSERT_NE(draft, nullptr);
    Outcome stored;
    Outcome uploaded;
    w.module->saveDraft(draft, false, w.world.account, true, stored.success(), uploaded.success(), uploaded.failure(),
                        nullptr);
    Outcome marked;
    w.module->changeReadStatus(w.mails({ids[0], ids[1]}), true, w.world.account, marked.success(), marked.failure());
    auto outgoing = compose("Outgoing", "bob@example.com");
    Outcome sent;
    w.module->sendMail(outgoing, w.world.account, false, sent.success(), sent.failure(), nullptr, true);
    // One parked task each for the draft's upload, the read marks and the send makes 3; the two
    // marked mails share a single task.
    ASSERT_TRUE(runMainUntil([&] { return wan::OfflineTaskManager::ParkedTaskCount(email) == 3; },
                             std::chrono::seconds(60)));

    const auto drafts = w.module->unsentDrafts(w.world.account);
    // Two mails were composed, but the outgoing one is not counted here.
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0]->subject(), "Offline plan");
    EXPECT_EQ(drafts[0]->rid(), draft->rid());
    // This counts mails, not tasks: ids[0] and ids[1] were marked, ids[2] was not, which gives 2.
    EXPECT_EQ(w.module->unsentMailChangeCount(w.world.account), 2);
    // A null account is accepted and answered with nothing: an empty list and a count of zero.
    EXPECT_TRUE(w.module->unsentDrafts(nullptr).empty());
    EXPECT_EQ(w.module->unsentMailChangeCount(nullptr), 0);
    EXPECT_EQ(uploaded.calls() + marked.calls() + sent.calls(), 0) << "a parked change answers nobody yet";

    // The fault has to go before the parked tasks are run, or their requests would be dropped
    // again.
    w.world.world.service.clearScripts("api", "v1/items/update");
    wan::OfflineTaskManager::RunParkedTasks(email);
    w.wait(uploaded);
    w.wait(marked);
    w.wait(sent);
    EXPECT_EQ(uploaded.successes, 1) << uploaded.code;
    EXPECT_EQ(marked.successes, 1) << marked.code;
    EXPECT_TRUE(w.module->unsentDrafts(w.world.account).empty());
    EXPECT_EQ(w.module->unsentMailChangeCount(w.world.account), 0);
}

// Refuses, at prepare time, every DELETE FROM Mail written by a caller (not
// by a trigger): the statement that drops a draft's other copies.
std::atomic<int> g_mailDeletesRefused{0};
// An SQLite authorizer callback. For a delete the first string is the table's name, and the last
// argument names the trigger the statement runs in, or is null when it was issued directly.
int refuseMailDeletes(void*, int action, const char* table, const char*, const char*, const char* trigger) {
    if (action != SQLITE_DELETE || !table || std::string(table) != "Mail" || trigger) return SQLITE_OK;
    ++g_mailDeletesRefused;
    // Denying makes the preparation of the statement fail with an error, so the caller sees a
    // failed delete and not one that removed no rows.
    return SQLITE_DENY;
}

TEST_F(MailModuleSend, ASendThatCannotDropTheDraftsOtherCopiesIsRefusedAndLeavesTheDraft) {
    auto mail = compose("Copies", "bob@example.com");
    ASSERT_NE(mail, nullptr);
    // The mail is moved to Drafts by SQL and not by saveDraft, so the test needs no upload and the
    // service plays no part in the setup.
    w.world.exec("UPDATE Mail SET folderRID = (SELECT rid FROM Folder WHERE type = 3) WHERE rid = " +
                 std::to_string(mail->rid()));
    w.world.exec("INSERT INTO Mail (rid, localID, subject, folderRID) VALUES (88002, '" + mail->localID() +
                 "', 'old copy', (SELECT rid FROM Folder WHERE type = 3))");
    // Loaded after the update, so that the object handed to sendMail carries the Drafts folder.
    auto draft = wan::Mail::objectWithRID(mail->rid(), w.world.database);
    ASSERT_NE(draft, nullptr);
    ASSERT_EQ(folderOf(draft), "3");

    // An authorizer belongs to one connection, so it is set on the database's write connection.
    // The call waits, so the change is in force when authorize returns.
    const auto authorize = [&](bool refuse) {
        w.world.database->executeReadWriteAndWait([refuse](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            sqlite3_set_authorizer(c->handle(), refuse ? refuseMailDeletes : nullptr, nullptr);
        });
    };
    // The counter is global and keeps its value between runs in one process, so it starts from
    // zero here.
    g_mailDeletesRefused = 0;
    authorize(true);
    Outcome sent;
    auto task = w.module->sendMail(draft, w.world.account, false, sent.success(), sent.failure(), nullptr, true);
    // Lifted as soon as sendMail returns, before any ASSERT can leave the test. The count of 1
    // below shows that the delete was tried within the call itself.
    authorize(false);
    EXPECT_EQ(g_mailDeletesRefused.load(), 1);
    EXPECT_EQ(task, nullptr);
    // The null task already tells of the refusal, but the failure callback comes separately, so
    // the main loop has to run for it.
    ASSERT_TRUE(runMainUntil([&] { return sent.calls() > 0; }));
    EXPECT_EQ(sent.failures, 1);
    EXPECT_EQ(sent.successes, 0);
    EXPECT_FALSE(w.module->isSending(draft->rid()));
    // Nothing moved: the draft and its copy stay in Drafts.
    EXPECT_EQ(folderOf(draft), "3");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = 88002"), "1");
}

// The sync that brings the sent mail into the sent folder finds the rows the
// send uploaded (a file and an inline picture) instead of filing the
// service's copies beside them.
TEST_F(MailModuleSend, TheSentFoldersSyncKeepsOneRowPerSentAttachment) {
    auto mail = compose("Sent once", "bob@example.com");
    ASSERT_NE(mail, nullptr);
    // Writes a small file and builds its attachment. The prefix "bytes of " has 9 characters, so
    // "chart.png" gives 9 + 9 = 18 bytes and "plan-notes.txt" gives 9 + 14 = 23.
    auto row = [&](const std::string& name, bool inlined) {
        const std::string file = w.world.world.folder.file(name);
        std::ofstream(file) << "bytes of " << name;
        auto attachment = std::make_shared<wan::MutableAttachment>();
        attachment->setFileNameInServer(name);
        attachment->setLocalURL(zorvel::StringUtils::URLFromFilePath(file));
        attachment->setByteLength(static_cast<int64_t>(9 + name.size()));
        attachment->setIsInline(inlined);
        // Only the inline picture gets a content ID; the plain file is left without one.
        if (inlined) attachment->setContentID("image001");
        return attachment;
    };
    w.module->addAttachments({row("plan-notes.txt", false), row("chart.png", true)}, mail, w.world.account);
    quenrak::test::flushWrites(w.world.database);

    Outcome sent;
    w.module->sendMail(mail, w.world.account, false, sent.success(), sent.failure(), nullptr, true);
    w.wait(sent);
    ASSERT_EQ(sent.successes, 1) << sent.code;
    auto after = wan::Mail::objectWithRID(mail->rid(), w.world.database);
    ASSERT_NE(after, nullptr);
    const json onService = w.serviceMail(after->itemID());
    // The service keeps the two kinds apart: the file is in attachList and the inline picture in
    // resourceList, one entry in each.
    ASSERT_EQ(onService.value("attachList", json::array()).size(), 1u) << onService.dump();
    ASSERT_EQ(onService.value("resourceList", json::array()).size(), 1u) << onService.dump();

    // Selects by subject and not by one parent rid, so a second mail row with its own attachments
    // would show up as extra entries. Sorting by name puts chart.png before plan-notes.txt, as in
    // the expected text.
    const std::string rows = "SELECT group_concat(a.fileNameInServer || ':' || a.attachmentID, ' ') FROM "
                             "(SELECT * FROM Attachment WHERE parentType = 0 AND parentRID IN (SELECT rid FROM Mail "
                             "WHERE subject = 'Sent once') ORDER BY fileNameInServer) a";
    const std::string expected = "chart.png:" + onService["resourceList"][0].value("id", "") +
                                 " plan-notes.txt:" + onService["attachList"][0].value("id", "");
    // Checked before the sync as well: the rows already carry the service's ids from the send,
    // which gives the sync something to match.
    EXPECT_EQ(w.world.value(rows), expected);
    ASSERT_TRUE(w.world.sync("3").ok);
    quenrak::test::flushWrites(w.world.database);
    EXPECT_EQ(w.world.value(rows), expected);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE subject = 'Sent once'"), "1");
}

TEST_F(MailModuleSend, TwoSendsReportTheirPlaceInTheBatch) {
    auto listener = std::make_shared<Listener>();
    w.module->addSendStatusListener(listener);
    // A null listener is accepted, and the exact event list below shows that it changes nothing
    // for the real one.
    w.module->addSendStatusListener(nullptr);
    auto first = compose("first", "bob@example.com");
    auto second = compose("second", "carol@example.com");
    Outcome one;
    Outcome two;
    w.module->sendMail(first, w.world.account, false, one.success(), one.failure(), nullptr, true);
    w.module->sendMail(second, w.world.account, false, two.success(), two.failure(), nullptr, true);
    // Both sends are counted before the main loop has run for either of them.
    EXPECT_EQ(w.module->sendWaitingCount(), 2);
    w.wait(one);
    w.wait(two);
    const std::string a = std::to_string(first->rid());
    const std::string b = std::to_string(second->rid());
    // Besides the starts and the ends the listeners hear the byte progress
    // of each send, whose figures depend on the request's size.
    std::vector<std::string> told;
    // A prefix test with rfind keeps whatever is not progress, and of the progress only the
    // starts. "progress 7 0/1024 0 1" stays, while "progress 7 500/1024 0 2" goes. The spaces in
    // the pattern keep "10/1024" from matching.
    for (const auto& event : listener->events()) {
        if (event.rfind("progress", 0) != 0 || event.find(" 0/1024 ") != std::string::npos) told.push_back(event);
    }
    // The index is 0 at both starts, as neither mail is done, then 0 and 1 for the completions.
    // The last figure grows from 1 to 2 with the second send and stays 2 until the batch ends.
    EXPECT_EQ(told, (std::vector<std::string>{"progress " + a + " 0/1024 0 1", "progress " + b + " 0/1024 0 2",
                                              "complete " + a + " 0 2", "complete " + b + " 1 2"}));
    EXPECT_EQ(w.module->sendWaitingCount(), 0);

    // Without listeners nothing is told, but the send still answers.
    w.module->removeAllSendStatusListeners();
    const size_t heard = listener->events().size();
    auto third = compose("third", "dan@example.com");
    Outcome three;
    w.module->sendMail(third, w.world.account, false, three.success(), three.failure(), nullptr, true);
    w.wait(three);
    EXPECT_EQ(three.successes, 1);
    EXPECT_EQ(listener->events().size(), heard);
}

TEST_F(MailModuleSend, AnUnreachableNetworkEndsASendAtOnceOnlyWhenTheModuleSaysSo) {
    // Before the first send, so that the send queue follows it.
    auto saved = zorvel_gen::NetworkTools::networkReachability();
    auto reachability = zorvel::platform::ManualNetworkReachability::create();
    zorvel_gen::NetworkTools::injectNetworkMsg(reachability);
    reachability->setStatus(zorvel_gen::NetworkStatus::kNotReachable);
    auto config = w.module->syncConfig();

    config.sendCancelOnUnreachable = true;
    w.module->setSyncConfig(config);
    auto given = compose("given up", "bob@example.com");
    Outcome gaveUp;
    // Even without a network sendMail returns a task; giving up is reported through the failure
    // callback.
    ASSERT_NE(w.module->sendMail(given, w.world.account, false, gaveUp.success(), gaveUp.failure(), nullptr, true),
              nullptr);
    w.wait(gaveUp);
    EXPECT_EQ(gaveUp.failures, 1);
    EXPECT_EQ(gaveUp.code, 4);

    // The default: the send waits for the network and then goes out.
    config.sendCancelOnUnreachable = false;
    w.module->setSyncConfig(config);
    auto waiting = compose("waits", "bob@example.com");
    Outcome waited;
    ASSERT_NE(w.module->sendMail(waiting, w.world.account, false, waited.success(), waited.failure(), nullptr, true),
              nullptr);
    // The condition is never true, so this runs the main loop for the full 300 ms, time in which a
    // send that did not wait would show itself.
    quenrak::test::runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(waited.calls(), 0);
    EXPECT_TRUE(w.requests("v1/items/update").empty()) << "nothing is sent without a network";
    reachability->setStatus(zorvel_gen::NetworkStatus::kReachableViaWiFi);
    w.wait(waited);
    EXPECT_EQ(waited.successes, 1) << waited.code;
    // Exactly one request: the mail given up earlier is not sent after all when the network
    // returns.
    EXPECT_EQ(w.requests("v1/items/update").size(), 1u);
    zorvel_gen::NetworkTools::injectNetworkMsg(saved);
}

TEST_F(MailModuleSend, ACancelledSendReachesOnlyTheCallerAndAResendInFlightFails) {
    auto listener = std::make_shared<Listener>();
    w.module->addSendStatusListener(listener);
    w.world.world.service.script("api", "v1/items/update", faults::stall());
    auto mail = compose("stalled", "bob@example.com");
    Outcome sent;
    auto task = w.module->sendMail(mail, w.world.account, false, sent.success(), sent.failure(), nullptr, true);
    ASSERT_NE(task, nullptr);
    // The stalled service has received the request but does not answer it, so both the resend and
    // the cancel below meet a send that is really in flight.
    ASSERT_TRUE(runMainUntil([&] { return !w.requests("v1/items/update").empty(); }));

    Outcome again;
    // A resend of a mail in flight gets no task, and its failure arrives through the callback.
    EXPECT_EQ(w.module->resendMail(mail, w.world.account, again.success(), again.failure(), nullptr), nullptr);
    w.wait(again);
    EXPECT_EQ(again.failures, 1);

    task->cancel();
    w.wait(sent);
    // Released only after the caller has its answer, so the cancel is shown not to depend on a
    // reply from the service.
    w.world.world.service.releaseStalled();
    EXPECT_EQ(sent.failures, 1);
    EXPECT_EQ(sent.code, 213);
    // Neither the cancel nor the refused resend may reach the listeners as a failure; w.wait has
    // drained main, so a queued event would be in the list by now.
    for (const auto& event : listener->events()) EXPECT_EQ(event.rfind("failure", 0), std::string::npos) << event;
    EXPECT_FALSE(w.module->isSending(mail->rid()));
}

// The sent folder's live list, open while two mails go out: once the sync
// has brought the service's copies, each sent mail is listed once, newest
// first, above the older ones, and nothing twice.
TEST_F(MailModuleSend, TheSentListShowsEachSentMailOnceNewestFirst) {
    // One mail per conversation, dated a minute apart: old0 at the base time and old1 60000 ms
    // later, so old1 is listed first.
    const auto older = w.seed("3", 2, 1, 1700000000000, "old");
    auto sentFolder = w.world.folder("3");
    ASSERT_NE(sentFolder, nullptr);
    auto list = w.module->mailSQLModelWithFolder(w.world.account, sentFolder);
    ASSERT_NE(list, nullptr);
    // Flattens the sections into one list of subjects in display order, so a mail shown twice
    // appears twice.
    const auto shown = [&] {
        std::vector<std::string> out;
        for (uint32_t s = 0; s < list->numberOfSections(); ++s) {
            for (uint32_t r = 0; r < list->numberOfRowsInSection(s); ++r) {
                out.push_back(list->objectAtACDIP(makeACDIP(s, r)).valueForKey("subject").stringValue());
            }
        }
        return out;
    };
    const auto settled = [&](const std::vector<std::string>& wanted) {
        return quenrak::test::runMainUntil(
            [&] {
                // Each try follows a change on its way to the list: the write, the change queue,
                // the list's read queue, then main. Comparing without these steps could see a list
                // that is still catching up.
                quenrak::test::flushWrites(w.world.database);
                w.world.database->database()->changeQueue()->DispatchSync([] {});
                if (auto read = list->engine()->readConnection()) read->queue()->DispatchSync([] {});
                zorvel::platform::MainLoop::instance()->runUntilIdle();
                return shown() == wanted;
            },
            std::chrono::seconds(5));
    };
    // The list has to show the old mails before anything is sent, so that the new ones reach it as
    // live changes and not with its first load.
    ASSERT_TRUE(settled({"old1", "old0"})) << testing::PrintToString(shown());

    for (const char* subject : {"First sent", "Second sent"}) {
        auto mail = compose(subject, "bob@example.com");
        ASSERT_NE(mail, nullptr);
        Outcome sent;
        w.module->sendMail(mail, w.world.account, false, sent.success(), sent.failure(), nullptr, true);
        w.wait(sent);
        ASSERT_EQ(sent.successes, 1) << sent.code;
        ASSERT_TRUE(w.world.sync("3").ok);
        // The service dates mails to the second: the second mail is a
        // second younger.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    EXPECT_TRUE(settled({"Second sent", "First sent", "old1", "old0"})) << testing::PrintToString(shown());
    // Also counts the stored rows, since a duplicate in the table might not be visible in the
    // list.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE subject LIKE '% sent'"), "2");
}

}  // namespace
