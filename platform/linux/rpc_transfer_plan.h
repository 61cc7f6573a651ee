// One request of the platform RPC client as the network thread carries it
// out: everything read from the core's request object on the sending
// thread, so that the network thread never calls into the core.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/zorvel_gen/rpc_client.h"

namespace zorvel::platform {

class CurlEngine;

// Shared by a transfer and (weakly) by its cancel handle.
struct TransferControl {
    uint64_t id = 0;
    std::atomic<bool> cancelled{false};
    std::weak_ptr<CurlEngine> engine;
};

struct UploadPlan {
    std::string path;
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    // Inclusive byte range; none for the whole file.
    std::optional<std::pair<int64_t, int64_t>> range;
};

// One progress call for the request, as the network thread saw it.
struct ProgressReport {
    bool upload = false;
    int64_t bytes = 0;
    int64_t total = 0;
};

struct TransferPlan {
    enum class Body { kNone, kForm, kMultipart };

    // The queue the request waits in (its base URL as given) and how many of
    // that queue may run at once.
    std::string queueKey;
    int32_t concurrency = 1;

    std::string url;
    std::string method;
    Body body = Body::kNone;
    std::string formBody;
    std::vector<std::pair<std::string, std::string>> multipartFields;
    std::optional<UploadPlan> upload;
    // "Name: value" lines, in the order they are sent; requests with the
    // same lines may share them.
    std::shared_ptr<const std::vector<std::string>> headerLines;
    // The request's own cookies ("name=value; ..."), sent in the one Cookie
    // field together with the jar's.
    std::string cookies;
    // The HTTP proxy the attached gateway named; empty: libcurl's default.
    std::string proxy;

    std::string outputPath;
    bool appendOutput = false;
    // The first byte asked for by an appended download: partial content
    // whose Content-Range starts elsewhere is refused.
    int64_t appendStart = 0;
    bool binary = false;
    bool transparent = false;
    bool ranged = false;
    // Seconds without a byte moving before the request fails.
    long idleTimeoutSeconds = 60;
    // Redirects may lead to plain "http" (loopback or a local test
    // environment); otherwise only to "https".
    bool plainHttpAllowed = false;
    // The request carries a token or a cookie: a redirect that leaves the
    // scheme, host or port it was sent to is not followed.
    bool carriesCredentials = false;

    // Host and path of the URL and of the base URL, for logs.
    std::string logName;
    std::string baseLogName;
    std::string requestPath;

    std::shared_ptr<zorvel_gen::RpcRequest> request;
    std::shared_ptr<zorvel_gen::DataCallback> dataCallback;
    std::shared_ptr<TransferControl> control;
    std::chrono::steady_clock::time_point queuedAt;
};

}  // namespace zorvel::platform
