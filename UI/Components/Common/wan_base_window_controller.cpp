/*
 * Follows a window through an event filter and turns its activation and close events into page
 * tracking, hot key ownership and saved geometry. Becoming active reports the page and takes the
 * close hot key; losing activity reports it gone, releases the key and saves the frame. The
 * tracker and the hot key table are process-wide, so controllers of different windows share one
 * close key and must check who holds it before releasing it. Frames pass through the user defaults
 * as base64 text, under a key made from the controller's class name.
 */
#include "UI/Components/Common/wan_base_window_controller.h"

#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QScreen>
#include <QShortcut>

#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/kvm_base_window.h"

namespace {

Q_LOGGING_CATEGORY(lcBaseWindow, "quenrak.ui.window")

class LoggingPageTracker final : public WANPageTracker {
public:
    void pageAppear(const QObject* page) override {
        qCDebug(lcBaseWindow) << "page appear" << page->metaObject()->className();
    }
    void pageDisappear(const QObject* page) override {
        qCDebug(lcBaseWindow) << "page disappear" << page->metaObject()->className();
    }
};

std::shared_ptr<WANPageTracker>& installedPageTracker() {
    static std::shared_ptr<WANPageTracker> tracker = std::make_shared<LoggingPageTracker>();
    return tracker;
}

// The pointers are guarded: a shortcut is a child of its window, and when the window destroys it
// the entry reads as null instead of dangling.
QHash<QString, QPointer<QShortcut>>& registeredHotKeys() {
    static QHash<QString, QPointer<QShortcut>> keys;
    return keys;
}

constexpr char kBizKeyProperty[] = "quenrak_bizKey";

}  // namespace

// The reference lasts only until setPageTracker replaces the tracker, so callers should fetch it
// anew for each use.
WANPageTracker& pageTracker() { return *installedPageTracker(); }

void setPageTracker(std::shared_ptr<WANPageTracker> tracker) {
    installedPageTracker() = tracker ? std::move(tracker) : std::make_shared<LoggingPageTracker>();
}

KVMHotKeyCenter& KVMHotKeyCenter::shared() {
    static KVMHotKeyCenter center;
    return center;
}

void KVMHotKeyCenter::registerHotKey(const QString& identifier, const QKeySequence& keys, QWidget* window,
                                     std::function<void()> action) {
    // Runs before the window check, so registering with a null window still releases the earlier
    // hot key.
    unregisterHotKey(identifier);
    if (!window) return;
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    // The shortcut is also the context object, so the connection and the stored action go when it
    // is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, shortcut, std::move(action));
    registeredHotKeys().insert(identifier, shortcut);
}

void KVMHotKeyCenter::unregisterHotKey(const QString& identifier) {
    // Deleted later: the hot key may be the one firing now.
    if (QPointer<QShortcut> shortcut = registeredHotKeys().take(identifier)) {
        // Disabled at once because deletion waits for the event loop; until then a live old
        // shortcut could clash with a new one on the same keys.
        shortcut->setEnabled(false);
        shortcut->deleteLater();
    }
}

QWidget* KVMHotKeyCenter::windowOfHotKey(const QString& identifier) const {
    const QPointer<QShortcut> shortcut = registeredHotKeys().value(identifier);
    return shortcut ? qobject_cast<QWidget*>(shortcut->parent()) : nullptr;
}

WANBaseWindowController::WANBaseWindowController(QWidget* window) : QObject(window), window_(window) {
    if (window_) window_->installEventFilter(this);
}

void WANBaseWindowController::windowDidLoad() {
    restoreWindowState();
    if (auto* base = qobject_cast<KVMBaseWindow*>(window_.data())) base->setDoubleClickTitlebarToZoom(true);
}

void WANBaseWindowController::windowDidBecomeKey() {
    pageTracker().pageAppear(this);
    registerHotKeys();
}

void WANBaseWindowController::windowDidResignKey() {
    pageTracker().pageDisappear(this);
    unregisterHotkeys();
    saveWindowState();
}

void WANBaseWindowController::windowWillClose() { saveWindowState(); }

void WANBaseWindowController::performClose() {
    if (window_) window_->close();
}

