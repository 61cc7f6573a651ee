// One sending of an ApiBaseRequest, as the platform RPC client reads it: it
// answers the platform's questions from the endpoint definition and the
// request, and turns the platform's completion into the request's success
// or failure function, reporting each finished request to the app monitor.
//
// Made per sending by RPCHttpClient and kept alive by the platform until it
// has answered; it keeps the request alive. Parameters and headers are
// written while the client builds it and only read once it is handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/signable.h"
#include "driver/zorvel_gen/rpc_client.h"

namespace wan {

// A request's parameters, kept in name order as they are written: the
// platform sends them in that order, and a dozen names in one vector cost
// neither a node per name nor a sort per sending.
class RequestParams {
public:
    using Pair = std::pair<std::string, std::string>;

    // Null when `key` is not set; valid until the parameters change.
    const std::string* find(const std::string& key) const;
    // Throws std::out_of_range when `key` is not set.
    const std::string& at(const std::string& key) const;
    size_t count(const std::string& key) const { return find(key) ? 1 : 0; }
    void set(const std::string& key, const std::string& value);
    bool erase(const std::string& key);

    bool empty() const { return pairs_.empty(); }
    size_t size() const { return pairs_.size(); }
    std::vector<Pair>::const_iterator begin() const { return pairs_.begin(); }
    std::vector<Pair>::const_iterator end() const { return pairs_.end(); }
    const std::vector<Pair>& sorted() const { return pairs_; }
    std::unordered_map<std::string, std::string> toMap() const { return {pairs_.begin(), pairs_.end()}; }

private:
    // Where `key` is or would go.
    size_t position(const std::string& key) const;

    std::vector<Pair> pairs_;
};

class RPCHttpRequest final : public zorvel_gen::RpcRequest, public ISignable {
public:
    RPCHttpRequest(std::shared_ptr<ApiBaseRequest> request, const ApiDefinition* definition);

    // zorvel_gen::RpcRequest
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& cancelable) override;
    std::string getPath() override;
    std::unordered_map<std::string, std::string> getParam() override;
    std::vector<std::pair<std::string, std::string>> getSortedParam() override;
    const std::vector<std::pair<std::string, std::string>>* sortedParamView() override { return &params.sorted(); }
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
    void OnSuccessWithJson(const std::string& body, const json11::Json& answer) override;
    void OnFailure(int32_t code, const std::string& msg) override;
    void OnUpprogress(int64_t bytes, int64_t totalBytes) override;
    void OnDownprogress(int64_t bytes, int64_t totalBytes) override;
    void OnContentRange(int64_t first, int64_t last, int64_t total) override;

    // ISignable (and the client's own parameter writes)
    std::string getService() override;
    std::unordered_map<std::string, std::string> getParams() override;
    void setParam(const std::string& key, const std::string& value) override;
    void removeParam(const std::string& key) override;
    const std::string* findParam(const std::string& key) override;

    void setHeader(const std::string& key, const std::string& value);
    void setUploadFileName(const std::string& name) { uploadFileName = name; }
    void setUploadKey(const std::string& key) { uploadKey = key; }

    const std::shared_ptr<ApiBaseRequest> apiRequest;
    const ApiDefinition* const definition;
    std::unordered_map<std::string, std::string> headers;
    RequestParams params;
    std::string uploadFileName;
    std::string uploadKey;
    // Wall-clock milliseconds at hand-over to the platform client; 0 until
    // then (push requests keep 0 and are never reported to the monitor).
    int64_t startMillis = 0;
    int64_t sendTimeout = 30;
    bool viaGateway = false;

private:
    void succeed(const json11::Json& answer);
    void reportSuccess();
    void reportFailure(int32_t code, const std::string& message);
};

}  // namespace wan
