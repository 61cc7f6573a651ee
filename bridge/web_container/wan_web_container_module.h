// `WANWebContainerModule`: the Qt face of one account's web container
// module, which answers what the service's pages and ours ask of the core:
// page requests (answered through the page's `WANAjaxCallback`, once, or
// once per event of a registered request), the user's profile and the
// configuration flags pages read, the notification listeners and the
// handler of local operations. The same proxy for the same module while it
// is held; the module of an address lives as long as the process.
//
// Calls run the core on the caller's thread and never change threads (the
// callbacks are the screens', see wan_web_callbacks.h). A throw in the core
// is logged and gives the empty value; a null module answers empty values.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>
#include <memory>

#include "bridge/records/wan_account.h"
#include "bridge/user/wan_user.h"
#include "bridge/web_container/wan_web_callbacks.h"

namespace zorvel_gen {
class WebContainerModule;
}

class WANWebContainerModule {
public:
    explicit WANWebContainerModule(std::shared_ptr<zorvel_gen::WebContainerModule> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();

    // The account's module, made on first use; null for a null account.
    static std::shared_ptr<WANWebContainerModule> webContainerModule(const WANAccount& account);
    // The module of the user's account; null without a user.
    static std::shared_ptr<WANWebContainerModule> webContainerModuleForUser(const WANUser& user);
    // The one proxy of a core module while it is held; null for null.
    static std::shared_ptr<WANWebContainerModule> fromCore(const std::shared_ptr<zorvel_gen::WebContainerModule>& core);
    const std::shared_ptr<zorvel_gen::WebContainerModule>& toCore() const { return core_; }

    // A null account: the module's own.
    void ajaxRequest(const WANAccount& account, const QString& module, const QString& method, const QString& params,
                     const std::shared_ptr<WANAjaxCallback>& callback);
    // Answers once per event until `unregisterModel` names the identifier.
    void invokeRequest(const QString& module, const QString& method, const QString& params,
                       const QString& identifier, const std::shared_ptr<WANAjaxCallback>& callback);
    void unregisterModel(const QString& module, const QString& method, const QString& identifier);
    // Texts by key ("aliases" a JSON array text).
    QVariantMap GetUserProfile();
    // `key` as the core's configuration key, narrowed to 32 bits; a value
    // it does not name sets "Default".
    void SetConfiguration(qint64 key, bool value);
    // The flags as one JSON object text.
    QString GetConfiguration();
    void AddNotificationListener(const std::shared_ptr<WANWebModuleNotificationListener>& listener);
    // The object added earlier: it hears nothing more.
    void RemoveNotificationListener(const std::shared_ptr<WANWebModuleNotificationListener>& listener);
    // In place of the handler registered before.
    void RegisterLocalHandler(const std::shared_ptr<WANLocalOperationHandler>& handler);

private:
    const std::shared_ptr<zorvel_gen::WebContainerModule> core_;
};
