// Sending through the mail module against the local test service: uploads in
// list order, big attachments through a stand-in plug-in, the rows after the
// service's answer, the retry of a busy answer, refused and unusable answers
// (the mail waits in the outbox with the error), merges of a repeated send,
// pauses and the stored payload.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "attendee.h"
#include "big_attachment.h"
#include "driver/platform/platform_imp_holder.h"
#include "mail_body.h"
#include "src/mail/codec/big_attachment_plugin.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail/task/send_mail_task.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_task_queue.h"
#include "driver/util/clock.h"
#include "src/skeleton/offline/abs_task_creator.h"
#include "src/skeleton/offline/offline_task.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;
namespace testservice = quenrak::testservice;

// Most tests compose a mail to one recipient, send it through the module, pump "main" until the
// Outcome has its answer, and then compare the records a send leaves: the requests the service
// saw, the mail's row with its folder and error code, the sending state, and the stored task
// payload. Fault scripts decide what the service answers and must be in place before the request
// that meets them. A stalled request lets a test act in the middle of a send, until
// releaseStalled() lets it go on. A few tests build the SendMailTask themselves to check its
// payload, its pause and its restoring.
constexpr const char* kUpdatePath = "v1/items/update";
constexpr const char* kUploadPath = "v1/attachment";

// Answers every cloud-drive file with a link, from another thread, and
// counts the calls.
class FakeDrivePlugin final : public wan::BigAttachmentPlugin {
public:
    void CompleteBigAttachInfo(const std::shared_ptr<wan::MutableBigAttachment>&) override {}
    void GenerateBigAttachWithNetDiskId(const std::shared_ptr<wan::SDKContext>&, const std::shared_ptr<wan::Account>&,
                                        const std::string& id,
                                        const std::shared_ptr<wan::GenerateBigAttachInfoCallback>& info,
                                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        // Atomic because the tests read the count on their own thread while the send may be asking
        // from another.
        calls++;
        // Three cases: a set `link` is given as it is, an empty one is replaced by a link made
        // from the id, and with emptyLink the empty string itself is the answer.
        const std::string answer = link.empty() && !emptyLink ? "https://drive.example/dl/" + id : link;
        // The thread is detached, so it holds copies and not `this`; it can still answer after the
        // plug-in has been destroyed.
        std::thread([info, id, answer] { info->call(id, answer); }).detach();
    }
    std::atomic<int> calls{0};
    std::string link;
    // Needed besides `link`, where empty already means that a link is made from the id.
    bool emptyLink = false;
};

class Progress final : public zorvel_gen::ProgressCallback {
public:
    void call(int64_t current, int64_t total) override {
        // Progress may be reported from another thread while a test reads the list, so both sides
        // take the lock.
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(current, total);
    }
    // Gives a copy, so the caller can go through it without holding the lock.
    std::vector<std::pair<int64_t, int64_t>> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> seen;
};

// The bytes of an upload's file part, as the service counted them.
std::string uploadedSize(const testservice::RecordedRequest& request) {
    for (const auto& part : request.parts) {
        // Uses the kept bytes when the service has them, otherwise the size it noted.
        if (part.name == "attachment") return std::to_string(part.bytes ? part.bytes->size() : part.size);
    }
    // An upload without a file part shows up as "?" in the compared order instead of disappearing
    // from it.
    return "?";
}

// The reply itself is a success; a refusal sits in the result code of the single mail inside it.
// That is a different path from a request that fails as a whole.
testservice::FaultScript sendAnswer(const json& mails) { return faults::answer(testservice::Reply::success({{"mails", mails}})); }

class SendMailTaskTest : public ::testing::Test {
protected:
    SendMailTaskTest() {
        w.module->SetBigAttachmentPlugin(plugin);
        // Drops what building the world requested, so the counts in the tests begin at zero.
        w.world.world.service.clearRequests();
    }

