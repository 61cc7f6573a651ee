// The module's EML operations and web pass-through requests against the
// local test service: imports give a temporary mail (bizType 5) with body and
// attachments, an export writes the service's bytes with rising progress and
// a dropped one leaves no file, forwarding gives a mail with one attachment;
// without a service each fails once; the pass-through sends only open-API
// paths and hands back the reply or the message.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "src/mail/eml/eml_convert_service.h"
#include "quenrak_test_paths.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

namespace fs = std::filesystem;
namespace faults = quenrak::testservice::faults;
using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;

// Builds the path from the source directory given at build time, so the tests find their input
// from whatever directory they are started in.
std::string fixture(const std::string& name) {
    return std::string(QUENRAK_SOURCE_DIR) + "/tests/src/mail/eml/fixtures/" + name;
}

// Keeps the received positions in order and ignores the total. Reports may come from another
// thread than the one running the test, so both the push here and the later read in the export
// test take the mutex.
class EmlImportProgress final : public zorvel_gen::ProgressCallback {
public:
    void call(int64_t current, int64_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(current);
    }
    std::mutex mutex;
    std::vector<int64_t> reports;
};

// Answer of one pass-through request. It also notes whether any answer arrived off the "main"
// thread; once set, offMain stays set.
class Text final : public zorvel_gen::MailModuleCallback {
public:
    void call(const std::string& value) override {
        text = value;
        if (!wan::onMainThread()) offMain = true;
        // Counted last: a waiter that sees calls above 0 then finds text and offMain already
        // written.
        ++calls;
    }
    std::string text;
    std::atomic<int> calls{0};
    bool offMain = false;
};

// Collects the outcome of one EML operation. Both handlers add to the same counter, so an
// operation that reports success and failure shows as 2 and not as 1. They hold a bare pointer to
// this struct, which must therefore outlive the operation.
struct MailAnswer {
    std::atomic<int> calls{0};
    std::shared_ptr<wan::Mail> mail;
    int64_t code = 0;
    std::function<void(const std::shared_ptr<wan::Mail>&)> success() {
        return [this](const std::shared_ptr<wan::Mail>& m) {
            mail = m;
            calls++;
        };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& e) {
            // An error handler called with a null error gives -1, which keeps it apart from the
            // initial 0 of an operation that has not failed.
            code = e ? e->error_code() : -1;
            calls++;
        };
    }
};

class MailModuleEml : public ::testing::Test {
protected:
    // The factory is registered for protocol type 0 alone. The last EML test relies on this: its
    // account has type 7 and finds no service.
    MailModuleEml() {
        w.module->RegisterEmlConvertServiceFactory(0, std::make_shared<wan::QuenrakEmlConvertServiceFactory>());
    }

    // Files a mail that lists one attachment, then gives the service the bytes under the same mail
    // id and attachment id "1". The two must agree, as must the listed size and the length of the
    // bytes. Returns the id of the filed mail.
    std::string fileMailWithAttachment() {
        json mail = mailworld::serverMail("Quarterly", "ann@example.com", 1700000000000);
        mail["bodyHTML"] = "<p>numbers</p>";
        mail["attachList"] = json::array({{{"id", "1"}, {"name", "report.bin"}, {"size", kBytes}}});
        const std::string id = w.world.file("1", mail);
        std::string bytes(kBytes, '\0');
        // A pattern that makes lost or shifted data visible: 0, 7, 14 up to 245 at index 35, then
        // 252 % 251 = 1 at index 36. It repeats after 251 bytes, which does not line up with
        // blocks of 4096 or other powers of two.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
        w.world.state([&](quenrak::testservice::StateData& d) { d.eml.attach(mailworld::kEmail, id, "1", bytes); });
        return id;
    }
    // Waits for the first answer, then finishes pending writes and what is still queued on "main".
    // A second, unwanted answer is thus counted before the test checks for exactly one, and rows
    // can be read back. A timeout is recorded but does not stop the test.
    void waitFor(const std::atomic<int>& calls) {
        EXPECT_TRUE(runMainUntil([&] { return calls > 0; }));
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
    }
    // Sends one path and returns the single text handed back, whether reply or message; the caller
    // tells them apart by content. The callback is shared, so it can outlast this method if an
    // answer comes late.
    std::string passThrough(const std::string& path) {
        auto text = std::make_shared<Text>();
        w.module->passThroughAjaxRequest(path, w.world.account, text);
        EXPECT_TRUE(runMainUntil([&] { return text->calls > 0; }));
        quenrak::test::drainMain();
        EXPECT_EQ(text->calls, 1);
        EXPECT_FALSE(text->offMain);
        return text->text;
    }

