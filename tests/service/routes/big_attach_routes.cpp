// "NetDiskGenerateBigAttach": the attachment id of a temporary-space item,
// "ba-" and the item id (scripted faults leave it out); and the download
// link of a big attachment on the web mail, which anyone holding the link
// may open: it serves the bytes of the attachment's drive item.
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"
#include "tests/service/service_state.h"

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
    router.add(Route{
        .name = "big_attach_link",
        .service = "webmail",
        .method = "GET",
        .pattern = "quenrak/openLinks/downloadMimeMetaDiskBigAttach",
        .policy = {.signature = SignaturePolicy::IfPresent, .checkTimestamp = false, .tokenRequired = false},
        .handler = [](const RouteRequest& r, ServiceState& s) {
            const std::string id = auth_support::param(r.request, "id");
            return s.with([&](StateData& d) {
                // A drive file of the item id, or the bytes uploaded for a
                // temporary item ("temp-" and the upload's id).
                const std::string* bytes = d.drive.bigAttachment(id);
                if (!bytes) return Reply::text(404, "no such attachment");
                return Reply::text(200, *bytes, "application/octet-stream");
            });
        }});
}

}  // namespace quenrak::testservice
