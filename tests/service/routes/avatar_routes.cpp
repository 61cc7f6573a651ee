// The content service's avatars of other people: "v1/avatar4other" answers
// the image of the address in "data" as raw bytes under its MIME type, or
// resultCode 13 "avatar not found". The token travels as "accesstoken";
// content requests are not signed.
#include <string>

#include <nlohmann/json.hpp>

#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

constexpr int kBadRequest = 1001;
constexpr int kAvatarNotFound = 13;

}  // namespace

void addAvatarRoutes(Router& router) {
    router.add(Route{
        .name = "avatar_download",
        .service = "content",
        .method = "GET",
        .pattern = "v1/avatar4other",
        .policy = {.signature = SignaturePolicy::NotChecked,
                   .checkTimestamp = false,
                   .tokenRequired = true,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& request, ServiceState& state) {
            const auto text = request.request.param("data");
            const auto data = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
            if (!data.is_object() || !data.contains("avatarSpec") || !data["avatarSpec"].is_number_integer()) {
                return Reply::result(kBadRequest, "bad avatar request");
            }
            const std::string email = data.value("email", "");
            return state.with([&](StateData& d) {
                d.avatars.requests[email]++;
                const auto found = d.avatars.images.find(email);
                if (found == d.avatars.images.end()) return Reply::result(kAvatarNotFound, "avatar not found");
                Reply reply;
                reply.contentType = found->second.mimeType;
                reply.body = found->second.bytes;
                return reply;
            });
        }});
}

}  // namespace quenrak::testservice
