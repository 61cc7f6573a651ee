// Saving, sending and discarding against the local test service with the
// real mail module: the checks and their reports, `Save` answering once, the
// send filed by the service once with the backup written before and removed
// after, the draft save continuing in a new row that then carries the
// server's id, the outbox row a discard keeps, and the encrypted backup that
// only this installation's key reads.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenters/attachment/attendee_token_imp.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "tests/presenters/compose/compose_world.h"
#include "tests/service/fault_script.h"

namespace {

using composeworld::ComposeWorld;
using composeworld::json;
using composeworld::RecordingScreen;
using quenrak::test::runMainUntil;
namespace testservice = quenrak::testservice;

constexpr const char* kUpdatePath = "v1/items/update";

struct SaveEnds {
    int local = 0;
    int server = 0;
    std::vector<int64_t> failures;
    zorvel_gen::MailComposer::Done localDone() {
        return [this] { local++; };
    }
    zorvel_gen::MailComposer::Done serverDone() {
        return [this] { server++; };
    }
    zorvel_gen::MailComposer::Failure failure() {
        return [this](const std::shared_ptr<zorvel_gen::Error>& e) { failures.push_back(e ? e->error_code() : -1); };
    }
};

class ComposeSaveSendTest : public ::testing::Test {
protected:
    ComposeSaveSendTest() {
        p = c.presenter(zorvel_gen::MailComposer::CreateInstance(c.w.world.account));
        screen = std::make_shared<RecordingScreen>();
        p->AddInterface(screen);
    }
    void addRecipient(const std::string& email) {
        p->AddAttendeeTokensAsRecipients({std::make_shared<wan::AttendeeTokenImp>(email, "Bob", true)}, 0);
    }
    void save(SaveEnds& ends, bool close = false) {
        p->Save(close, ends.localDone(), ends.serverDone(), ends.failure(), nullptr);
    }
    // The item updates that carried a mail with this subject.
    size_t sendsTo(const std::string& subject) {
        size_t n = 0;
        for (const auto& data : c.w.requests("v1/items/update")) n += data.dump().find(subject) != std::string::npos;
        return n;
    }

