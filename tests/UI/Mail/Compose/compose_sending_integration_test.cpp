// The compose window's controller over stand-in views and the real compose
// presenter, with the real mail module against the local test service: a
// mail sent to bob reaches his inbox on the service, a send the presenter
// refuses leaves the window open and its autosave running, a draft save
// the service fails shows no saved tip and resumes the autosave, and the
// save before a sign-out ends at once when the service cannot be reached.
#include <gtest/gtest.h>

#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"

#include "tests/UI/Mail/Compose/compose_window_fakes.h"
#include "tests/presenters/compose/compose_world.h"
#include "tests/service/fault_script.h"

namespace compose::test {
namespace {

using composeworld::ComposeWorld;
using quenrak::test::runMainUntil;

constexpr const char* kBob = "bob@quenrak.test";

class ComposeAgainstServiceTest : public ::testing::Test {
protected:
    ComposeAgainstServiceTest() {
        c.w.world.state([](quenrak::testservice::StateData& d) {
            d.mailbox.setInboxFolder(kBob, "1");
            return 0;
        });
    }

    ComposeWindowController& open(ComposeSource source) {
        ComposeEnvironment env = rig.environment();
        env.makeToken = {};  // the presenter's own tokens and address check
        env.makeComposer = [this](const ComposeSource&, const std::shared_ptr<wan::Account>&) {
            return zorvel_gen::MailComposer::CreateInstance(c.w.world.account);
        };
        env.firstAccount = [this] { return c.w.world.account; };
        rig.controller = std::make_unique<ComposeWindowController>(
            std::move(source),
            ComposeWindowController::Views{rig.window, rig.header, rig.editor, rig.toolbar, rig.prompts}, env);
        rig.controller->windowDidLoad();
        c.settle();
        return *rig.controller;
    }

    std::vector<nlohmann::json> bobsInbox() {
        return c.w.world.state([](quenrak::testservice::StateData& d) { return d.mailbox.mailsIn(kBob, "1"); });
    }

    ComposeWorld c;
    ComposeRig rig;
};

TEST_F(ComposeAgainstServiceTest, AMailSentToBobArrivesUnreadInHisInbox) {
    ComposeSource source;
    source.to = {{QString::fromLatin1(kBob), QStringLiteral("Bob"), std::nullopt}};
    auto& controller = open(source);
    ASSERT_TRUE(controller.presenter());
    EXPECT_TRUE(rig.window.sendEnabled);  // one valid recipient
    rig.header.subjectText = QStringLiteral("Numbers for bob");
    controller.subjectTextDidChange(rig.header.subjectText);
    rig.editor.body = zorvel::KVMComposeBodyResult{QStringLiteral("<p>the numbers</p>"), true, false, true};
    controller.sendButtonClick();
    EXPECT_TRUE(rig.prompts.alerts.isEmpty());
    EXPECT_EQ(rig.window.animatedCloses, 1);
    ASSERT_TRUE(runMainUntil([&] { return !bobsInbox().empty(); }));
    const auto inbox = bobsInbox();
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].value("subject", ""), "Numbers for bob");
    EXPECT_FALSE(inbox[0].value("read", true));
    EXPECT_NE(inbox[0].dump().find("the numbers"), std::string::npos);
}

TEST_F(ComposeAgainstServiceTest, ARefusedSendKeepsTheWindowAndItsAutosave) {
    auto& controller = open(ComposeSource::defaultSource());
    rig.header.subjectText = QStringLiteral("Nobody to send to");
    controller.sendButtonClick();
    ASSERT_EQ(rig.prompts.alerts.size(), 1);
    EXPECT_EQ(rig.prompts.alerts[0].code, 0);
    EXPECT_EQ(rig.prompts.alerts[0].suggestion, QStringLiteral("mail.compose.error.no.recipient.suggest"));
    EXPECT_FALSE(controller.isClosed());
    EXPECT_TRUE(rig.editor.autoSaveOn);
    c.settle();
    EXPECT_TRUE(c.w.requests("v1/items/update").empty());
    // Typing goes on being kept locally.
    const uint64_t before = controller.autoSaveCount();
    rig.editor.events->saveDraft(QStringLiteral("<p>still typing</p>"), false);
    c.settle();
    EXPECT_GT(controller.autoSaveCount(), before);
}

