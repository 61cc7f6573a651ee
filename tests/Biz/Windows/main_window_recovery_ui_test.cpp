// The main window's recovery action: disabled until the window has the
// reader's source (the view would otherwise take the reading pane's mails
// away while open), then the recovery view in a popover window of its own,
// one at a time, and gone once that window closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QTemporaryDir>

#include "Biz/App/main_window.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "UI/Components/Zorvel/Recovery/kvm_recovery_view_controller.h"
#include "tests/UI/ui_test_app.h"
#include "tests/bridge/qt_test_app.h"

namespace main_window_recovery_ui_test {

class NoMails final : public zorvel::ReaderMailSource {
public:
    void load(const zorvel::ReaderMailAddress&, QObject*, Done done) override { done(std::nullopt); }
};

TEST(MainWindowRecovery, TheActionOpensOneRecoveryViewThatGoesWithItsPopover) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    quenrak::test::uiApp();
    QTemporaryDir dir;
    auto store = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    settings.loadAllSetting();
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);

    ASSERT_TRUE(window.recoveryAction());
    EXPECT_FALSE(window.recoveryAction()->isEnabled());
    window.recoveryAction()->trigger();
    EXPECT_FALSE(window.recoveryView());

    window.setRecoveryReaderSource(std::make_shared<NoMails>());
    EXPECT_TRUE(window.recoveryAction()->isEnabled());
    window.recoveryAction()->trigger();
    QPointer<zorvel::KVMRecoveryViewController> view = window.recoveryView();
    ASSERT_TRUE(view);
    QPointer<QWidget> popover = kvm::popover::presenter(view);
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    // A second trigger raises the same view.
    window.recoveryAction()->trigger();
    EXPECT_EQ(window.recoveryView(), view.data());
    EXPECT_EQ(kvm::popover::presenter(view), popover.data());

    popover->close();
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return !view && !popover; }));
    EXPECT_FALSE(window.recoveryView());
    // And the next trigger makes a new one.
    window.recoveryAction()->trigger();
    ASSERT_TRUE(window.recoveryView());
    EXPECT_TRUE(kvm::popover::isPopoverShowing(window.recoveryView()));
}

}  // namespace main_window_recovery_ui_test
