/*
 * Supplies the defaults a request subclass may override and settles the race between cancelling
 * and the arrival of the transfer handle. Flag and handle are updated under one lock, so whichever
 * of `cancel` and `setCancelable` comes second sees what the other left and stops the transfer.
 */
#include "driver/rpc/api_base_request.h"

#include "ZorvelSDK-Depends/common/util/uuid.h"

namespace wan {

ApiBaseRequest::ApiBaseRequest() : requestId(zorvel::random_uuid()) {}

ApiBaseRequest::ApiBaseRequest(ResponseFunction success, ResponseFunction failure)
    : onSuccess(std::move(success)), onFailure(std::move(failure)), requestId(zorvel::random_uuid()) {}

ApiBaseRequest::~ApiBaseRequest() = default;

void ApiBaseRequest::cancel() {
    std::shared_ptr<zorvel_gen::RpcCancelable> handle;
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        canceled_.store(true);
        // Copying the shared pointer keeps the handle alive for the call below, even if
        // `setCancelable` replaces it meanwhile.
        handle = cancelable_;
    }
    // Called outside the lock: the platform may answer the cancel at once.
    if (handle) handle->Cancel();
}

bool ApiBaseRequest::isCancel() { return canceled_.load(); }

const char* ApiBaseRequest::uploadFileUrl() { return nullptr; }

const char* ApiBaseRequest::outputPath() { return nullptr; }

void ApiBaseRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    // A null serialiser is accepted and writes nothing.
    if (serializer) serializer->setString("fp", requestId);
}

std::shared_ptr<ApiBaseResponse> ApiBaseRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiBaseResponse>(answer);
}

std::shared_ptr<ApiBaseResponse> ApiBaseRequest::makeErrorResponse(int32_t code, const std::string& message) {
    return std::make_shared<ApiBaseResponse>(code, message);
}

int64_t ApiBaseRequest::timeout() { return 0; }

void ApiBaseRequest::setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& handle) {
    bool cancelNow = false;
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        cancelable_ = handle;
        // A null handle just clears the one held; the cancel mark stays, so a handle handed in
        // later is still cancelled.
        cancelNow = canceled_.load() && handle;
    }
    // A cancel that came while the request was being handed over must still
    // stop the transfer.
    if (cancelNow) handle->Cancel();
}

}  // namespace wan