    ComposeWorld c;
    std::shared_ptr<wan::MailComposePresenter> p;
    std::shared_ptr<RecordingScreen> screen;
};

TEST_F(ComposeSaveSendTest, ChecksReportTheirCodeAndClearBothFlags) {
    ASSERT_NE(p, nullptr);
    p->Send(0);
    EXPECT_EQ(screen->count("onComposeFailure 0 Recipient is empty"), 1u);
    EXPECT_FALSE(p->isSending());
    EXPECT_FALSE(p->isSaving());
    EXPECT_TRUE(c.backups().empty()) << "a refused send writes no backup";

    addRecipient("not an address");
    EXPECT_FALSE(p->isSendable());
    p->Send(0);
    EXPECT_EQ(screen->count("onComposeFailure 1 Recipient is invalid"), 1u);
    p->ResetAttendeeTokens({std::make_shared<wan::AttendeeTokenImp>("bob@example.com", "Bob", true)}, 0);

    // The body limit: one byte under it passes, the limit itself does not.
    p->SetMailBody(std::string(wan::MailComposePresenter::kBodySizeLimit - 1, 'x'), true, true);
    EXPECT_TRUE(p->isSendable());
    p->SetMailBody(std::string(wan::MailComposePresenter::kBodySizeLimit, 'x'), true, true);
    EXPECT_FALSE(p->isSendable());
    EXPECT_FALSE(p->canSaveDraftToServer());
    SaveEnds tooLarge;
    save(tooLarge);
    EXPECT_EQ(tooLarge.failures, std::vector<int64_t>{300});
    EXPECT_EQ(screen->count("onComposeFailure 300 body is too large"), 1u);
    EXPECT_FALSE(p->isSaving());
    EXPECT_EQ(c.backups().size(), 1u) << "a save backs up before its checks";

    // A big attachment still uploading stops a send with 3; the sendable
    // state, which leaves that step out, stays true.
    p->SetMailBody("<p>short</p>", true, true);
    c.lists.front()->uploading = true;
    const size_t before = screen->count("onSendableChanged 1");
    p->AddAttendeeTokensAsRecipients({}, 0);
    EXPECT_EQ(screen->count("onSendableChanged 1"), before + 1);
    EXPECT_FALSE(p->isSendable());
    p->Send(0);
    EXPECT_EQ(screen->count("onComposeFailure 3 has un uploaded big attachment"), 1u);
    EXPECT_FALSE(p->isSending());
    SaveEnds uploading;
    save(uploading);
    EXPECT_EQ(uploading.failures, std::vector<int64_t>{3});
    c.settle();
    EXPECT_TRUE(c.w.requests("v1/items/update").empty());
}

TEST_F(ComposeSaveSendTest, SendBacksUpHandsTheMailOverOnceAndDropsTheBackup) {
    ASSERT_NE(p, nullptr);
    addRecipient("bob@example.com");
    p->SetSubject("Quarterly plan");
    p->SetMailBody("<p>numbers</p>", true, true);
    c.settle();
    p->Send(0);
    EXPECT_TRUE(p->isSending());
    EXPECT_EQ(screen->count("onComposeComplete"), 1u);
    const auto files = c.backups();
    ASSERT_EQ(files.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(c.box.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Ignored while the first is under way, and after it.
    p->Send(0);
    SaveEnds late;
    save(late);
    EXPECT_EQ(late.failures, std::vector<int64_t>{300});
    EXPECT_EQ(screen->count("onComposeComplete"), 1u);
    ASSERT_TRUE(runMainUntil([&] { return c.backups().empty(); }));
    c.settle();
    EXPECT_EQ(sendsTo("Quarterly plan"), 1u);
    p->Send(0);
    c.settle();
    EXPECT_EQ(sendsTo("Quarterly plan"), 1u);
    // A sent mail waits in the holding folder until the sent folder syncs.
    EXPECT_EQ(c.folderTypeOf(p->composingMail()->rid()), "12");
}

TEST_F(ComposeSaveSendTest, SaveContinuesInANewRowThatCarriesTheDraftsServerId) {
    ASSERT_NE(p, nullptr);
    addRecipient("bob@example.com");
    p->SetSubject("Draft one");
    p->SetMailBody("<p>v1</p>", true, true);
    c.settle();
    const uint64_t first = p->composingMail()->rid();

    SaveEnds ends;
    save(ends, true);
    EXPECT_EQ(screen->count("onSaveDraftBegin"), 1u);
    EXPECT_TRUE(p->isSaving());
    // A second save while this one runs is refused once, at once.
    SaveEnds refused;
    save(refused);
    EXPECT_EQ(refused.failures, std::vector<int64_t>{300});
    EXPECT_EQ(refused.local + refused.server, 0);

    ASSERT_TRUE(runMainUntil([&] { return ends.server + ends.failures.size() > 0; }));
    c.settle();
    EXPECT_EQ(ends.local, 1);
    EXPECT_EQ(ends.server, 1);
    EXPECT_TRUE(ends.failures.empty());
    EXPECT_EQ(screen->count("onSaveDraftFinish 1"), 1u);
    EXPECT_FALSE(p->isSaving());

    // The saved row is the draft; the composition went on in a new row of
    // the composing folder with the same body and the draft's server id.
    auto saved = wan::Mail::objectWithRID(first, c.w.world.database);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(c.folderTypeOf(first), "3");
    ASSERT_FALSE(saved->itemID().empty());
    auto next = p->composingMail();
    EXPECT_NE(next->rid(), first);
    EXPECT_EQ(c.folderTypeOf(next->rid()), "9");
    EXPECT_EQ(next->itemID(), saved->itemID());
    EXPECT_EQ(next->subject(), "Draft one");
    EXPECT_EQ(p->bodyContent()->body(), "<p>v1</p>");
    EXPECT_EQ(c.w.serviceMail(saved->itemID()).value("subject", ""), "Draft one");
    EXPECT_TRUE(c.backups().empty()) << "removed after a save that closes";

    // Discard drops the new row and keeps the draft.
    p->Discard();
    c.settle();
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(next->rid())), "0");
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(first)), "1");
}

