// Global keys on a private X server: a key another client grabbed is
// reported taken and not grabbed; a key we grab is refused to the other
// client, with Caps Lock and Num Lock too, and released again.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QProcess>

#include "Biz/Desktop/xcb_hotkey_grabber.h"
#include "tests/Biz/biz_test_app.h"

namespace {

class XcbHotkeyGrabberTest : public ::testing::Test {
protected:
    QProcess server;
    xcb_connection_t* ours = nullptr;
    xcb_connection_t* other = nullptr;

    void SetUp() override {
        quenrak::test::bizApp();
        // The server picks a free display and writes its number.
        server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x200x24"});
        ASSERT_TRUE(server.waitForReadyRead(10000));
        const QByteArray display = ":" + server.readLine().trimmed();
        ours = xcb_connect(display.constData(), nullptr);
        other = xcb_connect(display.constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(ours));
        ASSERT_FALSE(xcb_connection_has_error(other));
    }
    void TearDown() override {
        if (ours) xcb_disconnect(ours);
        if (other) xcb_disconnect(other);
        server.kill();
        server.waitForFinished();
    }
};

TEST_F(XcbHotkeyGrabberTest, KeysHeldByAnotherClientAreTakenAndOursAreRefusedToIt) {
    biz::XcbHotkeyGrabber elsewhere(other);
    biz::XcbHotkeyGrabber grabber(ours);
    const QKeySequence active(QStringLiteral("Ctrl+Shift+A"));
    const QKeySequence debug(QStringLiteral("Meta+Ctrl+Alt+Shift+D"));
    ASSERT_TRUE(elsewhere.grab(QStringLiteral("theirs"), active));
    EXPECT_TRUE(grabber.taken(active));
    EXPECT_FALSE(grabber.grab(QStringLiteral("values.HotKey.globalActive"), active));

    EXPECT_FALSE(grabber.taken(debug));
    ASSERT_TRUE(grabber.grab(QStringLiteral("values.HotKey.globalDebug"), debug));
    EXPECT_TRUE(elsewhere.taken(debug));
    // Paused while a shortcut records: the other client may grab it then.
    grabber.setPaused(true);
    EXPECT_FALSE(elsewhere.taken(debug));
    grabber.setPaused(false);
    EXPECT_TRUE(elsewhere.taken(debug));
    grabber.release(QStringLiteral("values.HotKey.globalDebug"));
    EXPECT_FALSE(elsewhere.taken(debug));
    // A key with no X key symbol cannot be grabbed.
    EXPECT_TRUE(grabber.taken(QKeySequence(Qt::Key_Launch0)));
}

}  // namespace
