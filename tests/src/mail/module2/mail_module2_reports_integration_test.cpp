// Reports, spam moves and virus scans of the mail module against the local
// test service: the folder and trust flag decide the report's target (or a
// 300 with nothing sent), a success takes the local row away until the next
// sync, each operation answers once, and a cancelled report answers nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/module/mail_module_task_seams.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"
#include "tests/src/mail/module2/module2_task_stand_ins.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using moduleworld::runMainUntil;
using quenrak::testservice::faults::resultCode;

constexpr const char* kReportPath = "v2/cj/MMS2/MailReport";
// The refusal test deletes this folder with the id written out in its SQL, so the two have to
// change together.
constexpr const char* kSpamId = "6";
constexpr const char* kInboxId = "1";

// Catches a failure callback for the test to read. The function it hands out holds a bare pointer
// to this object, so the object has to outlive the operation it is passed to.
struct Failure {
    std::atomic<int> calls{0};
    std::atomic<int64_t> code{0};
    std::string message;
    wan::MailFailure function() {
        return [this](const wan::ErrorPtr& e) {
            code = e->error_code();
            message = e->error_msg();
            // Raised last, because the message is a plain string: a test that waits for calls > 0
            // then finds code and message already set.
            calls++;
        };
    }
};

// The task seams are shared by the whole process, so each test runs between a copy taken in the
// constructor and its return in the destructor.
class MailModuleReports : public ::testing::Test {
protected:
    MailModuleReports() {
        saved = wan::MailModuleTaskSeams::Get();
        // A spam folder, here and on the service.
        w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableFolder>();
            row->setFolderID(kSpamId);
            row->setType(6);
            row->setAncestorType(6);
            row->setName("Spam");
            row->setPath("Spam/");
            row->addToContext(w.world.database);
            row->insertObject(c);
        });
        w.world.state([](quenrak::testservice::StateData& d) {
            d.items.addFolder(mailworld::kEmail, kSpamId);
            d.mailbox.setSpamFolder(mailworld::kEmail, kSpamId);
            d.mailbox.setInboxFolder(mailworld::kEmail, kInboxId);
            return 0;
        });
        module2::installReportAndScan();
    }
    // Also undoes the tests that clear a single seam, so the next test does not start with a null
    // task factory.
    ~MailModuleReports() override { wan::MailModuleTaskSeams::Set(saved); }

    // A mail without a folder id reads as an empty text, which equals neither folder constant, so
    // the comparison fails with a readable value instead of throwing.
    std::string serviceFolderOf(const std::string& id) { return w.serviceMail(id).value("folderId", ""); }

    // Reports and waits for the one answer.
    void report(const std::shared_ptr<wan::Mail>& mail, bool trust, Outcome& outcome, Failure& failure) {
        // Raised after outcome and failure are filled in both callbacks, so the wait below does
        // not return on half-written results.
        std::atomic<int> done{0};
        w.module->reportMail(w.world.account, mail, trust,
                             [&] {
                                 outcome.successes++;
                                 done++;
                             },
                             [&](const wan::ErrorPtr& e) {
                                 failure.function()(e);
                                 outcome.failures++;
                                 done++;
                             });
        // A timeout leaves this helper but not the calling test, which goes on with zero counts
        // and fails on its own expectations too.
        ASSERT_TRUE(runMainUntil([&] { return done > 0; }));
        // Pending writes and queued main-thread work are let through before returning, so a second
        // answer would still be counted and the caller reads the database after the report's
        // changes.
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
    }

    ModuleWorld w;
    wan::MailModuleTaskSeams saved;
};

