// The main window's Window > Close (Ctrl+W) hides the window and keeps it,
// or first leaves full screen; a double click on the header's free space
// maximises the window and a second one gives it its size back, while a
// double click on a docker button only presses it. A frame changed while
// the window stays active is kept when Quit deletes the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "Biz/App/main_window.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "tests/UI/ui_test_app.h"

namespace main_window_close_ui_test {

class MainWindowClose : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        quenrak::test::uiApp();
        store = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings = std::make_unique<biz::UISettingCenter>(store, QStringLiteral("60"));
        settings->loadAllSetting();
        window = std::make_unique<biz::MainWindow>(QStringLiteral("ann@corp.example"), *settings, store);
    }
    void TearDown() override { window.reset(); }

    QTemporaryDir dir;
    std::shared_ptr<QSettings> store;
    std::unique_ptr<biz::UISettingCenter> settings;
    std::unique_ptr<biz::MainWindow> window;
};

TEST_F(MainWindowClose, CloseHidesTheWindowOrFirstLeavesFullScreen) {
    QAction* close = window->closeAction();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->shortcut(), QKeySequence(QKeySequence::Close));

    window->showFullScreen();
    ASSERT_TRUE(window->isFullScreen());
    close->trigger();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(window->isVisible()) << "leaving full screen keeps the window on screen";

    QPointer<biz::MainWindow> held(window.get());
    close->trigger();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(held) << "the window is hidden, not deleted";
    window->show();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowClose, ADoubleClickOnTheHeaderMaximisesAndRestores) {
    window->showNormal();
    QWidget* header = window->header();
    ASSERT_NE(header, nullptr);
    // The free space between the avatar and the docker.
    const QPoint free(header->width() / 4, header->height() / 2);
    ASSERT_EQ(header->childAt(free), nullptr);

    QTest::mouseDClick(header, Qt::LeftButton, {}, free);
    EXPECT_FALSE(window->isMaximized()) << "the zoom waits for the next turn of the event loop";
    QTRY_VERIFY(window->isMaximized());
    QTest::mouseDClick(header, Qt::LeftButton, {}, free);
    QTRY_VERIFY(!window->isMaximized());

    // A docker button takes the double click as a press of its own.
    QAbstractButton* calendar = window->dockerButton(biz::SkeletonPages::Calendar);
    ASSERT_NE(calendar, nullptr);
    QTest::mouseDClick(calendar, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(MainWindowClose, AFrameChangedWhileActiveIsKeptWhenQuitDeletesTheWindow) {
    const QString key = QStringLiteral("quenrak_window_state_KVMSkeletonWindowController");
    QSettings& defaults = kvm::defaults::standardUserDefaults();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QRect moved(window->x() + 40, window->y() + 30, window->width() - 100, window->height() - 60);
    window->setGeometry(moved);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    const QRect shown = window->geometry();
    window.reset();
    EXPECT_EQ(defaults.value(key).toString(),
              QStringLiteral("%1 %2 %3 %4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));

    // The next window opens with it.
    window = std::make_unique<biz::MainWindow>(QStringLiteral("ann@corp.example"), *settings, store);
    EXPECT_EQ(window->geometry(), shown);
}

}  // namespace main_window_close_ui_test
