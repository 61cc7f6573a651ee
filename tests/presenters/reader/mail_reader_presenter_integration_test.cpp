// The mail reader over the real mail module and the local test service: a
// mail without a stored body has its detail fetched and its body delivered
// once; a switch to another mail while the first one's detail stalls never
// shows the first body; recipients, sender and the send-time text.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "attendee.h"
#include "mail.h"
#include "presenters/reader/mail_reader_presenter.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "src/mail_common/file/file_module.h"
#include "tests/presenters/reader/reader_world.h"
#include "tests/service/fault_script.h"

namespace readerworld {
namespace {

using mailworld::json;

constexpr const char* kDetailPath = "v1/mail/detail";

class ReaderTest : public ::testing::Test {
protected:
    ReaderTest() { EXPECT_TRUE(wan::FileModule::GetInstance()) << "the attachment list needs the file module"; }

    // A synced inbox mail without a stored body.
    std::shared_ptr<wan::Mail> inboxMail(const std::string& subject, json changes = json::object()) {
        auto mail = mailworld::serverMail(subject, "sam@example.com", 1700000000000);
        mail.update(changes);
        const std::string id = world.w.world.file("1", mail);
        EXPECT_TRUE(world.w.world.sync("1").ok);
        auto row = world.w.world.mail(id);
        EXPECT_TRUE(row) << subject;
        return row;
    }
    size_t details() { return world.w.world.world.service.requestsTo("api", kDetailPath).size(); }
    std::vector<std::string> bodies() { return screen->log.starting("body "); }

    ReaderWorld world;
    std::shared_ptr<ReaderScreen> screen = std::make_shared<ReaderScreen>();
    std::shared_ptr<zorvel_gen::MailReader> reader = zorvel_gen::MailReader::CreateInstance(world.w.world.account);
};

TEST_F(ReaderTest, AMailWithoutStoredBodyHasItsDetailFetchedAndItsBodyDeliveredOnce) {
    auto mail = inboxMail("Plan");
    reader->AddInterface(screen);
    reader->Load(mail);
    ASSERT_TRUE(runMainUntil([&] { return !bodies().empty(); }));
    quenrak::test::flushWrites(world.w.world.database);
    drainMain();

    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_NE(bodies()[0].find("Plan"), std::string::npos) << bodies()[0];
    EXPECT_EQ(bodies()[0].rfind("body " + std::to_string(mail->contentType()) + " ", 0), 0u);
    EXPECT_FALSE(screen->log.offMain());
    EXPECT_EQ(details(), 1u);
    EXPECT_NE(reader->body().find("Plan"), std::string::npos);

    // The same mail again keeps its body: a new screen hears it at once.
    auto later = std::make_shared<ReaderScreen>();
    reader->Load(mail);
    reader->AddInterface(later);
    EXPECT_EQ(later->log.count("body "), 1u);
    drainMain();
    EXPECT_EQ(details(), 1u);
}

TEST_F(ReaderTest, SwitchingMailsWhileTheFirstDetailStallsNeverShowsTheFirstBody) {
    auto first = inboxMail("Alpha");
    auto second = inboxMail("Bravo");
    world.w.world.world.service.script("api", kDetailPath, quenrak::testservice::faults::stall());
    reader->AddInterface(screen);
    reader->Load(first);
    ASSERT_TRUE(runMainUntil([&] { return details() == 1; }));

    reader->Load(second);
    EXPECT_EQ(reader->body(), "");
    // The first detail ends while the second mail is shown; nothing of it
    // reaches the screen.
    world.w.world.world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return !bodies().empty() && details() == 2; }));
    for (int i = 0; i < 3; ++i) {
        quenrak::test::flushWrites(world.w.world.database);
        drainMain();
    }

    ASSERT_EQ(bodies().size(), 1u) << presenterworld::joined(bodies());
    EXPECT_NE(bodies()[0].find("Bravo"), std::string::npos) << bodies()[0];
    EXPECT_EQ(reader->body().find("Alpha"), std::string::npos);
    EXPECT_NE(reader->body().find("Bravo"), std::string::npos);
}

TEST_F(ReaderTest, AFailedDetailLoadAnswersTheScreenOnceWithNoBody) {
    struct Case {
        const char* name;
        quenrak::testservice::FaultScript fault;
    };
    std::vector<Case> cases;
    cases.push_back({"500", quenrak::testservice::faults::status(500)});
    cases.push_back({"dropped", quenrak::testservice::faults::drop()});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->log.clear();
        auto mail = inboxMail(std::string("Lost ") + c.name);
        world.w.world.world.service.script("api", kDetailPath, quenrak::testservice::faults::sticky(c.fault));
        reader->AddInterface(screen);
        reader->Load(mail);
        ASSERT_TRUE(runMainUntil([&] { return !bodies().empty(); }));
        quenrak::test::flushWrites(world.w.world.database);
        drainMain();
        EXPECT_EQ(bodies(), std::vector<std::string>{"body " + std::to_string(mail->contentType()) + " "});
        EXPECT_FALSE(screen->log.offMain());
        EXPECT_EQ(reader->body(), "");
        world.w.world.world.service.clearScripts("api", kDetailPath);
    }
}