// A save that closes the window ends the composition: once the window lets
// the presenter go, the draft is all that is left of it, whether the service
// has answered or still holds the upload, and whether the mail was saved
// before (Ctrl+S) or not. The row the save went on in, kept, would open
// again at the next start as a second, unsent copy of the draft. A save the
// service refused goes on in that row, with its backup.
TEST_F(ComposeSaveSendTest, AClosingSaveLeavesOnlyTheDraftOnceTheWindowLetsGo) {
    struct Case {
        const char* name;
        bool savedFirst;
        std::optional<testservice::FaultScript> upload;
        bool waitForTheServersEnd;
        const char* composingCopies;
        size_t backups;
    };
    const std::vector<Case> cases = {
        {"answered", false, std::nullopt, true, "0", 0},
        {"saved before, then answered", true, std::nullopt, true, "0", 0},
        {"refused", false, testservice::faults::resultCode(1500), true, "1", 1},
        // Last: its upload ends after the case.
        {"held by the service", false, testservice::faults::stall(), false, "0", 0},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        auto& service = c.w.world.world.service;
        service.clearScripts("api", kUpdatePath);
        auto presenter = c.presenter(zorvel_gen::MailComposer::CreateInstance(c.w.world.account));
        ASSERT_NE(presenter, nullptr);
        presenter->AddAttendeeTokensAsRecipients({std::make_shared<wan::AttendeeTokenImp>("bob@example.com", "Bob", true)},
                                                 0);
        const std::string subject = std::string("Closed with Save, ") + one.name;
        presenter->SetSubject(subject);
        presenter->SetMailBody("<p>kept</p>", true, true);
        c.settle();
        if (one.savedFirst) {
            SaveEnds first;
            presenter->Save(false, first.localDone(), first.serverDone(), first.failure(), nullptr);
            ASSERT_TRUE(runMainUntil([&] { return first.server + first.failures.size() > 0; }));
            c.settle();
        }
        if (one.upload) service.script("api", kUpdatePath, *one.upload);

        SaveEnds ends;
        presenter->Save(true, ends.localDone(), ends.serverDone(), ends.failure(), nullptr);
        if (one.waitForTheServersEnd) {
            ASSERT_TRUE(runMainUntil([&] { return ends.server + ends.failures.size() > 0; }));
        } else {
            ASSERT_TRUE(runMainUntil([&] {
                return ends.local > 0 && service.waitForInFlight("api", kUpdatePath, 1, std::chrono::milliseconds(0));
            }));
        }
        c.settle();
        presenter.reset();
        c.settle();

        auto inFolder = [&](int type) {
            return c.w.world.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.type = " +
                                   std::to_string(type) + " AND m.subject = '" + subject + "'");
        };
        EXPECT_EQ(inFolder(3), "1") << "the draft, once";
        EXPECT_EQ(inFolder(9), one.composingCopies);
        EXPECT_EQ(c.backups().size(), one.backups);
        service.clearScripts("api", kUpdatePath);
        service.releaseStalled();
        c.settle();
        // What is left over goes before the next case.
        c.w.world.exec("DELETE FROM Mail WHERE subject = '" + subject + "'");
        for (const auto& file : c.backups()) ::unlink(file.c_str());
    }
}