    // Big enough to dwarf headers and body, so a size check on the exported file shows that the
    // attachment is in it.
    static constexpr size_t kBytes = 200000;
    ModuleWorld w;
};

TEST_F(MailModuleEml, ImportsGiveATemporaryMailWithBodyAndAttachments) {
    MailAnswer file;
    ASSERT_NE(w.module->importFileEML(w.world.account, fixture("quarterly_report.eml"), file.success(),
                                      file.failure()),
              nullptr);
    waitFor(file.calls);
    ASSERT_NE(file.mail, nullptr) << file.code;
    EXPECT_EQ(file.calls, 1);
    auto stored = w.world.mail(file.mail->itemID());
    // Prefers the row read back from the database; if the import stored none under that id, the
    // mail handed to the callback is checked instead.
    auto row = stored ? stored : file.mail;
    EXPECT_EQ(row->bizType(), 5);
    EXPECT_NE(row->mailBodyRID(), 0u);
    EXPECT_FALSE(row->attachList().empty());

    // Name, id, mail id at the module; the service gets mail id, id, name.
    const std::string id = fileMailWithAttachment();
    MailAnswer attachment;
    w.module->importAttachmentEML(w.world.account, "report.eml", "1", id, attachment.success(),
                                  attachment.failure());
    waitFor(attachment.calls);
    EXPECT_EQ(attachment.calls, 1);
    auto previews = w.requests("v2/cj/MMS2/MailPreview");
    ASSERT_FALSE(previews.empty());
    // The newest preview request is the one this import caused, hence back().
    const auto& sent = previews.back()["Attachment"][0];
    EXPECT_EQ(sent.value("AttachmentId", ""), "1");
    EXPECT_EQ(sent.value("OriginalItemId", ""), id);
    EXPECT_EQ(sent.value("Name", ""), "report.eml");
}

