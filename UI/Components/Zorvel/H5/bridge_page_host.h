// How a page of ours and native code meet. A `BridgePageHost` watches one
// web page and holds the native objects bound under global names ("App",
// "debug", "AppInterceptor", "client", "markdownHelper"), each with the
// grant a page needs before it may be given that object.
//
// The objects live in a `QWebChannel` of the application's script world;
// the page's own world sees neither them nor the channel, and main-world
// script is off in these views. The channel with objects is set only once
// the main frame has loaded an address the page policy grants
// (`PagePolicy::GrantFor` for the host's view), with only the granted
// objects in it, and at every navigation it gives way to a channel with no
// object at all. Every call that reaches an object asks the
// policy again for the address the main frame shows then (`mayCall`), so a
// message that outlives its page, or comes from anywhere else, is refused.
//
// On each attach the bootstrap script ("QSHBridgeUtil") runs in the
// application world: it exposes the channel's objects as globals, keeps the
// page functions handed to native calls under numbers (a function cannot
// cross the channel) and calls them when the object's `callbackAnswered`
// signal names their number. The page's own scripts (pages hold no inline
// script) run after it, once per document, and start with
// `QSHBridgeUtil.onReady(function () { ... })`.
//
// GUI thread, apart from `BridgeObject::answerCallback` and `dropCallback`.
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include "web_container/policy/page_policy.h"

class QWebChannel;

namespace zorvel {

class BridgePageHost;

// A native object a page's script may call. Its page-callable methods are
// public slots; each begins by asking `mayCall()`.
class BridgeObject : public QObject {
    Q_OBJECT
    // For each method that takes a page function, the index of that
    // argument; the bootstrap hands the native side a number in its place.
    Q_PROPERTY(QVariantMap callbackParameters READ callbackParameters CONSTANT)

public:
    explicit BridgeObject(QObject* parent = nullptr);
    ~BridgeObject() override;

    // True while the object is bound in a host whose main frame shows a page
    // that may be given this object.
    bool mayCall() const;
    BridgePageHost* host() const { return host_; }

    // Calls the page function kept under `id` with `value`: posted to the GUI
    // thread, in the order of the calls made from one thread; dropped once
    // the object is gone. Any thread (the object is only looked at on the
    // GUI thread).
    static void answerCallback(const QPointer<BridgeObject>& object, int id, const QVariant& value);
    // The page may forget the function kept under `id`. Any thread.
    static void dropCallback(const QPointer<BridgeObject>& object, int id);

    virtual QVariantMap callbackParameters() const { return {}; }

signals:
    void callbackAnswered(int id, const QVariant& value);
    void callbackDropped(int id);

private:
    friend class BridgePageHost;
    QPointer<BridgePageHost> host_;
    wan::PageGrant grant_ = wan::kGrantNothing;
};

class BridgePageHost final : public QObject {
    Q_OBJECT
public:
    // Watches `page` (not owned; the host should not outlive it) shown in a
    // view of kind `view`; turns main-world script off in it.
    BridgePageHost(QWebEnginePage* page, wan::PageView view, wan::PagePolicy policy, QObject* parent = nullptr);
    ~BridgePageHost() override;

    // Binds `object` (not owned) under `name` for pages granted `grant`,
    // replacing what was bound there; a page already attached is given it
    // at once. `unbind` takes the name away ("no object under the name").
    void bind(const QString& name, BridgeObject* object, wan::PageGrant grant);
    void unbind(const QString& name);
    BridgeObject* boundObject(const QString& name) const;

    // A script of the page, run in the application world once per document
    // after the bootstrap.
    void addPageScript(const QString& source);

    QWebEnginePage* page() const { return page_; }
    wan::PageView view() const { return view_; }
    const wan::PagePolicy& policy() const { return policy_; }
    bool isAttached() const { return channel_ != nullptr; }
    // Whether a call on an object of grant `grant` may go through now.
    bool mayCall(wan::PageGrant grant) const;

signals:
    // The channel was set (after the bootstrap started) and taken away.
    void attached();
    void detached();

private:
    friend class BridgeObject;
    struct Binding {
        QPointer<BridgeObject> object;
        wan::PageGrant grant;
    };

    void onLoadFinished(bool ok);
    void onUrlChanged(const QUrl& url);
    uint32_t grantNow() const;
    bool holds(const BridgeObject* object) const;
    void attach();
    void detach();

    QPointer<QWebEnginePage> page_;
    wan::PageView view_;
    wan::PagePolicy policy_;
    QMap<QString, Binding> bindings_;
    QStringList pageScripts_;
    QWebChannel* channel_ = nullptr;
    QWebChannel* idleChannel_ = nullptr;
};

// The bootstrap: the channel's client script and "QSHBridgeUtil".
QString bridgeBootstrapScript();

// The text of a script or page the program ships (a resource path); empty,
// with a log line, when it is missing.
QString resourceText(const QString& path);

}  // namespace zorvel
