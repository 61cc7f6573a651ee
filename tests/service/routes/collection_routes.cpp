// The analytics collection service's upload ("collection" base,
// "rest/ur"): the query must carry the configured keys, the multipart part
// "resources" must be a package that reads back with the configured
// dictionary; its event is recorded and {"success":"success"} answered.
// Anything else is refused with {"success":"fail"}. Scripted answers (a
// bare "success", a failure, a status 500, a stall, a drop) go through the
// route's fault scripts.
#include <string>

#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

const std::string* queryValue(const ParamList& query, const std::string& key) {
    for (const auto& [name, value] : query) {
        if (name == key) return &value;
    }
    return nullptr;
}

Reply refuse(const std::string& why) {
    Reply reply = Reply::json({{"success", "fail"}, {"reason", why}});
    return reply;
}

}  // namespace

void addCollectionRoutes(Router& router) {
    router.add(Route{
        .name = "CollectionUpload",
        .service = "collection",
        .method = "POST",
        .pattern = "rest/ur",
        .policy = RoutePolicy{.signature = SignaturePolicy::NotChecked,
                              .checkTimestamp = false,
                              .tokenRequired = false,
                              .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& route, ServiceState& state) {
            const RecordedRequest& request = route.request;
            const auto expected = state.with([](StateData& d) { return d.collection; });
            const std::pair<std::string, std::string> query[] = {
                {"ak", expected.ak}, {"av", "1.0"},        {"c", "Statistic@pemolo.1.0.6"},
                {"v", "1.0"},        {"s", expected.s},    {"d", expected.d},
                {"sv", expected.sv}, {"p", "iPhone OS"},   {"t", expected.t},
                {"u", ""},           {"type", "rest"},
            };
            for (const auto& [key, value] : query) {
                const std::string* sent = queryValue(request.query, key);
                if (!sent || *sent != value) return refuse("query " + key);
            }
            const RecordedPart* resources = nullptr;
            for (const auto& part : request.parts) {
                if (part.name == "resources") resources = &part;
            }
            if (!resources || !resources->bytes) return refuse("no resources part");
            const CollectionDecode decoded = decodeCollectionPackage(*resources->bytes, expected.dictionary);
            if (!decoded.event) return refuse(decoded.error);
            state.with([&](StateData& d) { d.collection.events.push_back(*decoded.event); });
            return Reply::json({{"success", "success"}});
        }});
}

}  // namespace quenrak::testservice