    std::shared_ptr<wan::MutableMail> compose(const std::string& subject) {
        auto mail = w.module->createMail(w.world.account);
        EXPECT_NE(mail, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the failed check above is
        // followed by a plain return.
        if (!mail) return nullptr;
        mail->setSubject(subject);
        auto recipient = std::make_shared<wan::MutableAttendee>();
        recipient->setEmail("bob@example.com");
        mail->setToRecipients({recipient});
        // The body is a row of its own, found through the mail's mailBodyRID; the alarm test
        // deletes exactly this row to get a mail without a body.
        w.module->createOrUpdateMailBody("<p>" + subject + "</p>", true, mail, w.world.account);
        return mail;
    }
    // An attachment over a new local file of `size` bytes.
    std::shared_ptr<wan::MutableAttachment> localFile(const std::string& name, size_t size) {
        const std::string path = w.world.world.folder.file(name);
        // The stream is a temporary and closes at the end of the statement, so the whole file is
        // on disk before anything can upload it.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        auto attachment = std::make_shared<wan::MutableAttachment>();
        attachment->setFileNameInServer(name);
        // There is a local file and no attachment id, which is what makes the send upload it.
        // Compare the attachment "att-held" below, which has an id and no file.
        attachment->setLocalURL(zorvel::StringUtils::URLFromFilePath(path));
        attachment->setByteLength(static_cast<int64_t>(size));
        return attachment;
    }
    // Reads the folder through the mail's row, so it shows moves by the send, and finds no type
    // once the row is deleted.
    std::string folderTypeOf(uint64_t rid) {
        return w.world.value("SELECT f.type FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.rid = " +
                             std::to_string(rid));
    }
    // This is the counter stored on the folder, not a count of its mails, so a test can compare
    // the two.
    std::string outboxCount() { return w.world.value("SELECT mailsCount FROM Folder WHERE type = 7"); }
    // The result points into `all` and is good only as long as that vector lives. Calls that pass
    // a temporary use just the size or emptiness within the same expression.
    std::vector<const testservice::RecordedRequest*> requestsTo(const std::vector<testservice::RecordedRequest>& all,
                                                                const std::string& path) {
        std::vector<const testservice::RecordedRequest*> out;
        for (const auto& r : all) {
            if (r.path == path) out.push_back(&r);
        }
        return out;
    }
    // Success and failure go to the same Outcome, so calls() tells whether a send was answered
    // exactly once.
    std::shared_ptr<zorvel_gen::ICancel> send(const std::shared_ptr<wan::Mail>& mail, Outcome& outcome,
                                              const std::shared_ptr<Progress>& progress = nullptr) {
        return w.module->sendMail(mail, w.world.account, false, outcome.success(), outcome.failure(), progress, true);
    }

    ModuleWorld w;
    // Held here for the whole test. Resetting this pointer is how a test takes the plug-in away
    // from the module.
    std::shared_ptr<FakeDrivePlugin> plugin = std::make_shared<FakeDrivePlugin>();
};

TEST_F(SendMailTaskTest, AReplyUploadsInOrderLinksItsBigAttachmentAndLandsInTheHoldingFolder) {
    // The mail being answered has to exist locally, since the test later reads the replied mark on
    // its row.
    const std::string answeredId = w.seed("1", 1).front();
    auto cache = wan::MailSendingStateCache::InstanceForEmail(mailworld::kEmail);
    ASSERT_NE(cache, nullptr);
    std::mutex stepsMutex;
    std::vector<int> steps;
    cache->setStateListener([&](int64_t, zorvel_gen::SendingStep step, int32_t) {
        std::lock_guard<std::mutex> lock(stepsMutex);
        // Only a change of step is noted, so steps reported as 0, 0, 1 are kept as 0, 1 and
        // repeated reports within one step do not matter.
        if (steps.empty() || steps.back() != static_cast<int>(step)) steps.push_back(static_cast<int>(step));
    });

    auto mail = compose("Re: plan");
    ASSERT_NE(mail, nullptr);
    // The refer type and the id together name the answered mail; the send's success then sets
    // isReplied on that mail's row.
    mail->setReferType(1);
    mail->setReferItemID(answeredId);
    auto big = std::make_shared<wan::MutableBigAttachment>();
    big->setBigAttachmentID("nd-7");
    big->setName("video.mp4");
    // Does not fit in 32 bits.
    big->setSize(5000000000);
    mail->setBigAttachList({big});
    // Already has an id on the service, so it must not be uploaded. It stands between the two
    // files to show that the list order survives the skipped upload.
    auto held = std::make_shared<wan::MutableAttachment>();
    held->setFileNameInServer("held.pdf");
    held->setAttachmentID("att-held");
    held->setByteLength(10);
    w.module->addAttachments({localFile("one.txt", 3000), held, localFile("two.txt", 5000)}, mail, w.world.account);
    // The attachment rows are written before the send begins to work with them.
    quenrak::test::flushWrites(w.world.database);

    // The first upload is held: nothing else goes out meanwhile.
    w.world.world.service.script("content", kUploadPath, faults::stall());
    auto progress = std::make_shared<Progress>();
    Outcome sent;
    ASSERT_NE(send(mail, sent, progress), nullptr);
    // Waits until the upload has really reached the service; before that, an absent second upload
    // would prove nothing.
    ASSERT_TRUE(runMainUntil([&] { return !requestsTo(w.world.world.service.requests(), kUploadPath).empty(); }));
    // Counted while the mail is still in the outbox. The folder's stored counter is compared with
    // this number less one after the send.
    const std::string outboxWhileSending =
        w.world.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.type = 7");
    // The condition is never true, so this pumps "main" for the full 300 ms and gives a second
    // upload the time to show itself.
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(requestsTo(w.world.world.service.requests(), kUploadPath).size(), 1u);
    EXPECT_EQ(folderTypeOf(mail->rid()), "7");
    w.world.world.service.releaseStalled();
    w.wait(sent);
    ASSERT_EQ(sent.successes, 1) << sent.code;
    EXPECT_FALSE(sent.offMain);

    const auto all = w.world.world.service.requests();
    std::vector<std::string> order;
    for (const auto& r : all) {
        if (r.path == kUploadPath) order.push_back(uploadedSize(r));
        if (r.path == kUpdatePath) order.push_back("sendMail");
    }
    // The file sizes serve as names: 3000 is one.txt and 5000 is two.txt. held.pdf with its 10
    // bytes is missing, and the mail goes last.
    EXPECT_EQ(order, (std::vector<std::string>{"3000", "5000", "sendMail"}));
    EXPECT_EQ(plugin->calls, 1);

    auto update = w.requests(kUpdatePath);
    ASSERT_EQ(update.size(), 1u);
    json wire = update[0]["mails"][0];
    std::vector<std::string> attachments;
    // Written as location and id with a bar between them: an uploaded file has only the location,
    // the held one only its id, so a mix-up of the two shows at once.
    for (const auto& a : wire["attachList"]) attachments.push_back(a.value("tempLocation", "") + "|" + a.value("id", ""));
    EXPECT_EQ(attachments, (std::vector<std::string>{"tmp/upload-1|", "|att-held", "tmp/upload-2|"}));
    ASSERT_EQ(wire["bigAttachList"].size(), 1u);
    EXPECT_EQ(wire["bigAttachList"][0].value("downloadUrl", ""), "https://drive.example/dl/nd-7");

    // Looked up by rid, which stays the same while the send gives the row the service's id.
    auto after = wan::Mail::objectWithRID(mail->rid(), w.world.database);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->itemID().empty());
    EXPECT_FALSE(w.serviceMail(after->itemID()).is_null()) << "the row carries the service's id";
    EXPECT_EQ(folderTypeOf(mail->rid()), "12");
    EXPECT_EQ(w.world.value("SELECT isReplied FROM Mail WHERE itemID = '" + answeredId + "'"), "1");
    // The counter on the folder must follow the move: one mail fewer than were counted during the
    // send.
    EXPECT_EQ(outboxCount(), std::to_string(std::stoi(outboxWhileSending) - 1));
    // The upload's location is kept on the row too, not only in the request.
    EXPECT_EQ(w.world.value("SELECT tempLocationAtServer FROM Attachment WHERE fileNameInServer = 'two.txt'"),
              "tmp/upload-2");
    {
        std::lock_guard<std::mutex> lock(stepsMutex);
        // Every step is seen once and in rising order; going back to an earlier step would add an
        // entry.
        EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    }
    // The listener refers to locals of this test, so it has to be gone before they are.
    cache->setStateListener(nullptr);

