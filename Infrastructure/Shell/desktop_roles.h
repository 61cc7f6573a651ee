// The desktop's side of two general preferences, as the settings centre
// asks for it: launch at login and being the desktop's mail client. The
// shell installs the desktop's own; without one both read false. GUI thread.
#pragma once

#include <QObject>
#include <functional>

namespace biz {

class DesktopRoles {
public:
    virtual ~DesktopRoles() = default;
    virtual bool launchAtLogin() const = 0;
    // `launchAtLogin`, answered later on this thread, exactly once, and
    // never after `context` is gone; a desktop that reads files does so off
    // this thread.
    virtual void queryLaunchAtLogin(QObject* context, std::function<void(bool)> done) const {
        if (!done) return;
        QMetaObject::invokeMethod(context, [done, on = launchAtLogin()] { done(on); }, Qt::QueuedConnection);
    }
    // False when the entry could not be written or removed.
    virtual bool setLaunchAtLogin(bool on) = 0;
    // Waits for the desktop's answer; `queryDefaultMailClient` does not.
    virtual bool isDefaultMailClient() const = 0;
    // `done` hears the answer later on this thread, exactly once, and never
    // after `context` is gone.
    virtual void queryDefaultMailClient(QObject* context, std::function<void(bool)> done) const = 0;
    virtual bool setDefaultMailClient(bool on) = 0;
};

}  // namespace biz
