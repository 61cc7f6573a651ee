// Every request the local test service received, as it arrived, with what the
// service made of it (signature and token verdicts) and what it answered.
//
// RequestLog is thread-safe; it hands out copies.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/service/form_codec.h"
#include "tests/service/signature_check.h"
#include "tests/service/token_check.h"

namespace quenrak::testservice {

struct RecordedPart {
    std::string name;
    std::string filename;  // empty for a plain form field
    std::string contentType;
    uint64_t size = 0;
    std::string sha256;  // hex, of the whole part
    // The bytes, kept for form fields and for parts below the service's
    // keep threshold.
    std::optional<std::string> bytes;
};

struct RecordedRequest {
    uint64_t id = 0;
    // The TCP connection it came on (1, 2, ... in the order accepted).
    uint64_t connectionId = 0;
    std::string method;
    // The request target as sent (path and query).
    std::string target;
    // Service key ("auth", "api", "Locate", ...); empty when the path names no service.
    std::string service;
    // Path below the service's base address, decoded, without query.
    std::string path;
    // Reached without the service's path prefix: a path resolved against the
    // host rather than against the base address.
    bool hostRooted = false;

    ParamList query;
    // Url-encoded body fields, or the multipart parts without a file name.
    ParamList form;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<RecordedPart> parts;
    uint64_t bodySize = 0;
    std::string bodySha256;
    // The body, when below the keep threshold (multipart bodies are in `parts`).
    std::optional<std::string> body;

    SignatureCheck signature;
    TokenCheck token;

    // Service time (offset included) and monotonic time of arrival.
    int64_t receivedServiceMs = 0;
    std::chrono::steady_clock::time_point receivedAt;

    // What the service did.
    bool scripted = false;    // a fault script applied
    bool stalled = false;     // met a stall script (held until released, the peer left or the service stopped)
    bool dropped = false;     // the connection was dropped instead of (or while) answering
    bool answerLost = false;  // the route ran, then its answer was lost (applyThenLoseAnswer)
    bool peerClosed = false;  // the client went away while the request was held or its body was sent
    int replyStatus = 0;
    std::string replyBody;  // inline reply bodies, cut at the keep threshold

    // First value of a parameter: form fields first, then the query.
    std::optional<std::string> param(std::string_view name) const;
    // Every value of a parameter, form fields first.
    std::vector<std::string> paramValues(std::string_view name) const;
    // Query, form and multipart text fields together (what signing covers).
    ParamList allParams() const;
    // First value of a header field (name compared without case).
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> headerValues(std::string_view name) const;
    // First part of that name.
    const RecordedPart* part(std::string_view name) const;
};

class RequestLog final {
public:
    // Stores the request, assigns its id and returns it.
    uint64_t add(RecordedRequest request);
    // Changes a stored request (its outcome), if still stored.
    void update(uint64_t id, const std::function<void(RecordedRequest&)>& change);

    std::vector<RecordedRequest> all() const;
    std::optional<RecordedRequest> byId(uint64_t id) const;
    size_t size() const;
    // Waits until at least `count` requests were stored since the last
    // clear(); false on timeout.
    bool waitForSize(size_t count, std::chrono::milliseconds timeout) const;
    void clear();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
    // Ids are handed out in order, so requests_[i] has id firstId_ + i.
    uint64_t firstId_ = 1;
    uint64_t nextId_ = 1;
};

}  // namespace quenrak::testservice
