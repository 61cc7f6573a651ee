// What the screens of the web container implement for the core to call:
// the answer of one page request (`WANAjaxCallback`, a text;
// `WANWebIntCallback`, a number), the compose window's delegate, a listener
// of the notifications pages follow, and the handler of the local
// operations only the desktop can do (reply, forward, write, view, the
// contact editor).
//
// `coreOf` gives the core's callback object over a screen object: the same
// one while the core holds it (a listener added is the one removed), null
// for null; it keeps the screen object alive for as long as the core keeps
// it. The core calls on its own threads (a handler's answer on the
// handler's, local operations and web answers on "main", a notification on
// the thread that posted it) and nothing here changes threads: a screen
// object that touches widgets moves to the GUI thread itself. Rows cross as
// new wrappers, a null row as a null wrapper.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_mail.h"

namespace zorvel_gen {
class AjaxCallback;
class LocalOperationHandler;
class WebComposeDelegate;
class WebIntCallback;
class WebModuleNotificationListener;
}  // namespace zorvel_gen

class WANAjaxCallback {
public:
    virtual ~WANAjaxCallback() = default;
    // One answer text: once per request, or once per event of a
    // registered request.
    virtual void call(const QString& text) = 0;
    static std::shared_ptr<zorvel_gen::AjaxCallback> coreOf(const std::shared_ptr<WANAjaxCallback>& callback);
};

class WANWebIntCallback {
public:
    virtual ~WANWebIntCallback() = default;
    // qint32, not the qint64 other numbers cross as: the core's callback
    // carries a 32-bit count, which this passes on unchanged.
    virtual void call(qint32 value) = 0;
    static std::shared_ptr<zorvel_gen::WebIntCallback> coreOf(const std::shared_ptr<WANWebIntCallback>& callback);
};

class WANWebComposeDelegate {
public:
    virtual ~WANWebComposeDelegate() = default;
    // The page is about to send or save; called within the page's request.
    virtual void beforeSend() = 0;
    // A save the page asked for has ended.
    virtual void composeDone() = 0;
    static std::shared_ptr<zorvel_gen::WebComposeDelegate> coreOf(const std::shared_ptr<WANWebComposeDelegate>& delegate);
};

class WANWebModuleNotificationListener {
public:
    virtual ~WANWebModuleNotificationListener() = default;
    virtual void onNotification(const QString& name, const QString& msg) = 0;
    static std::shared_ptr<zorvel_gen::WebModuleNotificationListener> coreOf(
        const std::shared_ptr<WANWebModuleNotificationListener>& listener);
};

class WANLocalOperationHandler {
public:
    virtual ~WANLocalOperationHandler() = default;
    virtual void ReplayMail(const WANMail& mail, bool replyAll) = 0;
    virtual void ForwardMail(const WANMail& mail) = 0;
    // A null attendee: the page named no recipient.
    virtual void WriteMail(const WANAttendee& attendee) = 0;
    virtual void ViewMail(const WANMail& mail) = 0;
    // A null contact: the page named none.
    virtual void EditContact(const WANContact& contact) = 0;
    virtual void AddContact() = 0;
    virtual void CreateContact() = 0;
    static std::shared_ptr<zorvel_gen::LocalOperationHandler> coreOf(const std::shared_ptr<WANLocalOperationHandler>& handler);
};
