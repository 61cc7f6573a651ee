// A desktop notice's mail, clicked: the reading window is asked for the
// mail's whole conversation (the mail alone only while the list shows
// single mails, which the reading windows decide), kept under the notice's
// key, and a second click brings that window to the front.
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include "Biz/App/notice_reading_window.h"
#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "bridge/records/wan_mail.h"
#include "mail.h"
#include "tests/UI/ui_test_app.h"

namespace notice_reading_window_ui_test {

class RecordingReadingWindows final : public kvm::SessionReadingWindows {
public:
    QObject* controllerForSession(const WANSession&) override {
        asked << QStringLiteral("session");
        return new QObject;
    }
    QObject* controllerForMail(const WANMail& mail, bool showSession) override {
        asked << mail.itemID() + (showSession ? QStringLiteral(" with its conversation") : QStringLiteral(" alone"));
        return new QObject;
    }
    void showWindow(QObject*) override { asked << QStringLiteral("shown"); }
    void bringToFront(QObject*) override { asked << QStringLiteral("to front"); }
    QStringList asked;
};

TEST(NoticeReadingWindow, AClickedNoticeAsksForTheConversationAndKeepsOneWindowPerNotice) {
    quenrak::test::uiApp();
    const kvm::SessionActionEnvironment saved = kvm::sessionActionEnvironment();
    auto windows = std::make_shared<RecordingReadingWindows>();
    kvm::SessionActionEnvironment environment = saved;
    environment.reading = windows;
    kvm::setSessionActionEnvironment(environment);

    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID("m-17");
    row->setSessionID("s-3");
    const WANMail mail(row);
    const QString key = QStringLiteral("1000:m-17:1");
    biz::openNoticeReadingWindow(key, mail);
    EXPECT_EQ(windows->asked, (QStringList{"m-17 with its conversation", "shown"}));
    EXPECT_NE(biz::DissociateWindowManager::shared().windowControllerWithBizKey(key), nullptr);

    biz::openNoticeReadingWindow(key, mail);
    EXPECT_EQ(windows->asked, (QStringList{"m-17 with its conversation", "shown", "to front"}));

    biz::DissociateWindowManager::shared().closeAll();
    kvm::setSessionActionEnvironment(saved);
}

}  // namespace notice_reading_window_ui_test
