/*
 * Decides when a web page gets a channel to native objects and when it loses it. A successful load
 * finish leads to `attach`, which asks the policy for the page's grant, registers the objects that
 * grant covers, swaps the channel in and runs the scripts. A new load, a dead renderer or an
 * address without a grant leads to `detach`, which puts the idle channel back. `channel_` alone
 * tells whether the page is attached. Binding or unbinding on an attached page goes through
 * `attach` again and so builds a fresh channel.
 */
#include "UI/Components/Zorvel/H5/bridge_page_host.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <functional>

namespace zorvel {

Q_LOGGING_CATEGORY(lcBridge, "quenrak.web.bridge")

namespace {

// Work for the GUI thread, dropped once `object` is gone. Posted to the
// application object so that posts from one thread keep their order.
void postToObject(const QPointer<BridgeObject>& object, std::function<void(BridgeObject&)> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [object, work = std::move(work)] {
            // Tested on the thread the object lives on, so it cannot be destroyed between the test
            // and the call.
            if (object) work(*object);
        },
        Qt::QueuedConnection);
}

}  // namespace

QString resourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcBridge) << "<WebBridge> missing script" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString bridgeBootstrapScript() {
    // Read once and kept for the life of the process. The newline keeps the last line of the
    // client script from running into the first of the bootstrap.
    static const QString script = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                                  QStringLiteral("\n") +
                                  resourceText(QStringLiteral(":/quenrak/scripts/bridge_bootstrap.js"));
    return script;
}

BridgeObject::BridgeObject(QObject* parent) : QObject(parent) {}

BridgeObject::~BridgeObject() = default;

bool BridgeObject::mayCall() const {
    // `grant_` is the grant of the latest `bind`, also for an object bound under several names.
    return host_ && host_->holds(this) && host_->mayCall(grant_);
}

void BridgeObject::answerCallback(const QPointer<BridgeObject>& object, int id, const QVariant& value) {
    postToObject(object, [id, value](BridgeObject& self) { emit self.callbackAnswered(id, value); });
}

void BridgeObject::dropCallback(const QPointer<BridgeObject>& object, int id) {
    postToObject(object, [id](BridgeObject& self) { emit self.callbackDropped(id); });
}

BridgePageHost::BridgePageHost(QWebEnginePage* page, wan::PageView view, wan::PagePolicy policy, QObject* parent)
    : QObject(parent), page_(page), view_(view), policy_(std::move(policy)) {
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // The engine's transport outlives a channel taken away with no other in
    // its place, and a message sent on it then brings the browser process
    // down; so a page that is not attached gets a channel with no object.
    idleChannel_ = new QWebChannel(this);
    page->setWebChannel(idleChannel_, QWebEngineScript::ApplicationWorld);
    // Of these four signals only `loadFinished` can attach.
    connect(page, &QWebEnginePage::loadStarted, this, [this] { detach(); });
    connect(page, &QWebEnginePage::urlChanged, this, &BridgePageHost::onUrlChanged);
    connect(page, &QWebEnginePage::loadFinished, this, &BridgePageHost::onLoadFinished);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { detach(); });
}

BridgePageHost::~BridgePageHost() {
    for (auto& binding : bindings_) {
        // An object bound since in another host keeps that host.
        if (binding.object && binding.object->host_ == this) binding.object->host_ = nullptr;
    }
    // Both channels are children of this host and die with it, so the page has to let go of them
    // first; a channel set by someone else stays.
    if (page_ && page_->webChannel() && (page_->webChannel() == channel_ || page_->webChannel() == idleChannel_)) {
        page_->setWebChannel(nullptr);
    }
}

void BridgePageHost::bind(const QString& name, BridgeObject* object, wan::PageGrant grant) {
    unbind(name);
    if (!object) return;
    bindings_.insert(name, Binding{object, grant});
    object->host_ = this;
    object->grant_ = grant;
    // Replacing a name on an attached page runs `attach` twice, once inside `unbind` and once
    // here.
    if (isAttached()) attach();
}

