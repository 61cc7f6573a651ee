// What stands between a page of the web container and the account's web
// container module: the page object ("AppInterceptor"), the wrapper that
// carries the module's answers back to the page's callback, and the
// request interceptor of these views.
//
// The page object hands out the user profile and the environment and turns
// each page request into a module request: the data text percent-decoded,
// split at "&" and "=" into a map written as compact JSON, and "ajax" in the
// method read as "openapi". Requests are logged by module and method only,
// at debug level: their data can hold contact details and search terms.
//
// GUI thread; the wrapper's `call` any thread.
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/kv_web_callbacks.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_local_handler_dispatcher.h"
#include "UI/Components/Zorvel/H5/kv_web_request_represent.h"
#include "bridge/records/wan_account.h"
#include "bridge/web_container/wan_web_container_module.h"

namespace zorvel {

class KVWebContainerInterceptor final : public BridgeObject {
    Q_OBJECT
public:
    // Keeps the account and its module, makes the canned-answer table and
    // the local-operation handler and registers that handler with the
    // module (in place of any registered before).
    KVWebContainerInterceptor(WANAccount account, std::shared_ptr<WANWebContainerModule> module,
                              std::shared_ptr<WebContainerWindows> windows = nullptr, QObject* parent = nullptr);

    const WANAccount& account() const { return account_; }
    const std::shared_ptr<WANWebContainerModule>& containerModule() const { return containerModule_; }
    const KVWebContactRequestMock& mockManager() const { return mockManager_; }
    const std::shared_ptr<KVWebContactLocalHanlderDispatcher>& localHandleDispatcher() const {
        return localHandleDispatcher_;
    }

    QVariantMap callbackParameters() const override;

    // The percent-decoded data split into a map, as compact JSON; empty when
    // the data holds an invalid escape.
    static QString paramsText(const QString& data);
    // The data text percent-decoded as UTF-8; none for an invalid escape or
    // bytes that are no UTF-8.
    static std::optional<QString> urlDecoded(const QString& text);
    // "ajax" replaced by "openapi" (case-sensitive).
    static QString requestMethod(const QString& method);
    // A profile as pages read it: "aliases" parsed (left out when it is no
    // JSON).
    static QVariantMap pageProfile(const QVariantMap& profile);
    // The module's page profile with "lang" added.
    static QVariantMap userProfile(const QVariantMap& profile, const QString& language);

public slots:
    QVariantMap getUserProfile();
    QVariant getEnvironment();
    // `callback` is the number of the page function that hears the answers.
    void ajaxRequestWithModuleMethodDataCallback(const QString& module, const QString& method, const QString& data,
                                                 int callback);

private:
    WANAccount account_;
    std::shared_ptr<WANWebContainerModule> containerModule_;
    KVWebContactRequestMock mockManager_;
    std::shared_ptr<KVWebContactLocalHanlderDispatcher> localHandleDispatcher_;
};

// Carries the module's answers to the page function, each as one text, on
// the GUI thread in the order of the calls.
class KVWebAjaxCallbackWrapper final : public WANAjaxCallback {
public:
    static std::shared_ptr<KVWebAjaxCallbackWrapper> callback(BridgeObject* object, int functionId);
    KVWebAjaxCallbackWrapper(BridgeObject* object, int functionId);

    void call(const QString& text) override;

    double requestStartTime = 0;  // seconds since 1970
    QString requestMethod;

private:
    PageFunction jsCallback_;
};

// The request interceptor of the container's views. A page of ours loads
// only what we ship (our scheme) and `data:` addresses: a file it names
// that is missing is "not found", never fetched from another host.
class KVWebContainerResourceLoadInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    // Whether a request for `url` from a document at `firstParty` may go out.
    static bool allows(const QUrl& url, const QUrl& firstParty);
};

}  // namespace zorvel
