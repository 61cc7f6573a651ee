// The spam and trust reports and the virus scan of the mail module, with
// the mail tasks behind them, against the local test service: a report
// moves the mail on the service and takes the local row away, a refused one
// leaves everything; a scan writes exactly the verdicts it got and rebuilds
// the mail's attachment lists from the rows.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/task/report_mail_task.h"
#include "src/mail/task/scan_mail_task.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;

// Each test files mails with ModuleWorld, makes calls through report() or scan(), and compares
// what the caller heard, what reached the service and what the local rows hold. ScanHeard gathers
// the answers through callbacks that point back at it, so settle() runs before the helper hands
// the result over. settle() waits for an answer, flushes the writes and listens on for a second
// answer, so the checks after it see the final state. The task seams are shared beyond the
// fixture, so they are saved before the real tasks are installed and put back at the end.
constexpr const char* kReportPath = "v2/cj/MMS2/MailReport";
constexpr const char* kScanPath = "v1/mail/scanvirus";
constexpr const char* kSpamId = "6";
constexpr const char* kInboxId = "1";

// Every answer of one call, and whether each came on "main".
struct ScanHeard {
    int successes = 0;
    int failures = 0;
    // Stays 0 unless a failure arrives.
    int64_t code = 0;
    std::string message;
    bool offMain = false;
    std::vector<std::shared_ptr<wan::Attachment>> attachments;

    // Successes and failures count together, so a success followed by a failure shows as 2 and
    // fails the check in settle().
    int calls() const { return successes + failures; }
    // The callback writes through this pointer, so the object must stay in place until its last
    // answer has come.
    std::function<void()> success() {
        return [this] {
            offMain = offMain || !wan::onMainThread();
            successes++;
        };
    }
    // The error is read without a null check: a failure has to bring an error object.
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& error) {
            offMain = offMain || !wan::onMainThread();
            code = error->error_code();
            message = error->error_msg();
            failures++;
        };
    }
};

class ReportAndScan : public ::testing::Test {
protected:
    // The member list is complete before the body runs, so `saved` holds the seams as they were
    // before the two Install calls replace them.
    ReportAndScan() : saved(wan::MailModuleTaskSeams::Get()) {
        w.addSpamFolder(kSpamId);
        wan::InstallReportMailTask();
        wan::InstallScanMailTask();
    }
    // Runs before the members are destroyed, so the seams are back while the world still exists.
    ~ReportAndScan() override { wan::MailModuleTaskSeams::Set(saved); }

    ScanHeard report(const std::string& id, bool trust) {
        ScanHeard heard;
        w.module->reportMail(w.world.account, w.world.mail(id), trust, heard.success(), heard.failure());
        settle(heard);
        return heard;
    }
    ScanHeard scan(const std::string& id) {
        ScanHeard heard;
        auto success = heard.success();
        w.module->scanAttachment(
            w.world.mail(id), w.world.account,
            [&heard, success](const std::vector<std::shared_ptr<wan::Attachment>>& rows) {
                // The rows are stored before the answer is counted, because settle() stops its
                // first wait as soon as calls() is above 0.
                heard.attachments = rows;
                success();
            },
            heard.failure());
        settle(heard);
        return heard;
    }
    void settle(const ScanHeard& heard) {
        EXPECT_TRUE(runMainUntil([&] { return heard.calls() > 0; }));
        // An answer may come before its writes are done; the tests read the rows straight after
        // this.
        quenrak::test::flushWrites(w.world.database);
        // Anything answered twice would have arrived by now.
        runMainUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(heard.calls(), 1);
        EXPECT_FALSE(heard.offMain);
    }
    std::string serviceFolderOf(const std::string& id) { return w.serviceMail(id).value("folderId", ""); }

    ModuleWorld w;
    wan::MailModuleTaskSeams saved;
};

TEST_F(ReportAndScan, AReportMovesTheMailOnTheServiceAndDeletesTheRow) {
    // Two mails in each folder, so each of the four cases has its own: inbox as spam goes to "6",
    // spam as trusted goes to "1", and the two reports that would leave a mail where it already is
    // are refused.
    const auto inbox = w.seed(kInboxId, 2, 1);
    const auto spam = w.seed(kSpamId, 2, 1, 1700000000000, "sp");
    struct Case {
        std::string id;
        bool trust;
        std::string destination;  // empty: refused unsent
    };
    for (const auto& c : std::vector<Case>{{inbox[0], false, kSpamId}, {spam[0], true, kInboxId},
                                           {spam[1], false, ""}, {inbox[1], true, ""}}) {
        SCOPED_TRACE(c.id + (c.trust ? " trusted" : " as spam"));
        // Requests add up over the loop, so each case compares with the count before it: 0, 1, 2
        // and 2.
        const size_t before = w.requests(kReportPath).size();
        const std::string folderBefore = serviceFolderOf(c.id);
        const ScanHeard heard = report(c.id, c.trust);
        const auto sent = w.requests(kReportPath);
        if (c.destination.empty()) {
            EXPECT_EQ(heard.code, 300);
            EXPECT_EQ(heard.message, "wrong param");
            EXPECT_EQ(sent.size(), before);
            EXPECT_NE(w.world.mail(c.id), nullptr);
            EXPECT_EQ(serviceFolderOf(c.id), folderBefore);
            continue;
        }
        EXPECT_EQ(heard.successes, 1);
        // An ASSERT, since the next lines read sent.back().
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["destFolderId"], c.destination);
        // The flag is the opposite of `trust`: true for a spam report, false for a trusted one.
        EXPECT_EQ(sent.back()["report"], !c.trust);
        EXPECT_EQ(sent.back()["user"], json({{"mimeType", "quenrak_mt_mail"}}));
        EXPECT_EQ(serviceFolderOf(c.id), c.destination);
        EXPECT_EQ(w.world.mail(c.id), nullptr);
    }
}