    // While the files go up the body and the answer count 1024 each; in the
    // end the sum is the files', the body's and the answer's bytes.
    const auto seen = progress->all();
    // The checks below read seen.back(), which needs at least one entry.
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(std::find_if(seen.begin(), seen.end(), [](const auto& p) { return p.second == 3000 + 5000 + 2048; }),
              seen.end());
    // The last report is complete: the estimates used on the way have been replaced by real sizes
    // on both sides.
    EXPECT_EQ(seen.back().first, seen.back().second);
    // Above the 8000 bytes of the two files, since the body and the answer add their own.
    EXPECT_GT(seen.back().second, 8000);

    // A second send finds the holding folder made.
    auto next = compose("second");
    Outcome again;
    send(next, again);
    w.wait(again);
    EXPECT_EQ(again.successes, 1);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Folder WHERE type = 12"), "1");
    EXPECT_EQ(folderTypeOf(next->rid()), "12");
}

TEST_F(SendMailTaskTest, RefusedOrUnusableAnswersLeaveTheMailInTheOutboxWithTheError) {
    struct Case {
        const char* name;
        std::vector<testservice::FaultScript> sendScripts;  // sticky when one
        std::vector<testservice::FaultScript> uploadScripts;
        bool withFile;
        int64_t code;
        size_t sendRequests;
        size_t uploadRequests;
    };
    // Codes 1201 and 1202 become 226 and 232, while 1500 is passed on unchanged. Busy is tried
    // again: the first request and four more make 5. An answer without a mail and an upload
    // without a location both end with 300. The upload cases expect no send request, since a mail
    // whose file has no location does not go out.
    const std::vector<Case> cases = {
        {"busy, retried four times", {faults::sticky(sendAnswer(json::array({{{"resultCode", 1201}}})))}, {}, false, 226, 5, 0},
        {"refused with a sub code", {sendAnswer(json::array({{{"resultCode", 1202}, {"errorCode", 5}}}))}, {}, false, 232, 1, 0},
        {"another code", {sendAnswer(json::array({{{"resultCode", 1500}}}))}, {}, false, 1500, 1, 0},
        {"200 without a mail", {sendAnswer(json::array())}, {}, false, 300, 1, 0},
        {"upload without location",
         {},
         {faults::answer(testservice::Reply::success({{"tempLocation", ""}}))},
         true,
         300,
         0,
         1},
        {"upload refused", {}, {faults::resultCode(1001, "too big")}, true, wan::Error::TranslateCode(1001), 0, 1},
    };
    auto cache = wan::MailSendingStateCache::InstanceForEmail(mailworld::kEmail);
    ASSERT_NE(cache, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sticky script would go on answering the next case, so both paths are cleared first.
        w.world.world.service.clearScripts("api", kUpdatePath);
        w.world.world.service.clearScripts("content", kUploadPath);
        // The expected request numbers are per case, so the record starts empty each time.
        w.world.world.service.clearRequests();
        for (const auto& s : c.sendScripts) w.world.world.service.script("api", kUpdatePath, s);
        for (const auto& s : c.uploadScripts) w.world.world.service.script("content", kUploadPath, s);
        auto mail = compose(c.name);
        if (c.withFile) w.module->addAttachments({localFile("f.txt", 100)}, mail, w.world.account);
        Outcome sent;
        send(mail, sent);
        w.wait(sent);
        // Delivers whatever still waits on "main", so a second answer would be counted by the next
        // check.
        quenrak::test::drainMain();
        EXPECT_EQ(sent.calls(), 1);
        EXPECT_EQ(sent.failures, 1);
        EXPECT_EQ(sent.code, c.code);
        EXPECT_FALSE(sent.offMain);
        EXPECT_EQ(w.requests(kUpdatePath).size(), c.sendRequests);
        EXPECT_EQ(requestsTo(w.world.world.service.requests(), kUploadPath).size(), c.uploadRequests);
        // A failed send stays in folder type 7, where it can be sent again, and the reason is on
        // its row.
        EXPECT_EQ(folderTypeOf(mail->rid()), "7");
        EXPECT_EQ(w.world.value("SELECT sendErrorCode FROM Mail WHERE rid = " + std::to_string(mail->rid())),
                  std::to_string(c.code));
        // The same code must be found in three places: the caller's failure, the row and the
        // sending state.
        auto state = cache->GetState(static_cast<int64_t>(mail->rid()));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->errCode(), c.code);
    }
    w.world.world.service.clearScripts("api", kUpdatePath);
    // No failed case made the holding folder; it comes into being with a successful answer.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Folder WHERE type = 12"), "0");
}

