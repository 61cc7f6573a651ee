// The shell's small shared objects: the active account is none before the
// core is ready (and nothing is kept), then the first account, kept; the
// hand-over strings; detached windows found by business key until their
// window closes, keyless ones never found by key.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "Infrastructure/Shell/app_context_data.h"
#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Biz/Context/sdk_context.h"
#include "account.h"
#include "tests/Biz/biz_test_app.h"

namespace biz_context_test {

TEST(SDKContext, TheActiveAccountWaitsForTheCoreAndIsKept) {
    int asked = 0;
    QList<WANAccount> accounts;
    biz::SDKContext context({[] { return QList<WANUser>(); }, [&] {
                                 ++asked;
                                 return accounts;
                             }});
    EXPECT_FALSE(context.activeAccount());
    EXPECT_EQ(asked, 0);
    context.setSDKReady(true);
    EXPECT_FALSE(context.activeAccount());  // none yet: asked again next time
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(context.activeUser().isNull());
    EXPECT_FALSE(context.checkEmailInFriendDomain("a@b.example"));
}

WANAccount accountOf(const char* email) {
    auto row = std::make_shared<wan::MutableAccount>();
    row->setEmail(email);
    return WANAccount(row);
}

TEST(SDKContext, EachSignInAnswersItsOwnAccountAndASignOutKeepsNone) {
    // The account module still lists the first account while its data is
    // cleared away after the sign-out.
    QList<WANAccount> accounts{accountOf("demo@quenrak.test")};
    biz::SDKContext context({[] { return QList<WANUser>(); }, [&] { return accounts; }});
    context.setSDKReady(true);
    ASSERT_TRUE(context.firstAccount());
    EXPECT_EQ(context.firstAccount()->email(), "demo@quenrak.test");

    context.endSession();
    EXPECT_FALSE(context.firstAccount());
    EXPECT_EQ(context.revokeController(), nullptr);

    const WANAccount bob = accountOf("bob@quenrak.test");
    context.beginSession(bob);
    ASSERT_TRUE(context.firstAccount());
    EXPECT_EQ(context.firstAccount()->email(), "bob@quenrak.test");
    EXPECT_EQ(context.activeAccount()->toCore(), bob.toCore());

    context.endSession();
    const WANAccount demo = accountOf("demo@quenrak.test");
    context.beginSession(demo);
    EXPECT_EQ(context.firstAccount()->toCore(), demo.toCore());
}

TEST(AppContextData, StringsAreKeptUntilRemoved) {
    biz::AppContextData data;
    EXPECT_FALSE(data.readString("mailId"));
    data.writeString(QStringLiteral("42"), "mailId");
    EXPECT_EQ(data.readString("mailId"), "42");
    data.writeString(std::nullopt, "mailId");
    EXPECT_FALSE(data.readString("mailId"));
}

TEST(DissociateWindows, FoundByKeyUntilTheirWindowCloses) {
    quenrak::test::bizApp();
    auto& manager = biz::DissociateWindowManager::shared();
    // Windows other tests left open go as a sign-out closes them.
    manager.closeAll();
    QPointer<QObject> keyed = new QObject;
    QPointer<QObject> keyless = new QObject;
    manager.addWindowController(keyed, "1001:item");
    manager.addWindowController(keyless, "");
    manager.addWindowController(nullptr, "x");
    EXPECT_EQ(manager.count(), 2u);
    EXPECT_EQ(manager.windowControllerWithBizKey("1001:item"), keyed.data());
    EXPECT_EQ(manager.windowControllerWithBizKey(""), nullptr);
    EXPECT_EQ(manager.windowControllerWithBizKey("other"), nullptr);

    QEvent close(QEvent::Close);
    QCoreApplication::sendEvent(keyed, &close);
    EXPECT_EQ(manager.windowControllerWithBizKey("1001:item"), nullptr);
    EXPECT_EQ(manager.count(), 1u);
    ASSERT_TRUE(quenrak::test::runBizUntil([&] { return keyed.isNull(); }));
    QPointer<QObject> again = new QObject;
    manager.addWindowController(again, "1001:item");
    EXPECT_EQ(manager.windowControllerWithBizKey("1001:item"), again.data());
    delete again.data();
    delete keyless.data();
    EXPECT_EQ(manager.count(), 0u);
}

TEST(DissociateWindows, ASignOutClosesEveryWindowOpenApart) {
    quenrak::test::bizApp();
    auto& manager = biz::DissociateWindowManager::shared();
    manager.closeAll();
    QPointer<QWidget> editor = new QWidget;
    QPointer<QObject> controller = new QObject;
    editor->show();
    manager.addWindowController(editor, "1003:event");
    manager.addWindowController(controller, "1001:item");
    manager.closeAll();
    EXPECT_EQ(manager.count(), 0u);
    EXPECT_EQ(manager.windowControllerWithBizKey("1001:item"), nullptr);
    EXPECT_FALSE(editor->isVisible());
    // Deleted once the deferred deletions run, as the event loop runs them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(controller.isNull());
}

}  // namespace biz_context_test
