// Window controllers: frames remembered per controller class, centring
// without one, Ctrl+W held by the active base window only, the page
// tracker's calls, and the business key.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QScreen>
#include <QTest>

#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/kvm_base_window.h"
#include "UI/Components/Common/wan_base_window_controller.h"
#include "tests/UI/ui_test_app.h"

// Q_OBJECT in a .cpp file needs the .moc included at the end of the file. The subclass adds no
// behaviour: only its class name differs, and that name ends the key its frame is saved under.
class PreviewWindowController : public WANBaseWindowController {
    Q_OBJECT
public:
    using WANBaseWindowController::WANBaseWindowController;
};

namespace {

// Keeps the order and the kind of the calls but drops the object, so a test can count appearances
// yet cannot tell from the list which controller reported one.
struct RecordingTracker : WANPageTracker {
    QStringList calls;
    void pageAppear(const QObject*) override { calls << "appear"; }
    void pageDisappear(const QObject*) override { calls << "disappear"; }
};

// A window that may refuse to close.
class RefusingWindow : public KVMBaseWindow {
public:
    bool refuse = false;
    int closeAsks = 0;

protected:
    // Counts the request before answering it, so a refused close is counted too. An ignored close
    // event leaves the window visible.
    void closeEvent(QCloseEvent* event) override {
        ++closeAsks;
        refuse ? event->ignore() : event->accept();
    }
};

class WindowControllerTest : public ::testing::Test {
protected:
    // The application has to exist before a test builds a widget. Frames live in the shared user
    // defaults and outlast a test, so leftovers are removed first; otherwise the "nothing saved"
    // checks would depend on test order.
    void SetUp() override {
        quenrak::test::uiApp();
        for (const QString& key : kvm::defaults::standardUserDefaults().allKeys())
            if (key.startsWith("quenrak_window_state_")) kvm::defaults::standardUserDefaults().remove(key);
        setPageTracker(tracker);
    }
    void TearDown() override { setPageTracker(nullptr); }
    // The tests check the hot key and the tracker right after this call without running the event
    // loop, so they rely on activation being delivered before it returns.
    static void activate(QWidget* w) { QApplication::setActiveWindow(w); }
    std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
};

TEST_F(WindowControllerTest, FrameIsRememberedPerControllerClassAndTheLastSaveWins) {
    KVMBaseWindow first, second;
    auto* a = new WANBaseWindowController(&first);
    auto* b = new WANBaseWindowController(&second);
    // The two sizes differ so that the restored one tells which save won.
    first.setGeometry(100, 120, 300, 200);
    second.setGeometry(200, 220, 420, 260);
    a->windowDidLoad();
    EXPECT_TRUE(first.doubleClickTitlebarToZoom());
    EXPECT_EQ(first.geometry(), QRect(100, 120, 300, 200));  // nothing saved: left as built
    a->saveWindowState();
    b->saveWindowState();  // the last save decides for the class
    EXPECT_TRUE(kvm::defaults::standardUserDefaults().contains("quenrak_window_state_WANBaseWindowController"));

    KVMBaseWindow next;
    next.setGeometry(0, 0, 50, 50);
    (new WANBaseWindowController(&next))->windowDidLoad();
    // The 420x260 of the second window has replaced both the 300x200 saved before it and the 50x50
    // set on this window.
    EXPECT_EQ(next.geometry().size(), QSize(420, 260));

    // A subclass has an entry of its own.
    KVMBaseWindow preview;
    preview.setGeometry(10, 10, 150, 90);
    auto* p = new PreviewWindowController(&preview);
    p->windowDidLoad();
    // The base class already has an entry of 420x260 at this point, so keeping 150x90 shows that
    // the subclass does not fall back to it.
    EXPECT_EQ(preview.geometry().size(), QSize(150, 90));
    p->saveWindowState();
    EXPECT_TRUE(kvm::defaults::standardUserDefaults().contains("quenrak_window_state_PreviewWindowController"));

    // A stored text that cannot be read leaves the frame.
    kvm::defaults::standardUserDefaults().setValue("quenrak_window_state_WANBaseWindowController", "bm90IGEgZnJhbWU=");
    KVMBaseWindow odd;
    odd.setGeometry(5, 6, 70, 80);
    (new WANBaseWindowController(&odd))->windowDidLoad();
    EXPECT_EQ(odd.geometry(), QRect(5, 6, 70, 80));
}

TEST_F(WindowControllerTest, FreeFunctionsCentreWithoutAFrameAndKeepABizKey) {
    QWidget window;
    KVMViewContainerWindowController& controller = *new KVMViewContainerWindowController(&window);
    controller.windowDidLoad();
    EXPECT_EQ(controller.window(), &window);
    EXPECT_EQ(kvm::windowctl::windowStateKey(&controller), "quenrak_window_state_KVMViewContainerWindowController");
    window.resize(300, 200);
    // False means that no frame was stored, but the call still moves the window to the centre. On
    // a 1920x1080 screen a 300x200 frame would land at (810, 440).
    EXPECT_FALSE(kvm::windowctl::restoreWindowState(&controller, &window));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize frame = window.frameGeometry().size();
    EXPECT_EQ(window.frameGeometry().topLeft(),
              QPoint(int((screen.width() - frame.width()) * 0.5), int((screen.height() - frame.height()) * 0.5)));

    window.move(40, 50);
    kvm::windowctl::saveWindowState(&controller, &window);
    // Moved away first, so that a restore which did nothing would fail the position check.
    window.move(400, 300);
    EXPECT_TRUE(kvm::windowctl::restoreWindowState(&controller, &window));
    EXPECT_EQ(window.pos(), QPoint(40, 50));

    EXPECT_FALSE(kvm::windowctl::bizKey(&controller).isValid());
    kvm::windowctl::setBizKey(&controller, QStringLiteral("compose-7"));
    EXPECT_EQ(kvm::windowctl::bizKey(&controller).toString(), "compose-7");
}

TEST_F(WindowControllerTest, CtrlWBelongsToTheActiveBaseWindowOnly) {
    RefusingWindow first, second;
    auto* a = new WANBaseWindowController(&first);
    auto* b = new WANBaseWindowController(&second);
    first.show();
    second.show();
    KVMHotKeyCenter& center = KVMHotKeyCenter::shared();

    activate(&first);
    EXPECT_EQ(center.windowOfHotKey(WANBaseWindowController::kCloseWindowHotKey), &first);
    // Exactly one entry: showing the two windows reported no appearance of its own beside the
    // activation.
    EXPECT_EQ(tracker->calls, QStringList{"appear"});
    activate(&second);  // the second takes the hot key over
    EXPECT_EQ(center.windowOfHotKey(WANBaseWindowController::kCloseWindowHotKey), &second);
    EXPECT_EQ(tracker->calls.count("appear"), 2);
    EXPECT_EQ(tracker->calls.count("disappear"), 1);
    // No line of this test saves a frame and the fixture removed the old ones, so the entry comes
    // from the controllers' handling of the activation changes.
    EXPECT_TRUE(kvm::defaults::standardUserDefaults().contains(kvm::windowctl::windowStateKey(a)));

    // Ctrl+W asks the active window only; a refused close keeps the
    // hot key removed until the window is active again.
    second.refuse = true;
    QTest::keyClick(&second, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(second.closeAsks, 1);
    EXPECT_TRUE(second.isVisible());  // refused: the hot key stays removed
    EXPECT_EQ(center.windowOfHotKey(WANBaseWindowController::kCloseWindowHotKey), nullptr);
    QTest::keyClick(&second, Qt::Key_W, Qt::ControlModifier);
    // With no window holding the hot key, the second press reaches no close handler and the count
    // stays at 1.
    EXPECT_EQ(second.closeAsks, 1);

    second.refuse = false;
    // The refusing window is still the active one, so activation goes to the other window and back
    // to produce the change that registers the hot key again.
    activate(&first);
    activate(&second);
    QTest::keyClick(&second, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(second.closeAsks, 2);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(first.closeAsks, 0);

    // The first, active again, registers it anew; close() gives it up.
    activate(&first);
    EXPECT_EQ(center.windowOfHotKey(WANBaseWindowController::kCloseWindowHotKey), &first);
    a->close();
    EXPECT_FALSE(first.isVisible());
    // The controller's close() hides the window without sending it a close event, so a window
    // cannot refuse it there.
    EXPECT_EQ(first.closeAsks, 0);
    EXPECT_EQ(center.windowOfHotKey(WANBaseWindowController::kCloseWindowHotKey), nullptr);
    (void)b;
}

}  // namespace

#include "wan_base_window_controller_ui_test.moc"
