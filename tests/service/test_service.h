// The local test service: one HTTP listener on 127.0.0.1 that speaks the
// hosted mail service's JSON API, every service under its own path prefix
// ("http://127.0.0.1:PORT/auth", "/api", "/webmail", ...), so that it knows
// which service a request was sent to and can check where the token went.
//
// It checks signatures and tokens with its own code, records every request,
// and lets tests script faults per route. Start it in-process from a test
// (ephemeral port) or run it as the program quenrak-testservice.
//
// Thread-safe: every method may be called from any thread while requests
// are being served. Routes are added with router() before start().
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/auth_control.h"
#include "tests/service/fault_script.h"
#include "tests/service/request_log.h"
#include "tests/service/router.h"
#include "tests/service/service_state.h"
#include "tests/service/traffic_counters.h"

namespace quenrak::testservice {

struct ServiceSettings {
    // 0 picks a free port.
    int port = 0;
    // The signing identity the service verifies "sign" with.
    std::string clientId = "quenrak-test-client";
    std::string clientSecret = "quenrak-test-secret";
    // Largest |timestamp - service time| a signed request may have.
    std::chrono::seconds timestampWindow{300};
    // How long an idle connection is kept open, and how many requests one
    // connection may carry.
    std::chrono::seconds keepAliveTimeout{5};
    size_t keepAliveMaxRequests = 1000;
    // Bodies and multipart parts below this size are kept in the record;
    // larger ones only by size and SHA-256.
    size_t keepBytesBelow = 1024 * 1024;
    // One line per request on stderr: method, service, path, status (never
    // the query, a body, a token or a key).
    bool logRequests = false;
    // When set, every request also goes as a JSON line to this file
    // (request_log_file.h), for tests that drive the service from outside.
    std::string requestLogFile;
};

// The outcome of start().
struct StartResult {
    bool ok = false;
    std::string message;
};

// The service keys of the client's settings, each with the path prefix it is
// served under.
const std::map<std::string, std::string>& servicePrefixes();

class TestService final {
public:
    explicit TestService(ServiceSettings settings = {});
    // Stops the service.
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // The routes; add to them before start(). Filled with the built-in routes.
    Router& router();
    ServiceState& state();

    StartResult start();
    // Ends held requests (their connections are dropped), closes every
    // connection and waits for the connection threads. Idempotent.
    void stop();
    bool running() const;
    int port() const;

    // Service key -> base address, e.g. "api" -> "http://127.0.0.1:PORT/api"
    // (no trailing slash).
    std::map<std::string, std::string> baseUrls() const;
    std::string baseUrl(const std::string& serviceKey) const;

    // The signing identity.
    void setClientCredentials(const std::string& clientId, const std::string& clientSecret);
    std::string clientId() const;
    std::string clientSecret() const;
    void setTimestampWindow(std::chrono::seconds window);

    // The service's clock runs this far ahead of the system clock (negative:
    // behind); it is what the time proof-read answers and what timestamps
    // are checked against.
    void setClockOffset(std::chrono::milliseconds offset);
    int64_t serviceTimeMs() const;

    // Accounts and the tokens the service accepts for them.
    void addAccount(const std::string& account, const std::string& token);
    // Accounts that sign in (passwords, challenges, sessions, bindings).
    AuthControl auth();
    // Base64 DER of the certificate whose key encrypts login passwords.
    std::string certificateBase64() const;
    // The token is kept but answered as expired from now on.
    void expireToken(const std::string& token);

    // "np" of the switch configuration.
    void setSwitchConfigNp(int np);
    // What the open API answers for (module, method) from now on.
    void setOpenApiAnswer(const std::string& module, const std::string& method, const nlohmann::json& answer);

    // Faults for a route; the path is the one below the service's base
    // address, without query. Works for paths no route serves, too.
    void script(const std::string& service, const std::string& path, FaultScript script);
    void clearScripts(const std::string& service, const std::string& path);
    void clearAllScripts();
    // Lets every request held by a stall go on to its answer.
    void releaseStalled();

    // A new mail arrives: `mail` (a whole mail object) is filed in the
    // account's folder and, in the same step, the folder's type-800 push
    // notice is queued for the account's subscription, as the hosted
    // service does. The folder type of the notice is the folder list's
    // "type" (0 when the list does not hold the folder). Answers the id.
    std::string deliverMail(const std::string& account, const std::string& folderId, nlohmann::json mail);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& service, const std::string& path) const;
    std::optional<RecordedRequest> request(uint64_t id) const;
    size_t requestCount() const;
    // Waits until `count` requests have arrived since the last clearRequests().
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    // Waits until exactly `count` requests of the route are being handled
    // (0: all of them answered, written bodies included).
    bool waitForInFlight(const std::string& service, const std::string& path, uint32_t count,
                         std::chrono::milliseconds timeout) const;
    void clearRequests();

    RouteStats routeStats(const std::string& service, const std::string& path) const;
    TrafficStats trafficStats() const;
    void resetStats();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenrak::testservice