// A send cancelled while its request is out (the task centre's stop at
// Sign Out or Quit does the same) records its end on its row and in the
// sending state, as any failed request does, with the cancel's code.
TEST_F(SendMailTaskTest, ASendCancelledInFlightRecordsItsFailedRequest) {
    w.world.world.service.script("api", kUpdatePath, faults::stall());
    auto mail = compose("cancelled in flight");
    Outcome sent;
    auto handle = send(mail, sent);
    ASSERT_NE(handle, nullptr);
    // Cancelling before the request is out would take another path. The wait for the service has a
    // limit of zero, so each look returns at once and "main" keeps running between them.
    ASSERT_TRUE(runMainUntil(
        [&] { return w.world.world.service.waitForInFlight("api", kUpdatePath, 1, std::chrono::milliseconds(0)); }));
    handle->cancel();
    w.wait(sent);
    // Released only after the send has ended, so the 213 cannot have been caused by the held
    // answer.
    w.world.world.service.releaseStalled();
    EXPECT_EQ(sent.calls(), 1);
    EXPECT_EQ(sent.failures, 1);
    EXPECT_EQ(sent.code, 213);
    // Stored as well as reported, so the row tells why the mail is still unsent.
    EXPECT_EQ(w.world.value("SELECT sendErrorCode FROM Mail WHERE rid = " + std::to_string(mail->rid())), "213");
    auto state = wan::MailSendingStateCache::InstanceForEmail(mailworld::kEmail)->GetState(
        static_cast<int64_t>(mail->rid()));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->errCode(), sent.code.load());
}

TEST_F(SendMailTaskTest, TransportFaultsEndTheSendOnceOnMain) {
    // The first two are sticky, so further tries meet the same fault; the delay holds up one
    // answer by 300 ms.
    const std::vector<std::pair<const char*, testservice::FaultScript>> cases = {
        {"server error", faults::sticky(faults::serverError())},
        {"not JSON", faults::sticky(faults::answer(testservice::Reply::text(200, "<html>busy</html>")))},
        {"slow", faults::delay(std::chrono::milliseconds(300))},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        w.world.world.service.clearScripts("api", kUpdatePath);
        w.world.world.service.script("api", kUpdatePath, script);
        auto mail = compose(name);
        Outcome sent;
        send(mail, sent);
        w.wait(sent);
        quenrak::test::drainMain();
        // Only a single answer on "main" is required here. The code is left open, because the
        // cases do not all have to end the same way.
        EXPECT_EQ(sent.calls(), 1);
        EXPECT_FALSE(sent.offMain);
    }
    w.world.world.service.clearScripts("api", kUpdatePath);
}

// A send whose every connection is dropped has not been answered: it is
// kept (row and payload) and its caller hears nothing until a later run
// gets the service's answer.
TEST_F(SendMailTaskTest, ASendCutOffByTheNetworkIsKeptUntilTheServiceAnswersIt) {
    // Sticky, so each further try is dropped as well and the send is parked in the end.
    w.world.world.service.script("api", kUpdatePath, faults::sticky(faults::drop()));
    auto mail = compose("dropped");
    Outcome sent;
    send(mail, sent);
    // A send is parked only after its tries are used up, hence the long limit of 60 seconds.
    ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(mailworld::kEmail) == 1; },
                             std::chrono::seconds(60)));
    quenrak::test::drainMain();
    // Parking is not an end: neither success nor failure may be reported yet.
    EXPECT_EQ(sent.calls(), 0);
    // The stored payload is what a later run, or a restart, can take the send up from.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'"), "1");
    EXPECT_EQ(folderTypeOf(mail->rid()), "7");

    // The drop has to be cleared before the parked task runs, or it would be dropped once more.
    w.world.world.service.clearScripts("api", kUpdatePath);
    wan::OfflineTaskManager::RunParkedTasks(mailworld::kEmail);
    w.wait(sent);
    EXPECT_EQ(sent.successes, 1);
    EXPECT_EQ(sent.calls(), 1);
    // The payload goes when the service has answered, so the mail is not sent again after a
    // restart.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'"), "0");
    EXPECT_GT(w.requests(kUpdatePath).size(), 1u) << "sent again once the network was back";

    // A parked send the user cancels ends with the cancel, and its row goes.
    w.world.world.service.script("api", kUpdatePath, faults::sticky(faults::drop()));
    auto dropped = compose("cancelled while kept");
    Outcome cancelled;
    auto handle = send(dropped, cancelled);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(mailworld::kEmail) == 1; },
                             std::chrono::seconds(60)));
    handle->cancel();
    // The drop is still in force during this run, so the end with 213 can come only from the
    // cancel and not from an answer.
    wan::OfflineTaskManager::RunParkedTasks(mailworld::kEmail);
    w.wait(cancelled);
    w.world.world.service.clearScripts("api", kUpdatePath);
    EXPECT_EQ(cancelled.failures, 1);
    EXPECT_EQ(cancelled.code, 213);
    // A cancelled send must leave no payload behind, or a later start would send a mail the user
    // had stopped.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'"), "0");
}

