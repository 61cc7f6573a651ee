// The two system-wide keys: the activation key (brings the main window
// forward from any application) and the debug key (reveals the developer
// menu). Their combinations are in the store (portable `QKeySequence` text
// under "values.HotKey.globalActive" and "values.HotKey.globalDebug"); the
// first run stores the debug key (unless another program holds it, in
// the skeleton form), and the
// activation key only when the user has not turned it off (by default it
// is off). `keyChanged` re-registers a key after the preferences changed
// it; clearing the activation key turns it off. The keys themselves are
// grabbed through a `Grabber` (the X server's, in the program).
//
// A combination is stored as `QKeySequence` portable text ("Ctrl+Shift+A";
// Command reads Ctrl, Control Meta, Option Alt), not as a dictionary of a
// virtual key code and modifier flags: those numbers are another desktop's
// own, which neither X nor Qt can turn back into a key. The navigation keys
// and the preferences' recorders store the same form.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QSettings>
#include <memory>

namespace biz {

// One manager for both forms of the main window, made by the shell. Its
// release of the keys is its destructor, the two toggles are one
// `pressed(id)` that signals the one pressed, and the taken-check of a
// combination is the grabber's `taken`, which knows the desktop's grabs.
class GlobalHotkeys : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kActiveKeyPath = "values.HotKey.globalActive";
    static constexpr const char* kDebugKeyPath = "values.HotKey.globalDebug";
    static constexpr const char* kInitialisedKey = "values.isInitialed";
    static constexpr const char* kActiveDisabledKey = "kGlobalActiveHotKeyDisabledKey";
    static constexpr const char* kFirstActiveKeys = "Ctrl+Shift+A";
    static constexpr const char* kFirstDebugKeys = "Meta+Ctrl+Alt+Shift+D";

    class Grabber {
    public:
        virtual ~Grabber() = default;
        // False when the keys are taken by another program (or cannot be
        // grabbed at all).
        virtual bool grab(const QString& id, const QKeySequence& keys) = 0;
        virtual void release(const QString& id) = 0;
        // Whether another program holds the keys.
        virtual bool taken(const QKeySequence& keys) = 0;
    };

    GlobalHotkeys(std::shared_ptr<QSettings> store, std::shared_ptr<Grabber> grabber, QObject* parent = nullptr);
    ~GlobalHotkeys() override;

    // The first-run debug key of each form of the main window: the
    // skeleton's, stored unless another program holds it, and the
    // navigator's, stored as it is. The navigator form answers the debug
    // key too: its developer menu holds the one way back to the skeleton
    // form, which no user could reach otherwise.
    struct FirstRun {
        const char* debugKeys;
        bool debugEvenIfTaken;
    };
    static constexpr FirstRun kSkeletonFirstRun{kFirstDebugKeys, false};
    static constexpr FirstRun kNavigatorFirstRun{"Ctrl+Shift+D", true};

    // First-run values (once for the user, whichever form runs first),
    // then both keys registered from the store.
    void registerHotKeys(const FirstRun& firstRun = kSkeletonFirstRun);
    // The store's value at a key path changed (the preferences' recorders).
    void keyChanged(const QString& keyPath);
    // The grabber's report of a pressed key.
    void pressed(const QString& id);

signals:
    void activeToggled();
    void debugToggled();

private:
    std::shared_ptr<QSettings> store_;
    std::shared_ptr<Grabber> grabber_;
};

}  // namespace biz
