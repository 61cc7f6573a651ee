// The mail-filter page ("quenrak://pages/mail_filter/index.html") in a view
// of its own, which the preferences window's `onTest` shows in a window of
// its own. No control of that window sends it, so no user reaches the page:
// the client has no rules editor, and the page only says that filters are
// set in web mail. The controller makes the account's web container page
// object (registering its local-operation handler with the module) but
// binds nothing into the page. GUI thread.
#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"
#include "UI/Components/Zorvel/H5/kv_web_container_interceptor.h"

class QWebEngineProfile;

namespace zorvel {

inline constexpr char kMailFilterPageUrl[] = "quenrak://pages/mail_filter/index.html";

class WANCotainerWebView final : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;
public slots:
    void onRecorvey() {}
};

class WANContainerWebViewController final : public QWidget {
    Q_OBJECT
public:
    explicit WANContainerWebViewController(WebContactServices services, QWebEngineProfile* profile = nullptr,
                                           QWidget* parent = nullptr);
    ~WANContainerWebViewController() override;
    // The page in a window of its own, deleted when it closes.
    static WANContainerWebViewController* showInWindow(WebContactServices services = {},
                                                       QWebEngineProfile* profile = nullptr);

    WANCotainerWebView* webview() const { return webview_; }
    BridgePageHost* bridgeHost() const { return host_; }
    const std::shared_ptr<WANWebContainerModule>& containerModule() const { return containerModule_; }
    KVWebContainerInterceptor* interceptor() const { return interceptor_.get(); }

private:
    WANCotainerWebView* webview_ = nullptr;
    BridgePageHost* host_ = nullptr;
    QWebEngineUrlSchemeHandler* pages_ = nullptr;
    std::shared_ptr<WANWebContainerModule> containerModule_;
    std::unique_ptr<KVWebContainerInterceptor> interceptor_;
};

}  // namespace zorvel