TEST_F(SendMailTaskTest, EachActionDrawsItsOwnClientIdAndAStoredTaskKeepsIt) {
    auto mail = compose("ids");
    auto context = wan::SDKContext::sharedInstance();
    // The last argument separates the two tasks: true is the draft save, false the send. The mail
    // is the same, so a client id made from the mail alone would be equal for both.
    auto save = std::make_shared<wan::SendMailTask>(context, w.world.account, mail, std::weak_ptr<wan::BigAttachmentPlugin>(), true);
    auto send = std::make_shared<wan::SendMailTask>(context, w.world.account, mail, std::weak_ptr<wan::BigAttachmentPlugin>(), false);
    EXPECT_FALSE(send->clientId().empty());
    EXPECT_NE(save->clientId(), send->clientId()) << "a draft save and the send are two actions";

    json11::Json::object stored;
    send->payload_to_json(stored);
    // Stored tasks are made again by class name. The creator gives the base type, and the cast
    // yields null if the name belongs to another class.
    auto restored = std::dynamic_pointer_cast<wan::SendMailTask>(
        wan::AbsTaskCreator::GetCreator("SendMailTask")->CreateTask(context, w.world.account));
    ASSERT_NE(restored, nullptr);
    // A new task gets its fields from the stored payload, including the client id, so the repeated
    // send is recognisable as the same action.
    restored->payload_init_with_json(json11::Json(stored));
    EXPECT_EQ(restored->clientId(), send->clientId());
}

TEST_F(SendMailTaskTest, AServiceIdAnotherRowHoldsDeletesTheSendingRow) {
    const std::string synced = w.seed("3", 1, 1, 1700000000000, "sent").front();
    // The service answers with the id of the mail seeded above, as if a sync had stored the sent
    // mail before the send's own answer came.
    w.world.world.service.script(
        "api", kUpdatePath, sendAnswer(json::array({{{"resultCode", 200}, {"itemId", synced}, {"messageId", "<m@x>"}}})));
    auto mail = compose("raced by a sync");
    mail->setReferType(1);
    const std::string answered = w.seed("1", 1, 1, 1700000000000, "answered").front();
    mail->setReferItemID(answered);
    Outcome sent;
    send(mail, sent);
    w.wait(sent);
    // The mail did go out, so the caller hears a success although its row is removed.
    EXPECT_EQ(sent.successes, 1);
    // One service id belongs to one row: the synced row stays and the sending row goes, so the
    // mail is not listed twice.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(mail->rid())), "0");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE itemID = '" + synced + "'"), "1");
    // With the sending row deleted there is nothing to move, so no holding folder is made.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Folder WHERE type = 12"), "0");
    // On this path the answered mail's replied mark is left as it was, unlike after an ordinary
    // reply.
    EXPECT_EQ(w.world.value("SELECT isReplied FROM Mail WHERE itemID = '" + answered + "'"), "0");
}

TEST_F(SendMailTaskTest, BigAttachmentsWithoutAPlugInOrWithAnEmptyLinkFail) {
    auto withBig = [&](const std::string& subject) {
        auto mail = compose(subject);
        auto big = std::make_shared<wan::MutableBigAttachment>();
        big->setBigAttachmentID("nd-1");
        mail->setBigAttachList({big});
        w.module->addAttachments({}, mail, w.world.account);
        return mail;
    };
    // `link` is empty too, so it takes this flag to make the plug-in answer with nothing.
    plugin->emptyLink = true;
    auto linkless = withBig("empty link");
    Outcome first;
    send(linkless, first);
    w.wait(first);
    EXPECT_EQ(first.code, 300);
    // An empty link is a final failure: one call, no further tries.
    EXPECT_EQ(plugin->calls, 1) << "asked once, not again and again";
    EXPECT_EQ(w.world.value("SELECT sendErrorCode FROM Mail WHERE rid = " + std::to_string(linkless->rid())), "300");

    // The module does not keep the plug-in alive, so this leaves it without one.
    plugin.reset();
    auto unsupported = withBig("no plug-in");
    Outcome second;
    send(unsupported, second);
    w.wait(second);
    EXPECT_EQ(second.code, 300);
    // Covers both sends: neither mail went out without a link for its big attachment.
    EXPECT_TRUE(w.requests(kUpdatePath).empty());
}

