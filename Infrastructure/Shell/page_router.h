// Binds the create addresses of the screens to the editors: a fresh
// compose window, a fresh event editor with no preset time (kept by the
// detached-window manager until its window closes, so it outlives the
// caller), a fresh contact editor with no contact. Each route opens a new,
// empty editor and ignores the parameters it is given.
//
// The UI layer makes one router for the main window, which holds it for
// its life. Its routes are registered once, when it is made; once it is
// gone they open nothing until another router registers them again.
// Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "Infrastructure/Shell/url_router.h"

namespace biz {

// Named as the shell's other objects in `biz` are (`UILayer`, `BizLayer`),
// without the interface classes' prefix.
class PageRouter : public QObject {
    Q_OBJECT

public:
    static constexpr char kMailCreate[] = "quenrak://mail/create";
    static constexpr char kCalendarCreate[] = "quenrak://calendar/create";
    static constexpr char kContactCreate[] = "quenrak://contact/create";

    // The editors' openers; a missing one opens nothing.
    struct Editors {
        // Makes and shows a compose window.
        std::function<void()> compose;
        // Makes and shows an event editor with no preset time; answers its
        // controller (the object that sees its window's close), or null.
        std::function<QObject*()> newEvent;
        // Shows the contact editor for a new contact under the title.
        std::function<void(const QString& title)> editContact;
    };

    explicit PageRouter(Editors editors, UrlRouter& router = UrlRouter::shared(), QObject* parent = nullptr);

    // Opens an address through the router the routes were registered with.
    bool open(const QString& url) const { return router_.openURL(url); }

private:
    void setup();

    Editors editors_;
    UrlRouter& router_;
};

}  // namespace biz
