/*
 * Holds system-wide keys as X key grabs on the root window and reports their presses by id.
 * `translate` turns a Qt combination into a keycode and modifier mask, `grabKey` and `ungrabKey`
 * talk to the server, and `grabs_` records what each id should hold. That record survives a pause,
 * during which the server holds none of the keys.
 */
#include "Biz/Desktop/xcb_hotkey_grabber.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace biz {

namespace {

// Caps Lock and the usual Num Lock modifier: a grab holds with either on.
constexpr uint16_t kXcbLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Letters map to the lowercase keysyms, Shift being carried in the modifiers: `Key_C` gives 0x61 +
// 2 = 0x63, and `Key_F5` gives 0xffbe + 4 = 0xffc2. A result of 0 marks a key that is not
// supported.
uint32_t xcbKeysymOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x61 + uint32_t(qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + uint32_t(qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) return 0xffbe + uint32_t(qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Space) return 0x20;
    return 0;
}

}  // namespace

XcbHotkeyGrabber::XcbHotkeyGrabber(xcb_connection_t* connection) : connection_(connection) {
    if (!connection_) return;
    symbols_ = xcb_key_symbols_alloc(connection_);
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Only the first screen's root is used; without one `root_` stays 0 and `translate` refuses
    // every combination.
    if (screens.rem > 0) root_ = screens.data->root;
}

XcbHotkeyGrabber::~XcbHotkeyGrabber() {
    for (const Key& key : grabs_) ungrabKey(key);
    if (connection_) xcb_flush(connection_);
    if (symbols_) xcb_key_symbols_free(symbols_);
}

bool XcbHotkeyGrabber::translate(const QKeySequence& keys, Key& key) const {
    // Only a single chord can be grabbed: an empty sequence and a two-step one such as "Ctrl+K,
    // Ctrl+C" are both refused.
    if (!symbols_ || !root_ || keys.count() != 1) return false;
    const QKeyCombination combination = keys[0];
    const uint32_t keysym = xcbKeysymOf(combination.key());
    if (!keysym) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    if (!codes) return false;
    // The list ends with a zero keycode, so a zero in first place means that no key produces the
    // symbol. The caller owns the list and must free it.
    key.code = codes[0];
    std::free(codes);
    if (!key.code) return false;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    key.modifiers = 0;
    // Ctrl+Shift+A gives Control (4) and Shift (1), so 5.
    if (modifiers & Qt::ShiftModifier) key.modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) key.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) key.modifiers |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) key.modifiers |= XCB_MOD_MASK_4;
    return true;
}

bool XcbHotkeyGrabber::grabKey(const Key& key) {
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i) {
        // X matches a grab's modifiers exactly, so each lock state needs its own grab: modifiers 5
        // go out as 5, 7, 21 and 23.
        cookies[i] = xcb_grab_key_checked(connection_, 1, root_, uint16_t(key.modifiers | kXcbLockMasks[i]), key.code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    // Runs through all four cookies even after a refusal, because each error has to be collected
    // and freed.
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            // BadAccess: another client holds the key; any other error is a
            // key that cannot be grabbed either.
            refused = true;
            std::free(error);
        }
    }
    // One refusal undoes the grabs that succeeded, so a key is held in all lock states or in none.
    if (refused) ungrabKey(key);
    return !refused;
}

void XcbHotkeyGrabber::ungrabKey(const Key& key) {
    if (!connection_) return;
    // Waited for, so that the key is free for others once this returns.
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_ungrab_key_checked(connection_, key.code, root_, uint16_t(key.modifiers | kXcbLockMasks[i]));
    // The check returns null on success, which `free` accepts.
    for (auto cookie : cookies) std::free(xcb_request_check(connection_, cookie));
}

bool XcbHotkeyGrabber::grab(const QString& id, const QKeySequence& keys) {
    // The id's former key goes first, so after a failed grab the id holds nothing.
    release(id);
    Key key;
    if (!translate(keys, key)) return false;
    // While paused the key is only recorded; `setPaused(false)` grabs it.
    if (!paused_ && !grabKey(key)) return false;
    grabs_.insert(id, key);
    return true;
}

void XcbHotkeyGrabber::release(const QString& id) {
    const auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    if (!paused_) ungrabKey(*it);
    grabs_.erase(it);
}

bool XcbHotkeyGrabber::taken(const QKeySequence& keys) {
    Key key;
    // A combination that cannot be translated could not be grabbed either, so it counts as taken.
    if (!translate(keys, key)) return true;
    // Our own keys must be found before the probe below: the server lets the same client grab a
    // key again, and the `ungrabKey` after it would then drop the live grab.
    for (const Key& held : grabs_) {
        if (held.code == key.code && held.modifiers == key.modifiers) return false;  // ours
    }
    if (!grabKey(key)) return true;
    ungrabKey(key);
    return false;
}

void XcbHotkeyGrabber::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (const Key& key : grabs_) {
        if (paused) {
            ungrabKey(key);
        } else {
            grabKey(key);
        }
    }
}

bool XcbHotkeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || paused_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off before the type
    // is compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Removes the lock bits that `grabKey` added, so that a state of 23 compares equal to the
    // stored 5.
    const uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
        if (it->code == press->detail && it->modifiers == state) {
            if (pressed_) pressed_(it.key());
            return true;
        }
    }
    return false;
}

}  // namespace biz