// The alarm robot the application injects, recording each alarm.
class RecordingRobot final : public zorvel_gen::Robot {
public:
    void alarm(const std::string& module, const std::string& point, int32_t code, const std::string& message,
               const std::string& arg) override {
        std::lock_guard<std::mutex> lock(mutex);
        // One string with bars between the parts, so a test can compare a whole alarm by its
        // beginning.
        calls.push_back(module + "|" + point + "|" + std::to_string(code) + "|" + message + "|" + arg);
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        // Empties the list as it reads it, so each case sees only its own alarms.
        return std::exchange(calls, {});
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// A send that cannot go out for a missing body or file, or that the service
// refuses, raises the alarm with the injected robot under the account and
// the task; a sent mail and an ordinary failure raise none.
TEST_F(SendMailTaskTest, SendsEndedByAMissingPartOrARefusalRaiseTheAlarmWithTheRobot) {
    auto holder = wan::PlatformImpHolder::sharedInstance();
    // The holder is shared by the whole process; its robot is kept here and put back at the end of
    // the test.
    const std::shared_ptr<zorvel_gen::Robot> savedRobot = holder->robot;
    auto robot = std::make_shared<RecordingRobot>();
    holder->robot = robot;
    struct Case {
        const char* name;
        // Runs between composing and sending, so it can damage a mail that was complete until then
        // or set the service's answer.
        std::function<void(const std::shared_ptr<wan::MutableMail>&)> prepare;
        int64_t code;
        std::string alarm;  // "" for none
    };
    const std::vector<Case> cases = {
        {"body row missing",
         [&](const std::shared_ptr<wan::MutableMail>& mail) {
             // The body's own write may still be queued; it has to be done first, or the delete
             // would find no row and the body would appear afterwards.
             quenrak::test::flushWrites(w.world.database);
             w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                 wan::MailBody::deleteWithCondition("rid = ?", c,
                                                    [&](gem::SQLQuery& q) { q.bind(mail->mailBodyRID()); });
             });
         },
         203, "203|mail body not exist"},
        {"attachment file removed",
         [&](const std::shared_ptr<wan::MutableMail>& mail) {
             w.module->addAttachments({localFile("gone.txt", 100)}, mail, w.world.account);
             // Only the file goes: the attachment still names it and still needs its upload, which
             // is what the 217 is about.
             std::remove(w.world.world.folder.file("gone.txt").c_str());
         },
         217, "217|attachment need upload but not existed"},
        {"big attachment without its id",
         [&](const std::shared_ptr<wan::MutableMail>& mail) {
             // A new big attachment has no id, so the send ends before the plug-in could be asked
             // for a link.
             mail->setBigAttachList({std::make_shared<wan::MutableBigAttachment>()});
             w.module->addAttachments({}, mail, w.world.account);
         },
         217, "217|bigAttachment id is empty"},
        {"refused by the service",
         [&](const std::shared_ptr<wan::MutableMail>&) {
             // The caller gets the translated code 232, while the alarm's message keeps the
             // service's own 1202 and 5.
             w.world.world.service.script("api", kUpdatePath,
                                          sendAnswer(json::array({{{"resultCode", 1202}, {"errorCode", 5}}})));
         },
         232, "232|send failure (code:1202, sub_code: 5)"},
        {"busy", [&](const std::shared_ptr<wan::MutableMail>&) {
             // Sticky, so all the tries are used up. The send fails with 226, but a busy service
             // is an ordinary failure and no alarm.
             w.world.world.service.script("api", kUpdatePath,
                                          faults::sticky(sendAnswer(json::array({{{"resultCode", 1201}}}))));
         }, 226, ""},
        {"sent", [](const std::shared_ptr<wan::MutableMail>&) {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before prepare() runs, because prepare() may put in the script for its own case.
        w.world.world.service.clearScripts("api", kUpdatePath);
        auto mail = compose(c.name);
        ASSERT_NE(mail, nullptr);
        c.prepare(mail);
        Outcome sent;
        send(mail, sent);
        w.wait(sent);
        quenrak::test::drainMain();
        EXPECT_EQ(sent.calls(), 1);
        EXPECT_EQ(sent.code, c.code);
        const auto alarms = robot->taken();
        if (c.alarm.empty()) {
            // The text after the check is built only when the check fails, and then there is a
            // first alarm to show.
            EXPECT_TRUE(alarms.empty()) << alarms.front();
            continue;
        }
        ASSERT_EQ(alarms.size(), 1u);
        // For the missing body this reads: APP, SendMail, 203, mail body not exist, then the
        // opening of the argument with the account, up to the task's identifier.
        const std::string prefix = "APP|SendMail|" + c.alarm + "|{account:" + mailworld::kEmail + ",fp:";
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the string.
        EXPECT_EQ(alarms[0].rfind(prefix, 0), 0u) << alarms[0];
        // After the prefix comes the identifier and the closing brace. One character more than the
        // prefix would be the brace alone, so a longer text proves an identifier.
        EXPECT_GT(alarms[0].size(), prefix.size() + 1) << "the task's identifier is missing";
        EXPECT_EQ(alarms[0].back(), '}');
    }
    w.world.world.service.clearScripts("api", kUpdatePath);
    // Later tests in the same process must not report to this test's robot.
    holder->robot = savedRobot;
}

// What the send-status listeners hear: a start is progress 0 of 1024.
class BatchListener final : public zorvel_gen::MailSendStatusListener {
public:
    struct Notice {
        std::string kind;
        std::string mailId;
        int32_t index;
        int32_t waitings;
        bool operator==(const Notice&) const = default;
        // Found by the test library, so a failed comparison of the lists prints readable entries.
        friend void PrintTo(const Notice& n, std::ostream* os) {
            *os << n.kind << " " << n.mailId << " " << n.index << "/" << n.waitings;
        }
    };
    void onMailSendProgressUpdate(const std::string& id, int64_t current, int64_t total, int32_t index,
                                  int32_t waitings) override {
        // Only the first report of a send is kept. The later numbers depend on sizes and timing
        // and would make the list differ from run to run.
        if (current == 0 && total == 1024) heard.push_back({"start", id, index, waitings});
    }
    void onMailSendComplete(const std::string& id, bool, int32_t index, int32_t waitings) override {
        heard.push_back({"complete", id, index, waitings});
    }
    void onMailSendFailure(const std::string& id, bool, int32_t index, int32_t waitings) override {
        heard.push_back({"failure", id, index, waitings});
    }
    void onMailSendStateChange(const std::string&, int32_t, int32_t) override {}
    std::vector<Notice> heard;  // on "main"
};

// The second send of a mail still waiting goes out with the first one: it
// ends when that one ends, once, and the batch of sends it was counted in
// ends with it.
TEST_F(SendMailTaskTest, ASecondSendOfAWaitingMailMergesIntoOneRequestAndEndsWithIt) {
    auto listener = std::make_shared<BatchListener>();
    w.module->addSendStatusListener(listener);
    // Holds the first send, so that the second mail's sends have to wait and can be merged.
    w.world.world.service.script("api", kUpdatePath, faults::stall());
    auto first = compose("first");
    auto second = compose("second");
    const std::string one_id = std::to_string(first->rid());
    const std::string two_id = std::to_string(second->rid());
    Outcome one;
    Outcome two;
    Outcome twoAgain;
    send(first, one);
    // The first send must be running before the others are queued, otherwise the second mail might
    // not have to wait.
    ASSERT_TRUE(runMainUntil([&] { return w.requests(kUpdatePath).size() == 1; }));
    send(second, two);
    send(second, twoAgain);
    quenrak::test::drainMain();
    // The merged send must not be answered early: its mail has not gone out yet.
    EXPECT_EQ(twoAgain.calls(), 0) << "merged, not ended";
    w.world.world.service.releaseStalled();
    w.wait(one);
    w.wait(two);
    w.wait(twoAgain);
    EXPECT_EQ(one.successes, 1);
    EXPECT_EQ(two.successes, 1);
    EXPECT_EQ(twoAgain.successes, 1);
    // Both callers of the merged mail are answered, each once, although there was one request for
    // them.
    EXPECT_EQ(twoAgain.calls(), 1);
    auto sends = w.requests(kUpdatePath);
    // Three calls, two requests: one for "first" and one for "second".
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1]["mails"][0].value("subject", ""), "second");
    // The merged send had a payload as well; one left behind would be sent again after a restart.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'"), "0");

