// A call of the web mail's open API: a POST to a path such as
// "<prefix>/openapi/<module>/<method>.txt" on the "webmail" service, whose
// form parameters are the top-level members of a JSON object. The platform
// client sends it as a transparent request; its reply is parsed on a new
// serial platform thread "RPCWebRequestBG" and answered on "main" through
// the success function (the reply text) or the failure function (code and
// message). A caller whose service wraps its replies in other text reads
// them itself through the raw-reply function instead.
//
// Sent through IRPCClient::sendWebmail, which adds "accessToken", "lang" and
// the signature. Threads: built and sent on one core thread; `cancel` may
// be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/signable.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "driver/zorvel_gen/rpc_client.h"

namespace wan {

class RPCWebProxyRequest final : public zorvel_gen::RpcRequest, public ISignable, public zorvel_gen::ICancel {
public:
    using SuccessFunction = std::function<void(const std::string& body)>;
    using FailureFunction = std::function<void(int32_t code, const std::string& message)>;
    using ProgressFunction = std::function<void(int64_t done, int64_t total)>;
    using RawFunction = std::function<void(const std::string& body)>;

    static constexpr int64_t kTimeoutSeconds = 30;

    // `module` is a label kept with the request ("Contact", "Mail" or ""); a
    // `path` with a leading "/" is resolved against the host. Every member
    // of the JSON object `paramText` becomes a parameter: a string as it is,
    // anything else as its JSON text. Text that is not a JSON object gives
    // no parameters.
    RPCWebProxyRequest(const std::string& module, const std::string& path, const std::string& paramText);

    // zorvel_gen::RpcRequest
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& cancelable) override;
    std::string getPath() override;
    std::unordered_map<std::string, std::string> getParam() override;
    std::string getServiceHost() override;
    std::string getHttpMethod() override;
    std::unordered_map<std::string, std::string> getHttpHeader() override;
    std::shared_ptr<zorvel_gen::FileRange> getFileRange() override;
    std::string getUploadFileUrl() override;
    std::string getUploadFileName() override;
    std::string getUploadKey() override;
    std::string getOutputPath() override;
    bool isBinaryResponse() override;
    bool isForcePayloadInUrlParam() override;
    bool isTransparentRequest() override;
    int64_t timeout() override;
    void OnSuccess(const std::string& body) override;
    void OnFailure(int32_t code, const std::string& msg) override;
    void OnUpprogress(int64_t bytes, int64_t totalBytes) override;
    void OnDownprogress(int64_t bytes, int64_t totalBytes) override;

    // zorvel_gen::ICancel: stops the transfer when one was handed in; without
    // a handle nothing happens.
    void cancel() override;
    bool isCancel() override;

    // ISignable
    std::string getService() override;
    std::unordered_map<std::string, std::string> getParams() override;
    void setParam(const std::string& key, const std::string& value) override;
    void removeParam(const std::string& key) override;
    const std::string* findParam(const std::string& key) override;

    const std::string& module() const { return module_; }
    const std::string& paramText() const { return paramText_; }

    SuccessFunction onSuccess;
    FailureFunction onFailure;
    // When set, a reply the transfer delivered goes to it as it came, at once
    // on the thread that delivered it: nothing is parsed or judged, and the
    // success and failure functions hear nothing of it. A failed transfer
    // still reaches the failure function.
    RawFunction onRawReply;
    ProgressFunction onUploadProgress;
    ProgressFunction onDownloadProgress;

private:
    const std::string module_;
    const std::string path_;
    const std::string paramText_;
    std::unordered_map<std::string, std::string> params_;
    std::mutex cancelMutex_;
    std::shared_ptr<zorvel_gen::RpcCancelable> cancelable_;
    std::atomic<bool> canceled_{false};
};

// The reader of a web-mail reply text: it keeps the text from its first "{"
// on (all of it when there is none), turns every "&quot;" into a double
// quote and, when asked to parse, reads it as JSON with its "fingerPrint"
// and "log" strings.
class RPCWebResponse final {
public:
    RPCWebResponse(const std::string& reply, bool parse);

    json11::Json json;
    std::string text;
    std::string fingerPrint;
    std::string log;
};

}  // namespace wan
