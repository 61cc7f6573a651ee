// The service's route table: for each endpoint, its service, method, path
// pattern, what it checks and the handler that answers it.
//
// Routes are added before the service starts and not changed afterwards, so
// lookups need no lock. Handlers run on connection threads, any number at
// once; shared data lives in ServiceState.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/service/reply.h"
#include "tests/service/request_log.h"
#include "tests/service/service_state.h"
#include "tests/service/token_check.h"

namespace quenrak::testservice {

enum class SignaturePolicy {
    Required,    // anything but a valid "sign" is rejected
    IfPresent,   // unsigned requests pass; a signed one must be valid
    NotChecked,  // the verdict is only recorded
};

struct RoutePolicy {
    SignaturePolicy signature = SignaturePolicy::Required;
    // Reject a valid signature whose timestamp is outside the window.
    bool checkTimestamp = true;
    // Answer token expiry unless an account's token is at the expected place.
    bool tokenRequired = false;
    // Where the token is expected, when not where the service's rule puts it.
    std::optional<TokenPlace> tokenPlace;
};

struct RouteRequest {
    const RecordedRequest& request;
    // The "{name}" parts of the route's pattern, in order.
    std::vector<std::string> captures;
    // The service's clock, offset included.
    int64_t serviceNowMs = 0;
};

using RouteHandler = std::function<Reply(const RouteRequest&, ServiceState&)>;

struct Route {
    std::string name;
    std::string service;
    std::string method;
    // The path below the service's base address, segment by segment; a
    // segment may hold one "{name}" that matches any non-empty text and is
    // captured: "{prefix}/openapi/{module}/{method}.txt".
    std::string pattern;
    RoutePolicy policy;
    RouteHandler handler;
};

// The client's signed requests that carry an account's token where the
// service's rule puts it.
inline constexpr RoutePolicy kSignedWithAccountToken{.signature = SignaturePolicy::Required,
                                                     .checkTimestamp = true,
                                                     .tokenRequired = true,
                                                     .tokenPlace = std::nullopt};
// The content and preview services: the client does not sign their
// requests, so an unsigned one passes; a signed one must still be valid.
inline constexpr RoutePolicy kUnsignedWithToken{.signature = SignaturePolicy::IfPresent,
                                                .checkTimestamp = true,
                                                .tokenRequired = true,
                                                .tokenPlace = std::nullopt};

// A route of the "api" service that takes the client's signed requests with
// an account's token.
inline Route signedApiRoute(std::string name, std::string method, std::string pattern, RouteHandler handler) {
    return Route{.name = std::move(name),
                 .service = "api",
                 .method = std::move(method),
                 .pattern = std::move(pattern),
                 .policy = kSignedWithAccountToken,
                 .handler = std::move(handler)};
}

// Matches `path` against a route pattern; the captures in order, or none.
std::optional<std::vector<std::string>> matchPattern(const std::string& pattern, const std::string& path);

class Router final {
public:
    // A route with the service, method and pattern of one added before
    // replaces it, so that a test can answer a built-in endpoint its own way.
    void add(Route route);

    struct Match {
        const Route* route = nullptr;
        std::vector<std::string> captures;
        // The path is known, but not for this method.
        bool wrongMethod = false;
    };
    Match find(const std::string& service, const std::string& method, const std::string& path) const;

    // One segment of a pattern: literal text, or a "{name}" with the text
    // before and after it.
    struct Segment {
        std::string before;
        std::string after;
        bool capture = false;
    };

private:
    std::vector<Route> routes_;
    // Each route's pattern split once, when it is added, rather than again
    // for every request: by the index in routes_.
    std::vector<std::vector<Segment>> patterns_;
};

// The routes of each feature, each in its own file under routes/.
void addSystemRoutes(Router& router);
void addOpenApiRoutes(Router& router);
void addPushRoutes(Router& router);
void addPushSettingsRoutes(Router& router);
void addAuthRoutes(Router& router);
void addOAuthRoutes(Router& router);
void addSsoPageRoutes(Router& router);
void addUserRoutes(Router& router);
void addItemRoutes(Router& router);
void addContactRoutes(Router& router);
// The contact search and the company directory; added after the mail
// routes, it takes over their item search and serves its other kinds.
void addContactDirectoryRoutes(Router& router);
// The open API's mailing-list calls ("mailGroup/..."), over the account's
// directory and written as the account's directory says; none for another
// method.
std::optional<Reply> openApiMailGroupAnswer(ServiceState& state, const std::string& account,
                                            const std::string& method, const nlohmann::json& params);
void addNoteRoutes(Router& router);
void addFolderRoutes(Router& router);
void addAvatarRoutes(Router& router);
void addRobotRoutes(Router& router);
void addMailRoutes(Router& router);
// The preview of a stored attachment, as "preview/img/single" answers it.
Reply storedThumbnail(const RouteRequest& request, ServiceState& state);
void addTagRoutes(Router& router);
// Test-only: what a mailbox holds (routes/test_state_routes.cpp).
void addTestStateRoutes(Router& router);
// After addMailRoutes: attachment files by mail and file id, sized images.
void addAttachmentRoutes(Router& router);
// The answer to an item update of compose signatures; none for other items.
std::optional<Reply> signatureUpdate(const RouteRequest& request, ServiceState& state);
// The note scopes of a space item sync; none for other requests.
std::optional<Reply> noteSync(const RouteRequest& request, ServiceState& state);
void addEmlRoutes(Router& router);
void addAntiSpamRoutes(Router& router);
void addMarkReadRoutes(Router& router);
void addReportRoutes(Router& router);
void addCollectionRoutes(Router& router);
void addDriveRoutes(Router& router);
// The attachment ids of temporary-space items for big attachments.
void addBigAttachRoutes(Router& router);
// A drive download block: `bytes` as they are, whatever range was asked, with
// the Content-Range given (none when empty).
Reply driveBlockReply(int status, std::string bytes, const std::string& contentRange);
// The login configuration of domains and the collected external mailboxes.
void addRetrievalRoutes(Router& router);
void addCalendarIcsRoutes(Router& router);
void addCalendarRoutes(Router& router);
// The assistant services' endpoints (version check, ...).
void addAssistantRoutes(Router& router);
// An open-API answer: JSON served as text, as the web mail does.
Reply openApiReply(const nlohmann::json& body);
// The open API's methods with state of their own (receipts, shortcut lists,
// tasks by type); none for the others.
std::optional<Reply> openApiStateAnswer(const RouteRequest& request, ServiceState& state, const std::string& module,
                                        const std::string& method, const nlohmann::json& params);

}  // namespace quenrak::testservice
