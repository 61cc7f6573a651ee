// "NetDiskGenerateBigAttach": the attachment id of a temporary-space item,
// "ba-" and the item id (scripted faults leave it out).
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

void addBigAttachRoutes(Router& router) {
    router.add(signedApiRoute(
        "big_attach_generate", "GET", "v2/cj/MMS2/NetDiskGenerateBigAttach",
        [](const RouteRequest& r, ServiceState&) {
            std::string item = auth_support::param(r.request, "itemId");
            if (item.empty()) {
                const auto data = auth_support::dataObject(r.request).value_or(nlohmann::json::object());
                item = auth_support::text(data, "itemId");
            }
            if (item.empty()) return Reply::result(400, "itemId missing");
            return Reply::success({{"attachId", "ba-" + item}});
        }));
}

}  // namespace quenrak::testservice