TEST_F(ReportAndScan, ARefusedReportKeepsTheRow) {
    const auto inbox = w.seed(kInboxId, 1, 1);
    w.world.world.service.script("api", kReportPath, quenrak::testservice::faults::resultCode(500, "busy"));
    const ScanHeard heard = report(inbox[0], false);
    EXPECT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.message, "busy");
    EXPECT_NE(w.world.mail(inbox[0]), nullptr);
}

TEST_F(ReportAndScan, VerdictsUpdateExactlyTheirRowsAndTheListsFollowTheRows) {
    auto served = mailworld::serverMail("files", "a@example.com", 1700000000000);
    served["attachList"] = json::array({{{"id", "a1"}, {"name", "one.pdf"}, {"size", 10}},
                                        {{"id", "a2"}, {"name", "two.pdf"}, {"size", 20}}});
    // A resource gets an Attachment row as well, so the scan covers three rows: a1, a2 and i1.
    served["resourceList"] = json::array({{{"id", "i1"}, {"name", "logo.png"}, {"size", 5}}});
    const std::string id = w.world.file(kInboxId, served);
    ASSERT_TRUE(w.world.sync(kInboxId).ok);
    // Answered in another order than the rows, one of them not at all.
    w.world.state([&](quenrak::testservice::StateData& d) {
        // a2 gets no verdict and "nope" matches no row, so one answer covers both a missing and an
        // unknown id.
        d.mailbox.setScanVerdicts(mailworld::kEmail, id, {{"i1", 3}, {"a1", 1}, {"nope", 9}});
        return 0;
    });

    const ScanHeard heard = scan(id);
    ASSERT_EQ(heard.successes, 1);
    std::vector<std::pair<std::string, int32_t>> reported;
    for (const auto& row : heard.attachments) reported.emplace_back(row->attachmentID(), row->scanResult());
    // The answer follows the row order, not the service's order, and leaves out both a2 and
    // "nope".
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, int32_t>>{{"a1", 1}, {"i1", 3}}));
    // a2 keeps its 0: a row without a verdict is not written as scanned.
    EXPECT_EQ(w.world.rows("SELECT attachmentID, scanResult FROM Attachment ORDER BY rid"),
              (std::vector<std::vector<std::string>>{{"a1", "1"}, {"a2", "0"}, {"i1", "3"}}));
    auto mail = w.world.mail(id);
    ASSERT_EQ(mail->attachList().size(), 2u);
    EXPECT_EQ(mail->attachList()[0]->attachmentID(), "a1");
    EXPECT_EQ(mail->attachList()[0]->scanResult(), 1);
    EXPECT_EQ(mail->attachList()[1]->attachmentID(), "a2");
    ASSERT_EQ(mail->resourceList().size(), 1u);
    EXPECT_EQ(mail->resourceList()[0]->scanResult(), 3);
    EXPECT_EQ(w.requests(kScanPath).size(), 1u);

    // With every verdict known the row answers at once, unsent.
    auto all = w.world.mail(id)->mutableCopy();
    auto list = all->attachList();
    // list[1] is a2, the one still at 0. The changed copy goes back to the same place, so the list
    // order stays.
    auto known = list[1]->mutableCopy();
    known->setScanResult(2);
    list[1] = known;
    all->setAttachList(list);
    w.world.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { all->updateObject(c); });
    const ScanHeard again = scan(id);
    // Two rows, although a1, a2 and i1 all have verdicts now. Only the number is checked here, not
    // which rows they are.
    EXPECT_EQ(again.attachments.size(), 2u);
    EXPECT_EQ(w.requests(kScanPath).size(), 1u);

    // A mail without attachments: nothing to scan, nothing sent.
    const std::string plain = w.world.file(kInboxId, mailworld::serverMail("plain", "a@example.com", 1700000060000));
    ASSERT_TRUE(w.world.sync(kInboxId).ok);
    const ScanHeard none = scan(plain);
    EXPECT_EQ(none.successes, 1);
    EXPECT_TRUE(none.attachments.empty());
    EXPECT_EQ(w.requests(kScanPath).size(), 1u);
}

TEST_F(ReportAndScan, AFailedScanChangesNoRow) {
    auto served = mailworld::serverMail("file", "a@example.com", 1700000000000);
    served["attachList"] = json::array({{{"id", "a1"}, {"name", "one.pdf"}, {"size", 10}}});
    const std::string id = w.world.file(kInboxId, served);
    ASSERT_TRUE(w.world.sync(kInboxId).ok);
    w.world.world.service.script("api", kScanPath, quenrak::testservice::faults::resultCode(500, "busy"));
    const ScanHeard heard = scan(id);
    EXPECT_EQ(heard.failures, 1);
    EXPECT_EQ(heard.message, "busy");
    // The mail has a single attachment, so this one value shows that the row was left at 0.
    EXPECT_EQ(w.world.value("SELECT scanResult FROM Attachment"), "0");
}

}  // namespace
