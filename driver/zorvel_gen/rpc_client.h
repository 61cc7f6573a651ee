// The platform's HTTP transport for the service API. The core never opens a
// connection itself: it hands one RpcRequest, the base URL of the request's
// service and an optional data callback to RpcClient::send, and hears the
// outcome through the request's own On* operations.
//
// Threads: `send`, `setCocurrentOperationCount` and `setCookie` may be called
// from any core thread. Every call back into the request and into the data
// callback arrives on the platform thread "main", except `setCancelable`,
// which comes on the sending thread before `send` returns (a request refused
// before sending gets no handle). `RpcCancelable::Cancel` may be called from
// any thread.
//
// Outcome: every request sent ends exactly once, with `OnSuccess` or
// `OnFailure`; progress calls only come before it. Failure codes:
//   -4 "request is canceled"            cancelled through the handle, or the
//                                        client went away first
//   -5 "request time out"               no progress for `timeout` seconds
//   -6 "authencation failed"            the peer asked for a client
//                                        certificate we do not hold
//   -3 "Unhandled Exception"            a failure although the status is 200
//   HTTP status, transport text         a reply with a status outside 200-299
//                                        or a JSON reply of another type
//   -1 transport text                   no reply (connection, name, TLS)
//   -2 "Response data format invalid"   a 200 JSON reply empty or not JSON
//   HTTP status, "ServerCode = N"       a 2xx reply other than 200
//   -999 local text                     a local failure: an empty or
//                                        malformed base URL, a plain "http"
//                                        address outside loopback, a path that
//                                        leads away from the base URL's host, a
//                                        malformed header field, an upload file
//                                        or range that cannot be read (nothing
//                                        is sent for these), or an output file
//                                        that cannot be written
//
// Transport security: base URLs must be "https", except loopback hosts
// (127.0.0.0/8, ::1, "localhost") and, when the application marked the
// environment in use as a local test environment in its settings, any host.
// That mark reaches the client through `setLocalTestEnvironment`; it is off
// until set. Peers are verified against the system's CA store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/file_range.h"

namespace zorvel_gen {

// The handle of one transfer in flight. It holds the transfer weakly:
// cancelling after the transfer ended, or twice, does nothing.
class RpcCancelable {
public:
    virtual ~RpcCancelable() = default;

    virtual void Cancel() = 0;
};

// One HTTP request of the service API, as the platform client reads it.
// Implemented in the core; the platform keeps the object alive until its
// outcome has been delivered.
class RpcRequest {
public:
    virtual ~RpcRequest() = default;

    // The platform hands in the handle of the transfer it started.
    virtual void setCancelable(const std::shared_ptr<RpcCancelable>& cancelable) = 0;
    // Relative to the base URL; a leading "/" is resolved against the host.
    virtual std::string getPath() = 0;
    // Query parameters for GET, HEAD and DELETE; a form body otherwise.
    virtual std::unordered_map<std::string, std::string> getParam() = 0;
    // The service key ("api", "push", "webmail", ...); the platform client
    // does not read it, the base URL comes with `send`.
    virtual std::string getServiceHost() = 0;
    virtual std::string getHttpMethod() = 0;
    // Extra header fields; each replaces a field of the same name.
    virtual std::unordered_map<std::string, std::string> getHttpHeader() = 0;
    // Inclusive byte range of a ranged upload or of a resumed download, or
    // null. For an upload, a range of 0 to 0 means the whole file.
    virtual std::shared_ptr<FileRange> getFileRange() = 0;
    // The file to upload, as a "file://" URL or a local path; "" for none.
    virtual std::string getUploadFileUrl() = 0;
    // The file name of the multipart file part.
    virtual std::string getUploadFileName() = 0;
    // The form field name of the multipart file part.
    virtual std::string getUploadKey() = 0;
    // The file that receives the body, written only when the reply
    // succeeds (appended when the range starts above 0, else replaced); ""
    // keeps the body in memory.
    virtual std::string getOutputPath() = 0;
    // The body is not JSON: it goes to the data callback, and `OnSuccess`
    // receives {"resultCode":200,"resultMsg":""}.
    virtual bool isBinaryResponse() = 0;
    // The parameters travel in the URL query even for an upload, whose body
    // then holds only the file part.
    virtual bool isForcePayloadInUrlParam() = 0;
    // The body reaches `OnSuccess` as decoded text, without JSON checks.
    virtual bool isTransparentRequest() = 0;
    // Idle timeout in seconds: the request fails with -5 when no byte moves
    // for this long; a long transfer that keeps moving is never cut.
    virtual int64_t timeout() = 0;

