// The application's own URL router: screens that offer a create action
// open an application address ("quenrak://mail/create") here instead of
// knowing the editor windows. Addresses match exactly, query and fragment
// aside; a later registration of an address replaces the earlier handler.
// Registrations stay for the process. Main thread.
#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace biz {

class UrlRouter {
public:
    // The parameters are the address's query items, then `userInfo`.
    using Handler = std::function<void(const QVariantMap& parameters)>;

    static UrlRouter& shared();

    void registerURLPattern(const QString& pattern, Handler handler);
    // True when a handler ran.
    bool openURL(const QString& url, const QVariantMap& userInfo = {}) const;
    bool canOpenURL(const QString& url) const;

private:
    static QString routeOf(const QString& url);

    QHash<QString, Handler> routes_;
};

}  // namespace biz
