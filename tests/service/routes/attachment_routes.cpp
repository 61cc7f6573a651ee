// The attachment files of the content service and the preview service's
// images, over the service state's attachment files: "v1/attachment"
// downloads by "mailId" and "fileId" (a stored or generated body, else the
// mailbox's upload or sent attachment as before), and "preview/img/single"
// answers an image of the "rule"'s size.
#include <cstdio>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

constexpr size_t kGeneratedChunk = 256 * 1024;

Reply download(const RouteRequest& request, ServiceState& state) {
    const json data = dataObject(request.request).value_or(json::object());
    const std::string account = request.request.token.account;
    const std::string mailId = auth_support::text(data, "mailId");
    const std::string fileId = auth_support::text(data, "fileId");
    return state.with([&](StateData& d) {
        Reply reply;
        reply.contentType = "application/octet-stream";
        if (auto file = d.attachmentFiles.find(account, mailId, fileId)) {
            if (file->generatedSize) {
                reply.source = patternBody(*file->generatedSize, kGeneratedChunk, std::chrono::milliseconds(0));
            } else {
                reply.body = file->bytes;
            }
            return reply;
        }
        const std::string* bytes = d.mailbox.content(account, fileId);
        if (!bytes) return Reply::result(MailboxStore::kUnknownMailCode, "file not found");
        reply.body = *bytes;
        return reply;
    });
}

// "&rule=<w>w_<h>h_..." gives a grey PGM image of that size; without a rule
// the stored attachment itself is the image.
Reply image(const RouteRequest& request, ServiceState& state) {
    const auto& params = request.request;
    int width = 0;
    int height = 0;
    const std::string rule = params.param("rule").value_or("");
    if (std::sscanf(rule.c_str(), "&rule=%dw_%dh_", &width, &height) == 2 && width > 0 && height > 0 &&
        width <= 4096 && height <= 4096) {
        Reply reply;
        reply.contentType = "image/x-portable-graymap";
        reply.body = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        reply.body.append(static_cast<size_t>(width) * static_cast<size_t>(height), '\x80');
        return reply;
    }
    return storedThumbnail(request, state);
}

}  // namespace

void addAttachmentRoutes(Router& router) {
    router.add(Route{.name = "attachment_download",
                     .service = "content",
                     .method = "GET",
                     .pattern = "v1/attachment",
                     .policy = kUnsignedWithToken,
                     .handler = download});
    router.add(Route{.name = "get_thumbnail",
                     .service = "preview",
                     .method = "GET",
                     .pattern = "preview/img/single",
                     .policy = kUnsignedWithToken,
                     .handler = image});
}

std::optional<Reply> signatureUpdate(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return std::nullopt;
    const std::string account = request.request.token.account;
    auto answer = state.with([&](StateData& d) { return d.signatures.update(d.items, account, *data); });
    if (!answer) return std::nullopt;
    return Reply::success(*answer);
}

}  // namespace quenrak::testservice