TEST_F(MailModuleReports, TheFolderAndTheTrustFlagDecideTheReport) {
    const auto inbox = w.seed(kInboxId, 4, 1);
    const auto spam = w.seed(kSpamId, 2, 1, 1700000000000, "sp");
    // A mail whose folder row is gone counts as outside the spam folder.
    w.world.exec("UPDATE Mail SET folderRID = 9999 WHERE itemID IN ('" + inbox[2] + "', '" + inbox[3] + "')");

    struct Case {
        std::string id;
        bool trust;
        bool reported;          // else 300 "wrong param", unsent
        std::string movedTo;    // the service's folder afterwards
    };
    // A report goes out when it would move the mail: untrusted outside spam goes to "6", trusted
    // inside spam goes to "1". The other two pairs ask for the side the mail is already on and
    // fail. The last two cases repeat the outside pair for mails without a folder row.
    const std::vector<Case> cases = {
        {inbox[0], false, true, kSpamId},  {spam[0], true, true, kInboxId},  {inbox[1], true, false, kInboxId},
        {spam[1], false, false, kSpamId},  {inbox[2], false, true, kSpamId}, {inbox[3], true, false, kInboxId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + (c.trust ? " trusted" : " as spam"));
        // The service keeps the requests of earlier cases, so each case compares with its own
        // start: the counts before the six cases are 0, 1, 2, 2, 2 and 3.
        const size_t before = w.requests(kReportPath).size();
        Outcome outcome;
        Failure failure;
        report(w.world.mail(c.id), c.trust, outcome, failure);
        EXPECT_EQ(outcome.calls(), 1);
        const auto sent = w.requests(kReportPath);
        if (c.reported) {
            EXPECT_EQ(outcome.successes, 1);
            // Has to stop the test on a mismatch, since back() on an empty list is undefined.
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back()["mailId"], c.id);
            // The field is the inverse of the trust flag: reporting inbox[0] as spam sends true,
            // trusting spam[0] sends false.
            EXPECT_EQ(sent.back()["report"], !c.trust);
            EXPECT_EQ(sent.back()["destFolderId"], c.movedTo);
            EXPECT_EQ(sent.back()["user"], json({{"mimeType", "quenrak_mt_mail"}}));
            EXPECT_EQ(w.world.mail(c.id), nullptr) << "the row comes back with the next sync";
        } else {
            EXPECT_EQ(failure.code, 300);
            EXPECT_EQ(failure.message, "wrong param");
            EXPECT_EQ(sent.size(), before) << "nothing sent";
            EXPECT_NE(w.world.mail(c.id), nullptr);
        }
        EXPECT_EQ(serviceFolderOf(c.id), c.movedTo);
    }

    // The next sync files the reported mail in its new folder.
    EXPECT_TRUE(w.world.sync(kSpamId).ok);
    // The successful report deleted this row, so finding it again shows that the sync inserted it.
    // The folder is compared by local row id, not by the service's "6".
    ASSERT_NE(w.world.mail(inbox[0]), nullptr);
    EXPECT_EQ(w.world.mail(inbox[0])->folderRID(), w.world.folder(kSpamId)->rid());
}