TEST_F(ReaderTest, RecipientsAndSenderAreTokensOfTheCurrentMail) {
    EXPECT_TRUE(reader->recipient(zorvel_gen::RecipientTo).empty()) << "no mail yet";
    EXPECT_EQ(reader->timeDisplay(), "");
    EXPECT_FALSE(reader->isRead());
    auto mail = inboxMail("Team", {{"to", json::array({{{"address", "ann@example.com"}, {"alias", "Ann"}},
                                                       {{"address", "not an address"}, {"alias", "Bad"}}})},
                                   {"cc", json::array({{{"address", "cy@example.com"}, {"alias", "Cy"}}})},
                                   {"read", true}});
    reader->Load(mail);

    const auto to = reader->recipient(zorvel_gen::RecipientTo);
    ASSERT_EQ(to.size(), 2u);
    EXPECT_EQ(to[0]->email(), "ann@example.com");
    EXPECT_TRUE(to[0]->isValid());
    EXPECT_FALSE(to[1]->isValid());
    EXPECT_EQ(reader->recipient(zorvel_gen::RecipientTo), to) << "the same tokens on every call";
    const auto cc = reader->recipient(zorvel_gen::RecipientCc);
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc[0]->email(), "cy@example.com");
    EXPECT_TRUE(reader->recipient(2).empty());

    auto sender = reader->sender();
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->email(), "sam@example.com");
    EXPECT_EQ(sender->name(), mail->sender()->name());
    EXPECT_NE(reader->sender(), sender) << "a new token on every call";
    EXPECT_TRUE(reader->isRead());

    // Another mail builds its own tokens.
    reader->Load(inboxMail("Other"));
    EXPECT_EQ(reader->recipient(zorvel_gen::RecipientTo).size(), 1u);
    EXPECT_EQ(reader->recipient(zorvel_gen::RecipientCc).size(), 0u);
}

TEST_F(ReaderTest, TimeTextWritesUnpaddedNumbersAndNamesTodayAndYesterday) {
    const std::string zone = zorvel::DateTime::localTimeZoneName();
    const zorvel::DateTime now = zorvel::DateTime::localNow();
    const zorvel::DateTime yesterday = zorvel::DateTime::localYesterday();
    const zorvel::DateTime tomorrow = now.addDaysCopy(1);
    auto at = [&](const zorvel::DateTime& day, int hour, int minute) {
        return zorvel::DateTime(day.year(), day.month(), day.day(), hour, minute, 0, zone).secSince1970();
    };
    auto date = [](const zorvel::DateTime& day) {
        return std::to_string(day.year()) + "/" + std::to_string(day.month()) + "/" + std::to_string(day.day());
    };
    struct Case {
        const char* name;
        long long seconds;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"today 09:05", at(now, 9, 5), "9:5"},
        {"today 00:00", at(now, 0, 0), "0:0"},
        {"today 23:59", at(now, 23, 59), "23:59"},
        {"yesterday 23:07", at(yesterday, 23, 7), "Yesterday 23:7"},
        {"yesterday 08:00", at(yesterday, 8, 0), "Yesterday 8:0"},
        {"2 March 2016", zorvel::DateTime(2016, 3, 2, 12, 0, 0, zone).secSince1970(), "2016/3/2"},
        {"tomorrow (a wrong clock)", at(tomorrow, 10, 0), date(tomorrow)},
    };
    for (const auto& c : cases) EXPECT_EQ(wan::MailReaderPresenter::TimeText(c.seconds), c.text) << c.name;

    auto mail = inboxMail("Dated");
    auto dated = mail->mutableCopy();
    dated->setSendDate(at(now, 9, 5));
    reader->Load(dated);
    EXPECT_EQ(reader->timeDisplay(), "9:5");
}

TEST_F(ReaderTest, TheReaderHandsOutNeitherRecallNorPackingController) {
    EXPECT_EQ(reader->mailRevokeController(), nullptr);
    EXPECT_EQ(reader->packAttachmentsController(), nullptr);
    EXPECT_TRUE(reader->attachmentsUi());
    EXPECT_EQ(reader->attachmentsUi(), reader->attachmentsUi());
}

}  // namespace
}  // namespace readerworld