TEST_F(MailModuleEml, ExportWritesTheServiceBytesAndAFailedOneLeavesNoFile) {
    const std::string id = fileMailWithAttachment();
    const std::string directory = w.world.world.folder.file("exports");
    auto progress = std::make_shared<EmlImportProgress>();
    std::atomic<int> done{0};
    // Only the failure handler writes this, and both handlers raise done, so 0 after the wait goes
    // with a success.
    int64_t code = 0;
    ASSERT_NE(w.module->exportMail(directory, "quarterly.eml", id, w.world.account, [&] { done++; },
                                   [&](const wan::ErrorPtr& e) {
                                       code = e->error_code();
                                       done++;
                                   },
                                   progress),
              nullptr);
    waitFor(done);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(fs::exists(directory + "/quarterly.eml"));
    std::ifstream in(directory + "/quarterly.eml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string served;
    // The expected bytes are taken from the service's own log of replies, not rebuilt here. The
    // loop keeps the last match; a single export has run at this point.
    for (const auto& r : w.world.world.service.requests()) {
        if (r.path == "v1/mail/eml") served = r.replyBody;
    }
    // The text of the mail is a few bytes long, so a reply above 200000 must carry the attachment.
    EXPECT_GT(served.size(), kBytes);
    EXPECT_EQ(bytes.str(), served);
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        ASSERT_FALSE(progress->reports.empty());
        // Equal neighbours pass, a step backwards does not. The last report has to be the full
        // size, so progress may not stop short of the end.
        EXPECT_TRUE(std::is_sorted(progress->reports.begin(), progress->reports.end()));
        EXPECT_EQ(progress->reports.back(), static_cast<int64_t>(served.size()));
    }

    // Dropped mid-download: one failure, no file at the target.
    w.world.world.service.script("api", "v1/mail/eml", faults::dropAfter(4096, 400000));
    std::atomic<int> dropped{0};
    // Success has its own counter here, so a dropped download that reported both outcomes would be
    // seen. The wait ends on whichever comes first, and draining "main" lets a second one in
    // before the checks.
    std::atomic<int> droppedOk{0};
    w.module->exportMail(directory, "dropped.eml", id, w.world.account, [&] { droppedOk++; },
                         [&](const wan::ErrorPtr&) { dropped++; }, nullptr);
    EXPECT_TRUE(runMainUntil([&] { return dropped + droppedOk > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(droppedOk, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(fs::exists(directory + "/dropped.eml"));
}

TEST_F(MailModuleEml, ForwardingGivesAMailWithOneAttachment) {
    const std::string id = fileMailWithAttachment();
    MailAnswer forward;
    w.module->saveEmlAsTempFile(id, w.world.account, forward.success(), forward.failure());
    waitFor(forward.calls);
    ASSERT_NE(forward.mail, nullptr) << forward.code;
    EXPECT_EQ(forward.mail->attachList().size(), 1u);
}

TEST_F(MailModuleEml, WithoutAServiceEveryEmlOperationFailsOnce) {
    // Has the address of the world's account but protocol type 7, for which the fixture registers
    // no factory.
    auto other = std::make_shared<wan::MutableAccount>();
    other->setEmail(mailworld::kEmail);
    other->setEmailProtocolType(7);
    MailAnswer a, b, c;
    std::atomic<int> exportCalls{0};
    int64_t exportCode = 0;
    // The null return says that nothing was started; the failure still comes through the callback,
    // so a caller must not treat the return value as the only answer.
    EXPECT_EQ(w.module->importFileEML(other, fixture("quarterly_report.eml"), a.success(), a.failure()), nullptr);
    EXPECT_EQ(w.module->importAttachmentEML(other, "x.eml", "1", "m", b.success(), b.failure()), nullptr);
    EXPECT_EQ(w.module->saveEmlAsTempFile("m", other, c.success(), c.failure()), nullptr);
    EXPECT_EQ(w.module->exportMail("/tmp", "x.eml", "m", other, nullptr,
                                   [&](const wan::ErrorPtr& e) {
                                       exportCode = e->error_code();
                                       exportCalls++;
                                   },
                                   nullptr),
              nullptr);
    // The sum alone could be 4 with one operation failing twice and another not at all, so each
    // counter is checked for 1 afterwards.
    EXPECT_TRUE(runMainUntil([&] { return a.calls + b.calls + c.calls + exportCalls == 4; }));
    quenrak::test::drainMain();
    for (const MailAnswer* answer : {&a, &b, &c}) {
        EXPECT_EQ(answer->calls, 1);
        EXPECT_EQ(answer->code, 300);
        EXPECT_EQ(answer->mail, nullptr);
    }
    EXPECT_EQ(exportCalls, 1);
    EXPECT_EQ(exportCode, 300);
}

TEST_F(MailModuleEml, PassThroughSendsOnlyOpenApiPathsAndAnswersOneText) {
    // Success: the whole reply text.
    const std::string reply = passThrough("quenrak/openapi/task/getTaskByType.txt?type=1");
    const json parsed = json::parse(reply);
    EXPECT_EQ(parsed["resultCode"], "success");
    EXPECT_EQ(parsed["data"]["method"], "getTaskByType");

    // Refused: the message alone; not JSON: the request layer's message.
    w.world.world.service.script("webmail", "quenrak/openapi/task/refuse.txt", faults::resultCode(1001, "no way"));
    // Scripts are keyed by the path without the query, so the trailing "?" of the request still
    // meets the script for refuse.txt.
    EXPECT_EQ(passThrough("quenrak/openapi/task/refuse.txt?"), "no way");
    quenrak::testservice::FaultScript notJson;
    notJson.reply = quenrak::testservice::Reply::text(200, "<html>busy</html>", "text/html");
    w.world.world.service.script("webmail", "quenrak/openapi/task/html.txt", notJson);
    EXPECT_EQ(passThrough("quenrak/openapi/task/html.txt?"), "json parse error");

    // Taken after the requests above were answered, so any growth comes from the loop below.
    const size_t before = w.world.world.service.requests().size();
    // One path for each way to miss the allowed form: another prefix, the right prefix left again
    // through "..", a full URL, a double slash after the prefix, a leading slash, and an empty
    // path. Each gets the fixed refusal text through the same callback as a normal answer.
    for (const char* path : {"v1/mail/count", "quenrak/openapi/../../api/v1/mail/count", "https://evil.example/x",
                             "quenrak/openapi//evil.example/x.txt", "/quenrak/openapi/task/x.txt", ""}) {
        EXPECT_EQ(passThrough(path), wan::MailModule::kPathRefused) << path;
    }
    EXPECT_EQ(w.world.world.service.requests().size(), before) << "nothing refused was sent";
}

}  // namespace
