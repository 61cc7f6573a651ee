// Scripted faults of one route: what the service does to the next request of
// that route instead of (or before) answering it normally.
//
// Scripts of a route apply in the order they were added; a one-shot script is
// used by one request, a sticky one stays in place until cleared.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/service/reply.h"

namespace quenrak::testservice {

// A route: service key ("auth", "Locate", ...) and the path below the
// service's base address ("v1/system/switchconfig"), without query.
struct RouteKey {
    std::string service;
    std::string path;
    friend bool operator<(const RouteKey& a, const RouteKey& b) {
        return a.service != b.service ? a.service < b.service : a.path < b.path;
    }
};

struct FaultScript {
    // Wait this long before anything else.
    std::chrono::milliseconds delay{0};
    // Hold the request until releaseStalled(), the peer leaving or stop().
    bool stall = false;
    // Close the connection without any reply.
    bool drop = false;
    // Answer this instead of the route's answer; the route's signature and
    // token checks are skipped (their verdicts are still recorded).
    std::optional<Reply> reply;
    // Serve the answer under this content type.
    std::optional<std::string> contentType;
    // Spoil the route's own answer: take this member out of its "data" and
    // out of every object in a list of "data" ("folders", "items",
    // "syncKey", ...).
    std::optional<std::string> dropField;
    // Spoil the route's own sync answer: every result of "data"."folders"
    // or "data"."sync" says "more": true and gives back the sync key its
    // request entry sent.
    bool stickyMore = false;
    // The route runs (and changes the state) as usual, then its answer is
    // lost: the connection is dropped, at once or, with `holdLostAnswer`,
    // once released, the peer gone or the service stopped.
    bool loseAnswer = false;
    bool holdLostAnswer = false;
    bool sticky = false;
};

namespace faults {

FaultScript status(int httpStatus);
FaultScript empty200();
FaultScript noContent();
FaultScript serverError();
// 200 with {"resultCode": code, "resultMsg": msg, "data": {}}; `code` may be
// a number, a text ("success", "RequestSignCheckFail", "1001", ...), null,
// a boolean, an array or an object.
FaultScript resultCode(const nlohmann::json& code, std::string resultMsg = "");
// 200 with {"resultMsg": "", "data": data}: no "resultCode" member at all.
FaultScript withoutResultCode(const nlohmann::json& data = nlohmann::json::object());
// The service's signature rejection; with `timestampIsError`, the one that
// makes a client correct its clock.
FaultScript signCheckFail(bool timestampIsError);
// The route's normal answer under another content type.
FaultScript wrongContentType(std::string contentType = "text/html; charset=utf-8");
FaultScript delay(std::chrono::milliseconds wait);
FaultScript stall();
FaultScript drop();
// 200 declaring `declaredBytes` of generated body; the connection drops once
// `sentBytes` have gone out.
FaultScript dropAfter(uint64_t sentBytes, uint64_t declaredBytes);
// 200 with `totalBytes` of generated body, `chunkBytes` at a time with
// `pause` between chunks (slow but steady, or slower than an idle timeout).
FaultScript slowBody(uint64_t totalBytes, size_t chunkBytes, std::chrono::milliseconds pause);
// 200 with `totalBytes` of generated body, made while it is sent.
FaultScript largeBody(uint64_t totalBytes);
// Any reply.
FaultScript answer(Reply reply);
// The route's answer without the member `field` (see FaultScript).
FaultScript dropField(std::string field);
// The route's sync answer asking for more with the key it was given.
FaultScript stickyMore();
// A successful sync answer whose "data" holds the list `member` written as
// `entries` (JSON text, so that numbers past what a JSON library keeps can
// be written), kept until cleared.
FaultScript stickySyncAnswer(const std::string& member, const std::string& entries);
// The route applies the request, then the answer is lost: dropped at once,
// or (`hold`) held until released or the client is gone, then dropped.
FaultScript applyThenLoseAnswer(bool hold = false);
// The same script, kept until cleared.
FaultScript sticky(FaultScript script);

}  // namespace faults

// Thread-safe.
class ScriptBook final {
public:
    void add(const RouteKey& route, FaultScript script);
    // The script for the next request of the route, if any.
    std::optional<FaultScript> take(const RouteKey& route);
    void clear(const RouteKey& route);
    void clearAll();

private:
    std::mutex mutex_;
    std::map<RouteKey, std::deque<FaultScript>> scripts_;
};

}  // namespace quenrak::testservice