// A reply whose quote the user typed over asks the service to add the
// quote; once the service has taken the draft, the stored body holds it.
// Opened again for editing, the draft shows that quote once, not once in
// its body and again below it.
TEST_F(ComposeSaveSendTest, AReplyDraftTheServiceTookOpensForEditingWithItsQuoteOnce) {
    const std::string quoted = "the deal from outside";
    auto source = c.inboxMail(mailworld::serverMail("Links", "ben@example.com", 1700000000000));
    ASSERT_NE(source, nullptr);
    source = c.withStoredBody(source, "<p>" + quoted + "</p>");
    auto reply = c.presenter(zorvel_gen::MailComposer::CreateInstanceForReplyMail(source, false, false, c.w.world.account));
    ASSERT_NE(reply, nullptr);
    reply->AddInterface(std::make_shared<RecordingScreen>());
    ASSERT_TRUE(runMainUntil([&] { return reply->loadState() == 0; }));
    c.settle();
    ASSERT_NE(reply->bodyContent()->quotedBody().find(quoted), std::string::npos);
    reply->SetMailBody("<p>my answer</p>", false, true);
    const uint64_t draftRid = reply->composingMail()->rid();
    SaveEnds ends;
    reply->Save(true, ends.localDone(), ends.serverDone(), ends.failure(), nullptr);
    ASSERT_TRUE(runMainUntil([&] { return ends.server + ends.failures.size() > 0; }));
    ASSERT_EQ(ends.server, 1);
    reply.reset();
    c.settle();

    auto occurrences = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) n++;
        return n;
    };
    auto draft = wan::Mail::objectWithRID(draftRid, c.w.world.database);
    ASSERT_NE(draft, nullptr);
    ASSERT_FALSE(draft->itemID().empty());
    auto stored = c.w.module->readMailBody(c.w.world.account, draft);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(occurrences(stored->body()), 1u) << stored->body();

    auto edit = c.presenter(zorvel_gen::MailComposer::CreateInstanceForUpdateDraft(draft, c.w.world.account));
    ASSERT_NE(edit, nullptr);
    c.settle();
    auto& content = *edit->bodyContent();
    ASSERT_NE(content.body().find("my answer"), std::string::npos);
    // The editor shows the quoted part below a draft's body unless the body
    // is marked whole.
    const std::string shown = content.body() + (content.isFullBody() ? std::string() : content.quotedBody());
    EXPECT_EQ(occurrences(shown), 1u) << shown;
    edit->Discard();
}

TEST_F(ComposeSaveSendTest, DiscardKeepsARowTheModuleMovedToTheOutbox) {
    ASSERT_NE(p, nullptr);
    addRecipient("bob@example.com");
    c.settle();
    const std::string rid = std::to_string(p->composingMail()->rid());
    // As the module leaves a mail handed to sending; this presenter's own
    // copy of the row still names the composing folder.
    c.w.world.exec("UPDATE Mail SET folderRID = (SELECT rid FROM Folder WHERE type = 7) WHERE rid = " + rid);
    p->Discard();
    c.settle();
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + rid), "1");

    auto other = c.presenter(zorvel_gen::MailComposer::CreateInstance(c.w.world.account));
    const std::string otherRid = std::to_string(other->composingMail()->rid());
    other->Discard();
    c.settle();
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + otherRid), "0");
}

// "main" hands the delete to the write queue and goes on: a busy write
// queue must not freeze the screen.
TEST_F(ComposeSaveSendTest, DiscardDoesNotWaitForTheWriteQueue) {
    ASSERT_NE(p, nullptr);
    c.settle();
    const std::string rid = std::to_string(p->composingMail()->rid());
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool returned = false;
    bool releasedFirst = false;
    c.w.world.database->database()->writeQueue()->DispatchAsync([&] {
        std::unique_lock<std::mutex> lock(mutex);
        holding = true;
        changed.notify_all();
        // Held until Discard has returned; a Discard that waits for this
        // queue is let go after a while, and the test then fails.
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) releasedFirst = true;
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    p->Discard();
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
        EXPECT_FALSE(releasedFirst) << "Discard waited for the write queue";
    }
    changed.notify_all();
    c.settle();
    EXPECT_EQ(c.w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + rid), "0") << "the delete ran afterwards";
}