// hide() sends no close event, so the event filter would not save the frame; windowWillClose is
// therefore called by hand.
void WANBaseWindowController::close() {
    unregisterHotkeys();
    if (!window_) return;
    windowWillClose();
    window_->hide();  // without the window's close checks
}

void WANBaseWindowController::registerHotKeys() {
    // The action captures `this` without a guard. Both the shortcut and the controller are
    // children of the window, which ties their lifetimes together.
    KVMHotKeyCenter::shared().registerHotKey(kCloseWindowHotKey, QKeySequence(Qt::CTRL | Qt::Key_W), window_,
                                             [this] { toggleCloseWindow(); });
}

void WANBaseWindowController::unregisterHotkeys() {
    // Another window may have become active and taken the identifier before this one handles its
    // loss of activity. Releasing without this test would remove that window's hot key.
    if (KVMHotKeyCenter::shared().windowOfHotKey(kCloseWindowHotKey) == window_)
        KVMHotKeyCenter::shared().unregisterHotKey(kCloseWindowHotKey);
}

void WANBaseWindowController::toggleCloseWindow() {
    // This usually runs inside the shortcut's own activated signal, which is why unregistering
    // must defer the deletion.
    unregisterHotkeys();
    performClose();
}

void WANBaseWindowController::restoreWindowState() {
    const QString saved = kvm::defaults::standardUserDefaults().value(kvm::windowctl::windowStateKey(this)).toString();
    if (!saved.isEmpty() && window_) window_->restoreGeometry(QByteArray::fromBase64(saved.toLatin1()));
}

void WANBaseWindowController::saveWindowState() { kvm::windowctl::saveWindowState(this, window_); }

bool WANBaseWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::ActivationChange:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate: {
                const bool key = window_->isActiveWindow();
                // One change of activity can bring several of these events. Only a real transition
                // acts, so the page is not reported twice and the hot key is not registered again.
                if (key != key_) {
                    key_ = key;
                    key ? windowDidBecomeKey() : windowDidResignKey();
                }
                break;
            }
            case QEvent::Close:
                // Seen before the window's own checks; saving a frame for a
                // close the window then refuses does no harm.
                windowWillClose();
                break;
            default:
                break;
        }
    }
    // The event is passed on in every case, so the window still handles it itself.
    return QObject::eventFilter(watched, event);
}

namespace kvm::windowctl {

// A plain WANBaseWindowController yields "quenrak_window_state_WANBaseWindowController". Windows
// whose controllers share a class share one entry, and the last save wins.
QString windowStateKey(const QObject* controller) {
    return QStringLiteral("quenrak_window_state_%1").arg(QLatin1String(controller->metaObject()->className()));
}

bool restoreWindowState(const QObject* controller, QWidget* window) {
    if (!window) return false;
    const QString saved = kvm::defaults::standardUserDefaults().value(windowStateKey(controller)).toString();
    // Unreadable bytes make restoreGeometry return false, which falls through to centring like a
    // missing entry.
    if (!saved.isEmpty() && window->restoreGeometry(QByteArray::fromBase64(saved.toLatin1()))) return true;
    // The whole primary screen, its own origin not added.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize area = screen->geometry().size();
        const QSize frame = window->frameGeometry().size();
        // An 800 by 600 frame on a 1920 by 1080 screen moves to (560, 240).
        window->move(int((area.width() - frame.width()) * 0.5), int((area.height() - frame.height()) * 0.5));
    }
    return false;
}

void saveWindowState(const QObject* controller, const QWidget* window) {
    if (!window) return;
    kvm::defaults::standardUserDefaults().setValue(windowStateKey(controller),
                                                   QString::fromLatin1(window->saveGeometry().toBase64()));
}

// The name is not a declared property, so Qt keeps the value as a dynamic one on the object
// itself; setting an invalid QVariant removes it.
QVariant bizKey(const QObject* controller) { return controller->property(kBizKeyProperty); }

void setBizKey(QObject* controller, const QVariant& key) { controller->setProperty(kBizKeyProperty, key); }

}  // namespace kvm::windowctl
