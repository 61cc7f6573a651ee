// The controller of an ordinary window. It remembers the window's frame per
// controller class across launches, holds Ctrl+W while its window is the
// active one, and tells the page tracker when the window becomes and stops
// being active. Free functions give the same frame memory (centring on the
// primary screen when nothing is remembered) and a business key to any
// controller object. GUI thread.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

// Told when a page (a window's controller) appears and disappears. The
// product ships no analytics service: the default tracker only logs.
class WANPageTracker {
public:
    virtual ~WANPageTracker() = default;
    virtual void pageAppear(const QObject* page) = 0;
    virtual void pageDisappear(const QObject* page) = 0;
};
WANPageTracker& pageTracker();
// Installs a tracker (null: the logging one again).
void setPageTracker(std::shared_ptr<WANPageTracker> tracker);

// The process's hot keys, one registration per identifier: registering an
// identifier again replaces the earlier registration. A hot key fires
// while its window is the active window.
class KVMHotKeyCenter {
public:
    static KVMHotKeyCenter& shared();
    void registerHotKey(const QString& identifier, const QKeySequence& keys, QWidget* window,
                        std::function<void()> action);
    void unregisterHotKey(const QString& identifier);
    // The window holding the identifier's hot key; null when none.
    QWidget* windowOfHotKey(const QString& identifier) const;
};

class WANBaseWindowController : public QObject {
    Q_OBJECT

public:
    static inline const QString kCloseWindowHotKey = QStringLiteral("values.HotKey.closeWindow");

    // The controller becomes a child of its window and goes with it.
    explicit WANBaseWindowController(QWidget* window);
    QWidget* window() const { return window_; }

    // Call once the window is built: restores its frame and lets a
    // double click on a base window's title strip zoom it.
    void windowDidLoad();
    void windowDidBecomeKey();
    void windowDidResignKey();
    void windowWillClose();

    // Closes the window through its usual close checks (it may refuse).
    void performClose();
    // Gives up the hot key, then closes the window without asking it.
    void close();
    void registerHotKeys();
    void unregisterHotkeys();
    void toggleCloseWindow();
    // Applies the remembered frame; with none the window stays as built.
    virtual void restoreWindowState();
    void saveWindowState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool key_ = false;
};

// A window's controller that adds nothing of its own: the object the frame
// memory and the business key below hang on. It goes with its window.
class KVMViewContainerWindowController : public QObject {
    Q_OBJECT

public:
    explicit KVMViewContainerWindowController(QWidget* window) : QObject(window), window_(window) {}
    QWidget* window() const { return window_; }
    void windowDidLoad() {}

private:
    QPointer<QWidget> window_;
};

namespace kvm::windowctl {
// There is no moving of a window's title-bar buttons here: on this desktop
// the window manager draws and places them, out of the program's reach.
//
// The key a controller's frame is remembered under: the runtime class name
// (a subclass declaring Q_OBJECT has its own entry).
QString windowStateKey(const QObject* controller);
// Applies the frame remembered for the controller to the window; with
// none (or one that cannot be read) the window is centred on the primary
// screen. True when a remembered frame was applied.
bool restoreWindowState(const QObject* controller, QWidget* window);
void saveWindowState(const QObject* controller, const QWidget* window);
// Any value attached to a controller; invalid until set.
QVariant bizKey(const QObject* controller);
void setBizKey(QObject* controller, const QVariant& key);
}  // namespace kvm::windowctl