TEST_F(ComposeSaveSendTest, TheBackupReadsBackWithThisInstallationsKeyOnly) {
    ASSERT_NE(p, nullptr);
    addRecipient("bob@example.com");
    p->SetSubject("Backed up");
    p->SetMailBody("<p>keep me</p>", true, true);
    // A save stopped by its check leaves its backup behind.
    c.lists.front()->uploading = true;
    SaveEnds stopped;
    save(stopped);
    ASSERT_EQ(stopped.failures, std::vector<int64_t>{3});
    ASSERT_EQ(c.backups().size(), 1u);

    auto mails = c.w.module->listSafeBox(c.w.world.account);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]->subject(), "Backed up");
    auto body = c.w.module->readMailBody(c.w.world.account, mails[0]);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->body(), "<p>keep me</p>");

    wan::SafeBoxKey::Reset();
    ASSERT_TRUE(wan::SafeBoxKey::Configure("ANOTHER-installations-key-000000"));
    EXPECT_TRUE(c.w.module->listSafeBox(c.w.world.account).empty());
}

TEST_F(ComposeSaveSendTest, CalendarModeCannotBeSentOrSavedYet) {
    ASSERT_NE(p, nullptr);
    addRecipient("bob@example.com");
    p->SetAsCalendar(true);
    EXPECT_TRUE(c.lists.front()->calendarMode);
    EXPECT_TRUE(p->CandidateCalendarFolders().empty());
    p->Send(0);
    SaveEnds ends;
    save(ends);
    EXPECT_EQ(ends.failures, std::vector<int64_t>{wan::MailComposePresenter::kInvitationNotSavedCode});
    EXPECT_EQ(screen->count("onComposeFailure 400 calendar not available"), 1u);
    EXPECT_FALSE(p->isSending());
    EXPECT_FALSE(p->isSaving());
    auto rule = p->GetEditableRecurrenceRule();
    EXPECT_EQ(rule, p->GetEditableRecurrenceRule());
    EXPECT_EQ(rule->interval(), 1);
}

}  // namespace

namespace {

std::shared_ptr<wan::MutableAttachment> Upload(const std::string& name) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setFileNameInServer(name);
    row->setLocalURL("/tmp/" + name);
    row->setByteLength(100);
    return row;
}

}  // namespace

// Most edits change neither the body nor the attachments: their automatic
// save keeps the stored attachment rows (no delete and insert each time),
// and stores the body and the attachments again as soon as either changes.
TEST_F(ComposeSaveSendTest, AutomaticSavesRewriteTheBodyAndAttachmentsOnlyWhenTheyChange) {
    ASSERT_NE(p, nullptr);
    auto& list = *c.lists.front();
    list.rows = {Upload("a.txt")};
    auto stored = [&] {
        c.settle();
        const auto mail = p->composingMail();
        std::vector<std::pair<std::string, uint64_t>> rows;
        for (const auto& row : wan::AttachmentEntity::attachmentsInParent(static_cast<int64_t>(mail->rid()),
                                                                          c.w.world.database, 0)) {
            rows.emplace_back(row->fileNameInServer(), row->rid());
        }
        auto body = c.w.module->readMailBody(c.w.world.account, mail);
        return std::make_pair(rows, body ? body->body() : std::string("(none)"));
    };

    p->SetSubject("first");
    const auto first = stored();
    ASSERT_EQ(first.first.size(), 1u);

    p->SetSubject("second");
    p->SetIsUrgent(true);
    EXPECT_EQ(stored(), first) << "the same rows, under the same ids";

    p->SetMailDraft("<p>new words</p>", false);
    const auto edited = stored();
    EXPECT_EQ(edited.second, "<p>new words</p>");
    EXPECT_EQ(edited.first, first.first);

    list.rows.push_back(Upload("b.txt"));
    p->SetSubject("third");
    const auto grown = stored();
    ASSERT_EQ(grown.first.size(), 2u);
    EXPECT_EQ(grown.first[1].first, "b.txt");
    EXPECT_EQ(grown.second, "<p>new words</p>");
}
