// Sign Out ends every recall of the session: the recall controller a shown
// conversation made the relay's goes with the session, so that its polls
// stop and its end is told to no later session.
#include <gtest/gtest.h>

#include <memory>

#include "Biz/App/app_shell.h"
#include "Biz/Context/sdk_context.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "account.h"
#include "tests/Biz/biz_test_app.h"

namespace sign_out_recall_test {

TEST(SignOutRecalls, TheSessionsRecallControllerGoesWithTheSession) {
    quenrak::test::bizApp();
    auto row = std::make_shared<wan::MutableAccount>();
    row->setEmail("demo@quenrak.test");
    const WANAccount demo(row);
    biz::SDKContext context({[] { return QList<WANUser>(); }, [demo] { return QList<WANAccount>{demo}; }});
    context.setSDKReady(true);
    context.beginSession(demo);

    std::weak_ptr<WANMailRevokeController> held;
    {
        auto controller = context.revokeController();
        ASSERT_NE(controller, nullptr);
        // What a conversation shown in the reading pane does.
        kvm::MailRecallRelay::shared().attach(controller);
        held = controller;
    }
    ASSERT_FALSE(held.expired());

    biz::AppShell::endSessionContext(context);
    EXPECT_TRUE(held.expired()) << "the signed-out account's recall controller is still held";
    EXPECT_EQ(kvm::MailRecallRelay::shared().controller(), nullptr);
    EXPECT_EQ(context.revokeController(), nullptr);
    kvm::MailRecallRelay::shared().attach(nullptr);
}

}  // namespace sign_out_recall_test
