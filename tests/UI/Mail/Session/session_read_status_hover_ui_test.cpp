// The pointer on a sent conversation's read-status eye reaches the list's
// read-status seam with the conversation's latest sent mail and the eye's
// square, once on entering and once on leaving.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "tests/UI/Mail/Session/sidebar_world.h"
#include "tests/UI/ui_test_app.h"

namespace {

using kvm::KVMMailSessionViewController;
using sidebarworld::drain;
using sidebarworld::runUntil;

// One call of the seam, copied out of the callback's arguments so that it can be checked after the
// pointer moves are over. The square is expected in the coordinates of the anchor, which is the
// view's viewport.
struct Hover {
    QString mailId;
    QWidget* anchor;
    QRect at;
    bool entered;
};

class SessionReadStatusHover : public sidebarworld::SidebarFixture {};

TEST_F(SessionReadStatusHover, TheEyeOfASentConversationReachesTheSeam) {
    const WANFolder inbox = WANFolderModule::GetInstance()->readFolder(world.account, "2");
    ASSERT_FALSE(inbox.isNull());
    // The UPDATE below touches only rows that already exist, so the sync has to come first.
    world.syncFolder(inbox);
    // Every conversation's latest sent mail is its newest mail.
    world.exec("UPDATE Session SET lastestSentMailRID = (SELECT MAX(rid) FROM Mail)");

    std::vector<Hover> hovers;
    KVMMailSessionViewController::Seams seams;
    seams.recordVisit = [](const WANSession&) {};
    // The callback writes into the vector by reference. The vector is declared before the list and
    // so is destroyed after it.
    seams.readStatusHovered = [&](const WANMail& mail, QWidget* anchor, const QRect& at, bool entered) {
        hovers.push_back({mail.itemID(), anchor, at, entered});
    };
    KVMMailSessionViewController list(world.account, biz::NotificationBus::shared(), nullptr, std::move(seams));
    list.resize(380, 700);
    list.show();
    biz::NotificationBus::shared().post(QStringLiteral("kFolderSelected"), {{"folder", QVariant::fromValue(inbox)}});
    // The rows are waited for, not assumed to be there as soon as the notification is posted.
    ASSERT_TRUE(runUntil([&] { return list.rows()->rowCount() > 0; }));
    drain();

    QAbstractItemView* view = list.sessionTableView();
    const QModelIndex first = list.viewIndex(0);
    auto* delegate = static_cast<kvm::SessionRowDelegate*>(view->itemDelegate());
    const QRect rect = view->visualRect(first);
    const kvm::SessionRowDelegate::Geometry g = delegate->geometry(rect, first);
    // Must hold before front() is called, which is undefined on an empty container.
    ASSERT_FALSE(g.icons.empty());
    ASSERT_EQ(g.icons.front().first, kvm::SessionRowDelegate::Icon::ReadStatus);
    const QRect eye = g.icons.front().second;
    // The expected mail comes from the row's own model, so the test depends on no particular item
    // id.
    const WANMail sent = delegate->modelFor(first)->answers().latestSentMail;
    ASSERT_FALSE(sent.isNull());

    // The first point enters the eye, the second moves one pixel inside it and must report
    // nothing, and the third leaves it for the subject. Three moves therefore give two calls.
    for (const QPoint at : {eye.center(), eye.center() + QPoint(1, 1), g.subject.center()}) {
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers before it returns, so the calls are complete when the loop ends.
        QCoreApplication::sendEvent(view->viewport(), &move);
    }
    // Stops the test here on a wrong count, because the checks below index both entries.
    ASSERT_EQ(hovers.size(), 2u);
    for (const Hover& h : hovers) {
        EXPECT_EQ(h.mailId, sent.itemID());
        EXPECT_EQ(h.anchor, view->viewport());
        EXPECT_EQ(h.at, eye);
    }
    EXPECT_TRUE(hovers[0].entered);
    EXPECT_FALSE(hovers[1].entered);
}

}  // namespace