    // The batch is over: the next send begins a new one.
    Outcome next;
    send(compose("next"), next);
    w.wait(next);
    using N = BatchListener::Notice;
    // The index is how many sends of the batch have ended, the last number how many it holds.
    // Three starts raise the size from 1 to 3, and the ends then count 0, 1, 2 of 3. The merged
    // send counts as one of its own, or the batch would stop at 1 of 3 and stay open. The next
    // send begins again at 0 of 1. Its id is taken from the last notice, since the composed mail
    // was not kept.
    EXPECT_EQ(listener->heard, (std::vector<N>{{"start", one_id, 0, 1},
                                               {"start", two_id, 0, 2},
                                               {"start", two_id, 0, 3},
                                               {"complete", one_id, 0, 3},
                                               {"complete", two_id, 1, 3},
                                               {"complete", two_id, 2, 3},
                                               {"start", listener->heard.back().mailId, 0, 1},
                                               {"complete", listener->heard.back().mailId, 0, 1}}));
    w.module->removeAllSendStatusListeners();
}

// A send that fails while a second send of its mail waits takes that one
// over; when it is sent on the next try, both callers hear it.
TEST_F(SendMailTaskTest, AFailedSendThatTakesOverItsWaitingTwinEndsItToo) {
    auto busyOnceReleased = sendAnswer(json::array({{{"resultCode", 1201}}}));
    // Held first and busy after the release: the first send is thus still running when the second
    // call is made.
    busyOnceReleased.stall = true;
    w.world.world.service.script("api", kUpdatePath, busyOnceReleased);
    auto mail = compose("twice");
    Outcome first;
    Outcome again;
    send(mail, first);
    // A second send made before this point could be merged into the waiting first one, which is
    // the case of the test above.
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.world.service.waitForInFlight("api", kUpdatePath, 1, std::chrono::milliseconds(0));
    }));
    // Running sends take nothing in: this one waits behind it.
    send(mail, again);
    quenrak::test::drainMain();
    w.world.world.service.releaseStalled();
    w.wait(first);
    w.wait(again);
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(again.successes, 1);
    EXPECT_EQ(again.calls(), 1);
    // Had the waiting send kept its own place, there would be three: the busy answer, the new try
    // and the second send.
    EXPECT_EQ(w.requests(kUpdatePath).size(), 2u) << "the busy answer, then the one send";
    EXPECT_EQ(folderTypeOf(mail->rid()), "12");
}

