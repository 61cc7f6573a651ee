// Feedback as a mail through the mail module against the local test
// service: the user's two-line text becomes the body with the summary
// below a rule, the zip is attached, and the mail lands in the sent folder
// addressed to the help desk; a missing file sends the mail without it.
// Without an SDK entrance both file operations fail once with 224.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "assistant/feedback/feedback.h"
#include "src/mail/module/mail_module.h"
#include "tests/src/mail/agent_answers.h"
#include "tests/src/mail/mail_world.h"

namespace {

using quenrak::test::runMainUntil;
using namespace mailworld;

struct Sent {
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
};

class FeedbackMailTest : public ::testing::Test {
protected:
    FeedbackMailTest() : w([] { wan::MailModule::Install(); }) {
        wan::Feedback::SetRecipients({"helpdesk@quenrak.example", "Help Desk", "Quenrak feedback"},
                                     {"crashes@quenrak.example", "Crash Desk", "Quenrak crash report"});
    }
    ~FeedbackMailTest() override { wan::Feedback::SetRecipients({}, {}); }

    std::shared_ptr<Sent> send(const std::string& file, const std::string& content) {
        auto sent = std::make_shared<Sent>();
        feedback->uploadFileAndContent(
            file, content, w.account, [sent] { ++sent->successes; },
            [sent](const std::shared_ptr<zorvel_gen::Error>& error) {
                ++sent->failures;
                sent->code = error ? error->error_code() : 0;
            });
        EXPECT_TRUE(runMainUntil([&] { return sent->successes + sent->failures > 0; }, std::chrono::seconds(30)));
        quenrak::test::drainMain();
        EXPECT_EQ(sent->successes + sent->failures, 1);
        return sent;
    }

    MailWorld w;
    std::shared_ptr<wan::Feedback> feedback = std::make_shared<wan::Feedback>();
};

TEST_F(FeedbackMailTest, TextAndSummaryGoToTheHelpDeskWithTheZipAttached) {
    const std::string zip = w.world.folder.file("logs.zip");
    std::ofstream(zip, std::ios::binary) << std::string(700, 'z');
    auto sent = send(zorvel::StringUtils::URLFromFilePath(zip), "first line\nsecond line");
    EXPECT_EQ(sent->successes, 1) << sent->code;

    const auto inSent = w.state([](quenrak::testservice::StateData& d) { return d.items.items(kEmail, "3"); });
    ASSERT_EQ(inSent.size(), 1u);
    const std::string item = inSent[0].dump();
    EXPECT_EQ(inSent[0].value("subject", ""), "Quenrak feedback");
    EXPECT_NE(item.find("helpdesk@quenrak.example"), std::string::npos) << item;
    EXPECT_NE(item.find("logs.zip"), std::string::npos) << item;

    const std::string body = w.value("SELECT b.body FROM Mail m JOIN MailBody b ON b.rid = m.mailBodyRID WHERE "
                                     "m.subject = 'Quenrak feedback'");
    EXPECT_EQ(body.rfind("first line<br>second line <br>---------------------------<br>App Name       : ", 0), 0u)
        << body;
    for (const char* label : {"<br>App Version    : ", "<br>OS             : ", "<br>Model          : "}) {
        EXPECT_NE(body.find(label), std::string::npos) << label;
    }
    EXPECT_EQ(body.substr(body.size() - 4), "<br>");
    EXPECT_EQ(w.value("SELECT hasAttachment FROM Mail WHERE subject = 'Quenrak feedback'"), "1")
        << "listed with its attachment mark";
}

TEST_F(FeedbackMailTest, AMissingFileSendsTheMailWithoutAttachment) {
    auto sent = send(zorvel::StringUtils::URLFromFilePath(w.world.folder.file("gone.zip")), "text");
    EXPECT_EQ(sent->successes, 1) << sent->code;
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Attachment WHERE fileNameInServer = 'gone.zip'"), "0");
    EXPECT_EQ(w.value("SELECT hasAttachment FROM Mail WHERE subject = 'Quenrak feedback'"), "0");
}

TEST(FeedbackWithoutSdk, FileOperationsFailOnceWith224) {
    auto sdk = std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
    sdk->Unload();
    quenrak::test::drainMain();
    auto feedback = std::make_shared<wan::Feedback>();
    for (int operation = 0; operation < 2; ++operation) {
        int successes = 0;
        int failures = 0;
        int64_t code = 0;
        auto onSuccess = [&] { ++successes; };
        auto onFailure = [&](const std::shared_ptr<zorvel_gen::Error>& error) {
            ++failures;
            code = error->error_code();
        };
        auto handle = operation == 0 ? feedback->uploadFile("file:///tmp/x.zip", nullptr, onSuccess, onFailure)
                                     : feedback->uploadCrashReport("file:///tmp/x.zip", nullptr, onSuccess, onFailure);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(code, 224);
    }
    sdk->Load();
}

}  // namespace
