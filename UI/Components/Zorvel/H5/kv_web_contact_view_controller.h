// The contacts section of the main window: our page
// "quenrak://pages/contacts/index.html" in a web view, with the web
// container's page object bound as "AppInterceptor" (in listed main frames
// only, as every bridge object). The page reads the contacts through its own
// requests; the native side keeps the account's contact folders refreshed
// and serves the main window's page commands.
//
// `KVWebContactController` holds the decisions without a widget; the widget
// `KVWebContactViewController` shows the page and forwards to it. GUI
// thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/Shell/skeleton_page.h"
#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/kv_web_container_interceptor.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"
#include "bridge/web_container/wan_web_callbacks.h"
#include "bridge/web_container/wan_web_container_module.h"

class QWebEngineView;
class QWebEngineProfile;

namespace zorvel {

class QuenrakPagesSchemeHandler;

// What the contacts section needs of the contacts kit and the folder module.
class ContactsKit {
public:
    virtual ~ContactsKit() = default;
    virtual QList<WANFolder> contactFolders(const WANAccount& account) = 0;
    // Success and failure are not heard.
    virtual void refreshContactInFolders(const QList<WANFolder>& folders, const WANAccount& account) = 0;
};

// The running program's kit: the folder module's contact folders and the
// contact module's refresh (nothing while the core has not set them up).
std::shared_ptr<ContactsKit> coreContactsKit();

// What the section takes from the rest of the program; each has a default
// that reads the running program.
struct WebContactServices {
    std::shared_ptr<ContactsKit> contacts;
    // The first account of the account module, looked up at each ask.
    std::function<std::optional<WANAccount>()> firstAccount;
    // The account's web container module.
    std::function<std::shared_ptr<WANWebContainerModule>(const WANAccount&)> containerModule;
    // Opens an application address ("quenrak://contact/create").
    std::function<void(const QString&)> openURL;
    std::shared_ptr<WebContainerWindows> windows;
};

inline constexpr char kContactsPageUrl[] = "quenrak://pages/contacts/index.html";
inline constexpr char kContactCreateUrl[] = "quenrak://contact/create";

class KVWebContactController : public QObject {
    Q_OBJECT
public:
    explicit KVWebContactController(WebContactServices services, QObject* parent = nullptr);
    ~KVWebContactController() override;

    // Refreshes the account's contact folders but "all", five at a time.
    void syncDataForAccount(const WANAccount& account);
    void syncFirstAccount();

    // The main window's commands.
    void willShowPage() { syncFirstAccount(); }
    void onCreateNew();
    // Refreshes, reloads the page (`reload`) and tells `finished` three
    // seconds later, whether the reload has ended or not.
    void onRefresh(std::function<void()> reload, std::function<void()> finished);

    // The page object, made for the first account when the controller is
    // made (none without an account or module).
    KVWebContainerInterceptor* interceptor() const { return interceptor_.get(); }
    const std::shared_ptr<WANWebContainerModule>& containerModule() const { return containerModule_; }

    static constexpr int kFoldersPerRefresh = 5;
    static constexpr qint64 kRefreshNoticeMs = 3000;

private:
    WebContactServices services_;
    std::shared_ptr<WANWebContainerModule> containerModule_;
    std::unique_ptr<KVWebContainerInterceptor> interceptor_;
    // Writes the module's notices to the log; nothing else hears them.
    std::shared_ptr<WANWebModuleNotificationListener> notices_;
};

class KVWebContactViewController final : public QWidget, public biz::SkeletonPage {
    Q_OBJECT
public:
    // Shows the page in `profile` (the program's own when none), whose
    // "quenrak" handler the view installs when it has none.
    explicit KVWebContactViewController(WebContactServices services, QWebEngineProfile* profile = nullptr,
                                        QWidget* parent = nullptr);
    ~KVWebContactViewController() override;

    QWidget* mainView() override { return this; }
    QIcon normalIcon() const override;
    QIcon highlightedIcon() const override;
    // The same icons without a page: the main window's docker shows them
    // before the page (and its web engine) is made.
    static QIcon dockerIcon(bool highlighted);
    void willShowPage() override { controller_.willShowPage(); }
    void onCreateNew() override { controller_.onCreateNew(); }
    void onRefresh() override;

    KVWebContactController& controller() { return controller_; }
    QWebEngineView* webView() const { return webView_; }
    BridgePageHost* bridgeHost() const { return host_; }

    // The style rule added on every finished load.
    static QString injectCSSScript();

private:
    void loadIndex();
    void injectCSS();

    KVWebContactController controller_;
    QWebEngineView* webView_ = nullptr;
    BridgePageHost* host_ = nullptr;
    QuenrakPagesSchemeHandler* pages_ = nullptr;
};

}  // namespace zorvel
