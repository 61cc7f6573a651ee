#include "bridge/presenters/wan_session_list_presenter.h"

#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"

// The forwarders that follow the rules are generated
// (wan_session_list_presenter_ops.cpp, from wan_session_list_presenter.proxy.json);
// here are a row's send date and the presenter's one search proxy.

using bridge::guarded;
using bridge::need;

QDateTime WANSessionListViewModel::sendDate() {
    return guarded("sendDate", [&] {
        const auto since = need(core_)->sendDate().time_since_epoch();
        const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    });
}

std::shared_ptr<WANSessionSearchController> WANSessionListPresenter::searchController() {
    auto core = guarded("searchController", [&] { return need(core_)->searchController(); });
    return bridge::proxyOf<WANSessionSearchController>(core);
}
