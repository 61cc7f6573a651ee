// The base of every server request of the core.
//
// A subclass names its endpoint definition (`name`), writes its fields
// through a serialiser (`serialize`, calling the base first) and reads its
// answer (`parseResponse`). The RPC client turns it into one HTTP call and
// calls `onSuccess` (result code 200) or `onFailure` (any other result, or a
// transport failure) once per sending, on the thread the platform delivers
// completions on ("main").
//
// Threads: a request is built and sent on one core thread; `cancel` and
// `isCancel` may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_response.h"
#include "driver/serializer/i_serializer.h"
#include "driver/zorvel_gen/file_range.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "driver/zorvel_gen/rpc_client.h"

namespace wan {

class ApiBaseRequest : public zorvel_gen::ICancel, public ISerializable {
public:
    using ResponseFunction = std::function<void(const std::shared_ptr<ApiBaseResponse>&)>;
    using ProgressFunction = std::function<void(int64_t done, int64_t total)>;

    // Both make a new `requestId`.
    ApiBaseRequest();
    ApiBaseRequest(ResponseFunction success, ResponseFunction failure);
    ~ApiBaseRequest() override;

    ApiBaseRequest(const ApiBaseRequest&) = delete;
    ApiBaseRequest& operator=(const ApiBaseRequest&) = delete;

    // Marks the request and stops the transfer in flight, if one was handed
    // in. A request marked before the platform hands in its handle has that
    // handle cancelled as soon as it arrives. The answer functions are not
    // suppressed: the platform answers a stopped transfer with -4.
    void cancel() override;
    bool isCancel() override;

    // The name the endpoint definition is registered under.
    virtual std::string name() = 0;
    // The file to upload (a path or "file://" URL), or null.
    virtual const char* uploadFileUrl();
    // Where the platform stores a downloaded body, or null.
    virtual const char* outputPath();
    // Writes "fp" = requestId; overrides call this first.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    // The base reads a plain ApiBaseResponse.
    virtual std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer);
    // The answer handed to `onFailure` for a transport or local failure.
    virtual std::shared_ptr<ApiBaseResponse> makeErrorResponse(int32_t code, const std::string& message);
    // Seconds; 0 means the configuration's request timeout.
    virtual int64_t timeout();

    // Keeps the handle of the transfer in flight (replacing an earlier one).
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& handle);

    ResponseFunction onSuccess;
    ResponseFunction onFailure;
    ProgressFunction onUploadProgress;
    ProgressFunction onDownloadProgress;
    // A partial-content download's range: first and last byte, whole size
    // (-1 when not given); before `onSuccess`.
    std::function<void(int64_t first, int64_t last, int64_t total)> onContentRange;
    // Byte range of a ranged transfer; null by default.
    std::shared_ptr<zorvel_gen::FileRange> fileRange;
    // A random UUID, sent as "fp"; a task overwrites it with its identifier
    // so that every sending of one task carries the same value.
    std::string requestId;

private:
    std::mutex cancelMutex_;
    std::shared_ptr<zorvel_gen::RpcCancelable> cancelable_;
    std::atomic<bool> canceled_{false};
};

}  // namespace wan