// After a restart the stored send is queued again; it may still be going
// when the health check looks, minutes later. Only the service's answer ends
// it.
TEST_F(SendMailTaskTest, ASendRestoredAfterARestartOutlastsTheHealthCheckAndIsSentOnce) {
    auto mail = compose("restored");
    ASSERT_NE(mail, nullptr);
    // Where the send left it before the process ended: in the outbox, with
    // its stored task.
    w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto copy = mail->mutableCopy();
        // A send moves its mail to the outbox, type 7, before it goes out; here the move is made
        // by hand.
        if (auto outbox = wan::GetFolderWithType(c, 7)) copy->setFolder(outbox);
        copy->updateObject(c);
    });
    // Serves only to produce the payload and is not run itself.
    auto before = std::make_shared<wan::SendMailTask>(wan::SDKContext::sharedInstance(), w.world.account, mail,
                                                      std::weak_ptr<wan::BigAttachmentPlugin>(), false);
    // payload_to_json() adds the task's own fields and not these three, so the class, the queue
    // and the account are put in here for the reload.
    json11::Json::object stored = {{wan::OfflineTask::kClassNameKey, wan::SendMailTask::kClassName},
                                   {wan::OfflineTask::kQueueIdKey, wan::SendMailTask::kQueueId},
                                   {wan::OfflineTask::kAccountKey, mailworld::kEmail}};
    before->payload_to_json(stored);
    const std::string text = json11::Json(stored).dump();
    w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto insert = gem::SQLQuery::prepare(c, "INSERT INTO PayloadDAO VALUES (?, 'OfflineTask', ?)", false);
        ASSERT_NE(insert, nullptr);
        // An explicit key for the stored row.
        insert->bind(static_cast<uint64_t>(900));
        // The blob is given as pointer and length, so `text` has to live until execute() is done.
        insert->bindBlob(text.data(), text.size());
        EXPECT_TRUE(insert->execute());
    });

    w.world.world.service.script("api", kUpdatePath, faults::stall());
    wan::OfflineTaskManager::ReloadOfflineTasks(w.world.account);
    // The health check must find the restored send at work, with its request already at the
    // service.
    ASSERT_TRUE(runMainUntil([&] {
        return w.world.world.service.waitForInFlight("api", kUpdatePath, 1, std::chrono::milliseconds(0));
    }));
    auto queue = wan::SDKRoot::GetTaskCenter()->queueWithID(wan::SendMailTask::kQueueId, 3, false);
    ASSERT_NE(queue, nullptr);
    const int64_t start = wan::NowMillis();
    // Sets the clock 150000 ms ahead, two and a half minutes, without waiting. The start time is
    // copied, so the source gives the same value on each call.
    wan::SetNowMillisSource([start] { return start + 150000; });
    queue->introspect();
    // The real clock returns right after the check, so nothing later in the test runs on the
    // shifted time.
    wan::SetNowMillisSource(nullptr);
    // If the health check had ended the send, that end would be delivered here, before the service
    // is allowed to answer.
    quenrak::test::drainMain();
    w.world.world.service.releaseStalled();

    ASSERT_TRUE(runMainUntil([&] { return folderTypeOf(mail->rid()) == "12"; }))
        << "in folder " << folderTypeOf(mail->rid()) << ", error "
        << w.world.value("SELECT sendErrorCode FROM Mail WHERE rid = " + std::to_string(mail->rid()));
    EXPECT_TRUE(runMainUntil(
        [&] { return w.world.value("SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'") == "0"; }));
    // A send dropped by the health check and started anew would show a second request.
    EXPECT_EQ(w.requests(kUpdatePath).size(), 1u);
}

TEST_F(SendMailTaskTest, APauseWritesItsErrorOnTheRowAndThePayloadKeepsAllSixtyFourBits) {
    auto mail = compose("paused");
    auto task = std::make_shared<wan::SendMailTask>(wan::SDKContext::sharedInstance(), w.world.account, mail,
                                                    std::weak_ptr<wan::BigAttachmentPlugin>(), false);
    // The task was not queued, so the error on the row comes from the pause itself.
    task->pause(nullptr);
    EXPECT_TRUE(task->suspended());
    // 216 is the pause's code; the message is stored as an empty text.
    EXPECT_EQ(w.world.rows("SELECT sendErrorCode, sendErrorMsg FROM Mail WHERE rid = " + std::to_string(mail->rid())),
              (std::vector<std::vector<std::string>>{{"216", ""}}));

    auto* creator = wan::AbsTaskCreator::GetCreator("SendMailTask");
    ASSERT_NE(creator, nullptr);
    auto restored = std::dynamic_pointer_cast<wan::SendMailTask>(
        creator->CreateTask(wan::SDKContext::sharedInstance(), w.world.account));
    ASSERT_NE(restored, nullptr);
    // The numbers are too big for 32 bits on purpose: 5000000001 cut to 32 bits would come back as
    // 705032705, and the other two are above 2147483647, where a signed 32-bit value ends.
    const json11::Json::object stored = {{"mailRid", json11::Json(5000000001LL)},
                                         {"isDraft", true},
                                         {"totalBodySendBytes", json11::Json(3000000000LL)},
                                         {"bodySendingBytes", json11::Json(2147483649LL)},
                                         {"clientId", "a-stored-client-id"}};
    restored->payload_init_with_json(json11::Json(stored));
    json11::Json::object saved;
    restored->payload_to_json(saved);
    // Objects keep their keys sorted, so equal contents give equal text whatever order the fields
    // were added in.
    EXPECT_EQ(json11::Json(saved).dump(), json11::Json(stored).dump());
    EXPECT_EQ(restored->timeout(), wan::SendMailTask::kTimeoutSeconds);
    // The task has a timeout value, but the restored task does not apply it.
    EXPECT_FALSE(restored->isTimeoutEnabled());

    // A restored task whose mail is gone ends with 203, unsent.
    Outcome gone;
    // No module call and no queue stand behind this task, so the test sets the callbacks and runs
    // process() itself.
    restored->successCallback = gone.success();
    restored->failureCallback = gone.failure();
    restored->process();
    EXPECT_TRUE(runMainUntil([&] { return gone.calls() == 1; }));
    // No mail has the rid 5000000001 here. The code is the same as for a mail whose body is
    // missing.
    EXPECT_EQ(gone.code, 203);
    EXPECT_TRUE(w.requests(kUpdatePath).empty());
}

}  // namespace