TEST_F(ComposeAgainstServiceTest, ADraftSaveTheServiceFailsShowsNoSavedTip) {
    ComposeSource source;
    source.to = {{QString::fromLatin1(kBob), QStringLiteral("Bob"), std::nullopt}};
    auto& controller = open(source);
    c.w.world.world.service.script("api", "v1/items/update",
                                   quenrak::testservice::faults::sticky(quenrak::testservice::faults::serverError()));
    rig.header.subjectText = QStringLiteral("Draft that fails");
    controller.subjectTextDidChange(rig.header.subjectText);
    controller.saveDocument();
    EXPECT_FALSE(rig.editor.autoSaveOn);
    ASSERT_TRUE(runMainUntil([&] { return rig.editor.autoSaveOn; }));
    c.settle();
    EXPECT_TRUE(rig.window.savedTip.isEmpty());
    EXPECT_TRUE(rig.prompts.alerts.isEmpty());
    EXPECT_FALSE(controller.isClosed());
    rig.clock.advance(100);
    EXPECT_FALSE(rig.window.autoSaveTip);

    // Once the service answers again, the save goes through and says when.
    c.w.world.world.service.clearScripts("api", "v1/items/update");
    controller.saveDocument();
    ASSERT_TRUE(runMainUntil([&] { return !rig.window.savedTip.isEmpty(); }));
    EXPECT_TRUE(rig.window.savedTip.startsWith(QStringLiteral("mail.compose.savedraft.tip ")));
}

// Signing out deletes whatever waits for the network: the draft saved for
// it fails at once when the service cannot be reached (no network, or a
// service that drops the connection) instead of waiting for the network's
// return, and the window stays with the mail and its autosave.
class SignOutSaveTest : public ComposeAgainstServiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignOutSaveTest, TheSaveBeforeASignOutFailsAtOnceWhenTheServiceCannotBeReached) {
    const bool noNetwork = GetParam();
    auto saved = zorvel_gen::NetworkTools::networkReachability();
    auto reachability = zorvel::platform::ManualNetworkReachability::create();
    zorvel_gen::NetworkTools::injectNetworkMsg(reachability);
    ComposeSource source;
    source.to = {{QString::fromLatin1(kBob), QStringLiteral("Bob"), std::nullopt}};
    auto& controller = open(source);
    rig.header.subjectText = QStringLiteral("Kept while signed in");
    controller.subjectTextDidChange(rig.header.subjectText);
    if (noNetwork) {
        reachability->setStatus(zorvel_gen::NetworkStatus::kNotReachable);
    } else {
        c.w.world.world.service.script("api", "v1/items/update",
                                       quenrak::testservice::faults::sticky(quenrak::testservice::faults::drop()));
    }
    std::optional<bool> answer;
    controller.saveDraftBeforeSignOut([&](bool ok) { answer = ok; });
    EXPECT_TRUE(runMainUntil([&] { return answer.has_value(); }, std::chrono::seconds(15)))
        << "the save waits for the network";
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_FALSE(controller.isClosed());
    EXPECT_TRUE(rig.editor.autoSaveOn);
    c.w.world.world.service.clearScripts("api", "v1/items/update");
    reachability->setStatus(zorvel_gen::NetworkStatus::kReachableViaWiFi);
    c.settle();
    rig.controller.reset();
    c.settle();
    zorvel_gen::NetworkTools::injectNetworkMsg(saved);
}

INSTANTIATE_TEST_SUITE_P(Unreachable, SignOutSaveTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "NoNetwork" : "ServiceDropsTheConnection";
                         });

}  // namespace
}  // namespace compose::test