    // The reply text, decoded by the charset of its content type (UTF-8 when
    // none is named); a body that is not valid in it arrives as "".
    virtual void OnSuccess(const std::string& body) = 0;
    virtual void OnFailure(int32_t code, const std::string& msg) = 0;
    // Bytes sent so far and bytes to send.
    virtual void OnUpprogress(int64_t bytes, int64_t totalBytes) = 0;
    // Bytes received so far and bytes expected (0 when unknown).
    virtual void OnDownprogress(int64_t bytes, int64_t totalBytes) = 0;

    // Added after the nineteen operations of the interface, so that theirs
    // keep their places.

    // The same parameters as name/value pairs in name order, which is how
    // the platform sends them. By default made from `getParam`; a request
    // may make them straight from what it holds, without the map's copy.
    virtual std::vector<std::pair<std::string, std::string>> getSortedParam() {
        std::unordered_map<std::string, std::string> map = getParam();
        std::vector<std::pair<std::string, std::string>> pairs;
        pairs.reserve(map.size());
        while (!map.empty()) {
            auto node = map.extract(map.begin());
            pairs.emplace_back(std::move(node.key()), std::move(node.mapped()));
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
    // The same pairs as the request holds them, for a request that keeps
    // them in name order: read during `send` only, where a copy of every
    // value would be made just to be encoded. Null (the default): the
    // platform asks `getSortedParam`.
    virtual const std::vector<std::pair<std::string, std::string>>* sortedParamView() { return nullptr; }
    // The same success, for a JSON reply that the platform has already read
    // while checking it: `answer` is that reading of `body`, so that the
    // request need not read the text a second time. Goes to `OnSuccess`
    // unless the request takes the value.
    virtual void OnSuccessWithJson(const std::string& body, const json11::Json& answer) {
        (void)answer;
        OnSuccess(body);
    }
    // A partial-content download's "Content-Range": its first and last byte
    // and the whole file's size (-1 for a part it did not give). Called
    // just before `OnSuccess`, only for such a reply.
    virtual void OnContentRange(int64_t first, int64_t last, int64_t total) {
        (void)first;
        (void)last;
        (void)total;
    }
};

class RpcClient {
public:
    virtual ~RpcClient() = default;

    // The number of requests that may run at the same time per base URL;
    // applied when the next request is queued. Values below 1 count as 1.
    virtual void setCocurrentOperationCount(int32_t count) = 0;
    // Whether an RPC proxy (an alternative gateway) is attached.
    virtual bool vembMode() = 0;
    // Stores a cookie in the process-wide jar; every later request whose URL
    // matches the domain and path carries it.
    virtual void setCookie(const std::string& domain, const std::string& path, const std::string& name,
                           const std::string& value) = 0;
    // Queues one request for `baseUrl` (a null request is ignored). Returns
    // at once; the outcome arrives through the request's operations on
    // "main". `callback` (may be null) receives the raw body of a binary
    // reply, with the reply's media type ("" when it named none), just
    // before `OnSuccess`.
    virtual void send(const std::shared_ptr<RpcRequest>& request, const std::string& baseUrl,
                      const std::shared_ptr<DataCallback>& callback) = 0;

    // Marks the environment in use as a local test environment (a mark of
    // the settings file), which lifts the HTTPS requirement for every host.
    // Clients that have no such requirement ignore it.
    virtual void setLocalTestEnvironment(bool enabled) { (void)enabled; }
};

}  // namespace zorvel_gen
