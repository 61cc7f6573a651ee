#include "Infrastructure/Shell/url_router.h"

#include <QUrl>
#include <QUrlQuery>

namespace biz {

UrlRouter& UrlRouter::shared() {
    // Allocated and never deleted, so the table outlives the destruction of other statics at exit.
    static UrlRouter* const router = new UrlRouter;
    return *router;
}

QString UrlRouter::routeOf(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid()) return {};
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

void UrlRouter::registerURLPattern(const QString& pattern, Handler handler) {
    const QString route = routeOf(pattern);
    if (route.isEmpty() || !handler) return;
    routes_.insert(route, std::move(handler));
}

bool UrlRouter::openURL(const QString& url, const QVariantMap& userInfo) const {
    const auto found = routes_.constFind(routeOf(url));
    if (found == routes_.constEnd()) return false;
    QVariantMap parameters;
    for (const auto& item : QUrlQuery(QUrl(url)).queryItems(QUrl::FullyDecoded)) parameters.insert(item.first, item.second);
    // Inserted after the query items, so a `userInfo` entry replaces a query item of the same
    // name.
    for (auto it = userInfo.constBegin(); it != userInfo.constEnd(); ++it) parameters.insert(it.key(), it.value());
    // A copy: the handler may register routes of its own.
    const Handler handler = found.value();
    handler(parameters);
    return true;
}

bool UrlRouter::canOpenURL(const QString& url) const { return routes_.contains(routeOf(url)); }

}  // namespace biz