void BridgePageHost::unbind(const QString& name) {
    const auto it = bindings_.find(name);
    if (it == bindings_.end()) return;
    // Copied out because the erase destroys the binding that `it` points to.
    QPointer<BridgeObject> object = it->object;
    bindings_.erase(it);
    // An object bound under two names keeps its host until the second name goes too; `holds` must
    // therefore run after the erase.
    if (object && !holds(object) && object->host_ == this) object->host_ = nullptr;
    if (isAttached()) attach();
}

BridgeObject* BridgePageHost::boundObject(const QString& name) const {
    const auto it = bindings_.find(name);
    return it == bindings_.end() ? nullptr : it->object.data();
}

bool BridgePageHost::holds(const BridgeObject* object) const {
    for (const auto& binding : bindings_) {
        if (binding.object == object) return true;
    }
    return false;
}

void BridgePageHost::addPageScript(const QString& source) { pageScripts_.push_back(source); }

uint32_t BridgePageHost::grantNow() const {
    if (!page_) return wan::kGrantNothing;
    return policy_.GrantFor(view_, page_->url().toString(QUrl::FullyEncoded).toStdString());
}

bool BridgePageHost::mayCall(wan::PageGrant grant) const {
    if (!isAttached() || !page_) return false;
    return policy_.MayCall(view_, page_->url().toString(QUrl::FullyEncoded).toStdString(), grant);
}

void BridgePageHost::onLoadFinished(bool ok) {
    // A second finish report for an attached document builds no further channel.
    if (ok && !isAttached()) attach();
}

void BridgePageHost::onUrlChanged(const QUrl&) {
    // A change to an address that still has a grant leaves the channel standing.
    if (isAttached() && grantNow() == wan::kGrantNothing) detach();
}

void BridgePageHost::attach() {
    const uint32_t grant = grantNow();
    if (grant == wan::kGrantNothing) return detach();
    auto* channel = new QWebChannel(this);
    for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
        const wan::PageGrant needed = it->grant;
        // Grants are bit sets, and a page must have each bit an object needs. With a page grant of
        // 6, an object needing 2 is registered (6 & 2 is 2) and one needing 1 is not (6 & 1 is 0).
        if (it->object && needed != wan::kGrantNothing && (grant & needed) == needed) {
            channel->registerObject(it.key(), it->object.data());
        }
    }
    QWebChannel* previous = channel_;
    channel_ = channel;
    // The new channel is in place before the old one is let go, so the page is never without one.
    // The old one is deleted later because this may run inside a call that came through it.
    page_->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    if (previous) previous->deleteLater();

    // The page's scripts run once per document: a same-document navigation
    // attaches again but keeps the document and its globals. The engine may
    // report a load finished while the document is still being parsed, and
    // the scripts look for its elements: they wait until it is.
    QString script = bridgeBootstrapScript() + QStringLiteral("\nQSHBridgeUtil.start();\n") +
                     QStringLiteral("if (!QSHBridgeUtil.pageScriptsRan) {\nQSHBridgeUtil.pageScriptsRan = true;\n"
                                    "(function () {\nvar run = function () {\n");
    // Each source gets a function of its own, so that equal top-level names do not collide; the
    // newline before the closing brace ends a line comment on the source's last line.
    for (const QString& source : pageScripts_) {
        script += QStringLiteral(";(function () {\n") + source + QStringLiteral("\n})();\n");
    }
    script += QStringLiteral("};\nif (document.readyState === 'loading') {\n"
                             "document.addEventListener('DOMContentLoaded', run, {once: true});\n"
                             "} else {\nrun();\n}\n})();\n}\n");
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    emit attached();
}

void BridgePageHost::detach() {
    // Also reached when nothing is attached, as at a page's first load; `detached` is not emitted
    // then.
    if (!channel_) return;
    if (page_) page_->setWebChannel(idleChannel_, QWebEngineScript::ApplicationWorld);
    channel_->deleteLater();
    channel_ = nullptr;
    emit detached();
}

}  // namespace zorvel