TEST_F(MailModuleReports, RefusalsFailuresAndCancelsAnswerAtMostOnce) {
    const auto ids = w.seed(kInboxId, 3, 1);

    // Each refusal fails once: (code, message).
    auto refused = [&](const std::shared_ptr<wan::Mail>& mail) {
        Outcome outcome;
        Failure failure;
        // An untrusted report of an inbox mail is a pair that is normally sent, so a failure here
        // comes from what the test has set up and not from the folder rule.
        report(mail, false, outcome, failure);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.successes, 0);
        // The cast takes the plain number out of the atomic, which could not be copied into a
        // pair.
        return std::make_pair(static_cast<int64_t>(failure.code), failure.message);
    };

    // A refused request: its error; the row stays.
    w.world.world.service.script("api", kReportPath, resultCode(500, "busy"));
    EXPECT_EQ(refused(w.world.mail(ids[0])).second, "busy");
    // ReportTask deletes the row in its success branch alone, so an error leaves it in place.
    EXPECT_NE(w.world.mail(ids[0]), nullptr);

    // Cancelled while the request is in flight: nothing at all is called.
    w.world.world.service.script("api", kReportPath, quenrak::testservice::faults::stall());
    std::atomic<int> calls{0};
    auto handle = w.module->reportMail(w.world.account, w.world.mail(ids[1]), false, [&] { calls++; },
                                       [&](const wan::ErrorPtr&) { calls++; });
    // The refused report above was request one; a count of two means the stalled one has reached
    // the service and the cancel meets it in flight.
    ASSERT_TRUE(runMainUntil([&] { return w.requests(kReportPath).size() == 2; }));
    // Cancelled before the stall is released, otherwise the answer could win the race and the test
    // would prove nothing.
    handle->cancel();
    w.world.world.service.releaseStalled();
    quenrak::test::flushWrites(w.world.database);
    quenrak::test::drainMain();
    // The released answer may still be on its way after the drain, so the main loop runs another
    // 300 ms, and here running out of time is the expected result.
    EXPECT_FALSE(runMainUntil([&] { return calls > 0; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(calls, 0);

    // Without the task layer, without a spam folder, without a mail: 300, unsent.
    const size_t sent = w.requests(kReportPath).size();
    // Works on a copy with one member cleared, so the other seams stay as they are.
    auto seams = wan::MailModuleTaskSeams::Get();
    seams.reportMailTask = nullptr;
    wan::MailModuleTaskSeams::Set(seams);
    EXPECT_EQ(refused(w.world.mail(ids[2])).first, 300);
    // Without the task back in place the next refusal would come from the missing task and not
    // from the missing folder.
    module2::installReportAndScan();
    w.world.exec("DELETE FROM Folder WHERE folderID = '6'");
    EXPECT_EQ(refused(w.world.mail(ids[2])), std::make_pair(int64_t{300}, std::string("folder is not exist")));
    // The spam folder is still gone here, yet the message is "wrong param", so a missing mail is
    // reported ahead of a missing folder.
    EXPECT_EQ(refused(nullptr), std::make_pair(int64_t{300}, std::string("wrong param")));
    EXPECT_EQ(w.requests(kReportPath).size(), sent);
}

TEST_F(MailModuleReports, ASpamMoveSkipsMailsAlreadyThere) {
    const auto inbox = w.seed(kInboxId, 2, 1);
    const auto spam = w.seed(kSpamId, 1, 1, 1700000000000, "sp");
    w.world.exec("UPDATE Mail SET folderRID = 9999 WHERE itemID = '" + inbox[1] + "'");
    const auto spamRid = std::to_string(w.world.folder(kSpamId)->rid());
    // By row id: the service's answer to a move gives the mail a new server id.
    const auto first = std::to_string(w.world.mail(inbox[0])->rid());
    const auto second = std::to_string(w.world.mail(inbox[1])->rid());
    // The third mail is already in spam and is passed on purpose, to show that it is skipped.
    for (const auto& id : {inbox[0], inbox[1], spam[0]}) w.module->reportMailAsSpam(w.world.mail(id), w.world.account);
    // The move is given no callback, so the test polls the two rows until both point to the spam
    // folder.
    ASSERT_TRUE(runMainUntil([&] {
        quenrak::test::flushWrites(w.world.database);
        return w.world.value("SELECT folderRID FROM Mail WHERE rid = " + first) == spamRid &&
               w.world.value("SELECT folderRID FROM Mail WHERE rid = " + second) == spamRid;
    }));
    // Only the two mails outside the spam folder were moved (and uploaded);
    // the uploads follow the local moves.
    std::vector<std::string> moved;
    const auto collectMoved = [&] {
        // The predicate runs many times over the full request list; without clearing, one upload
        // would be counted again on each pass.
        moved.clear();
        for (const auto& update : w.requests("v1/items/update")) {
            for (const auto& mail : update["mails"]) {
                if (mail.value("action", 0) == 4) moved.push_back(mail.value("itemID", ""));
            }
        }
        return moved.size() >= 2;
    };
    EXPECT_TRUE(runMainUntil(collectMoved));
    quenrak::test::flushWrites(w.world.database);
    quenrak::test::drainMain();
    // Polling stops as soon as two moves are seen. Collecting once more after the flush and drain
    // lets a surplus third one show up in the exact count below.
    collectMoved();
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(std::count(moved.begin(), moved.end(), spam[0]), 0);
    EXPECT_EQ(w.requests(kReportPath).size(), 0u) << "a move is not a report";
}

TEST_F(MailModuleReports, AScanAnswersTheMailsAttachmentsOnce) {
    auto mail = mailworld::serverMail("with file", "a@example.com", 1700000000000);
    mail["attachList"] = json::array({{{"id", "a1"}, {"name", "report.pdf"}, {"size", 10}}});
    const std::string id = w.world.file(kInboxId, mail);
    ASSERT_TRUE(w.world.sync(kInboxId).ok);

    std::atomic<int> calls{0};
    std::vector<std::shared_ptr<wan::Attachment>> scanned;
    Failure failure;
    auto handle = w.module->scanAttachment(
        w.world.mail(id), w.world.account,
        [&](const std::vector<std::shared_ptr<wan::Attachment>>& rows) {
            scanned = rows;
            calls++;
        },
        failure.function());
    EXPECT_NE(handle, nullptr);
    // Waits for either callback, so a failing scan shows in the counts below and not as a timeout.
    ASSERT_TRUE(runMainUntil([&] { return calls + failure.calls > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(failure.calls, 0);
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0]->attachmentID(), "a1");
    ASSERT_EQ(w.requests("v1/mail/scanvirus").size(), 1u);
    EXPECT_EQ(w.requests("v1/mail/scanvirus")[0]["mailId"], id);

    // A refused scan hands its error on; without the layer: 300, no handle.
    w.world.world.service.script("api", "v1/mail/scanvirus", resultCode(500, "busy"));
    Failure refused;
    w.module->scanAttachment(w.world.mail(id), w.world.account, [&](const auto&) { calls++; }, refused.function());
    ASSERT_TRUE(runMainUntil([&] { return refused.calls > 0; }));
    EXPECT_EQ(refused.message, "busy");
    auto seams = wan::MailModuleTaskSeams::Get();
    seams.scanMailTask = nullptr;
    wan::MailModuleTaskSeams::Set(seams);
    Failure missing;
    // No handle is returned, but the failure callback still has to come, so the test runs the main
    // loop for it.
    EXPECT_EQ(w.module->scanAttachment(w.world.mail(id), w.world.account, nullptr, missing.function()), nullptr);
    ASSERT_TRUE(runMainUntil([&] { return missing.calls > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(missing.code, 300);
    // Still the one success of the first scan: neither the refused scan nor the one without a task
    // has added to it.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(refused.calls + missing.calls, 2);
}

}  // namespace
