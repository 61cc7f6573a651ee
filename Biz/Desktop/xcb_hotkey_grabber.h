// Global keys on an X server: each key is grabbed on the root window, also
// with Caps Lock and Num Lock on; a grab the server refuses (BadAccess:
// another program holds the key) reports the key taken. Presses reach
// `pressed` through the application's native event filter (installed by
// the program on its own X connection). Wayland has no global keys: there
// the program makes no grabber.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QMap>
#include <QString>
#include <functional>

#include "Biz/Desktop/global_hotkeys.h"

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace biz {

class XcbHotkeyGrabber final : public GlobalHotkeys::Grabber, public QAbstractNativeEventFilter {
public:
    // The connection stays the caller's.
    explicit XcbHotkeyGrabber(xcb_connection_t* connection);
    ~XcbHotkeyGrabber() override;

    bool grab(const QString& id, const QKeySequence& keys) override;
    void release(const QString& id) override;
    bool taken(const QKeySequence& keys) override;
    // Paused grabs are released until resumed (while a shortcut records).
    void setPaused(bool paused);

    void setPressed(std::function<void(const QString& id)> pressed) { pressed_ = std::move(pressed); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Key {
        uint8_t code = 0;
        uint16_t modifiers = 0;
    };
    bool translate(const QKeySequence& keys, Key& key) const;
    bool grabKey(const Key& key);
    void ungrabKey(const Key& key);

    xcb_connection_t* connection_;
    _XCBKeySymbols* symbols_ = nullptr;
    uint32_t root_ = 0;
    QMap<QString, Key> grabs_;
    bool paused_ = false;
    std::function<void(const QString&)> pressed_;
};

}  // namespace biz
