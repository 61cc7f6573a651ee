// The RPC client of one account: places the account's token, serialises,
// signs and hands requests to the injected platform client. Clients are
// made and owned by RPCClientFactory; tasks send through them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"

namespace wan {

class ApiBaseRequest;
class RPCWebProxyRequest;

class IRPCClient {
public:
    // Virtual: the factory's clients are held and let go of through this interface.
    virtual ~IRPCClient() = default;

    virtual std::string getToken() = 0;
    virtual void setToken(const std::string& token) = 0;
    // The language code sent as "lang".
    virtual void setLanguage(const std::string& language) = 0;
    // Sends a request; `callback` (may be null) receives the body of a
    // binary answer. The outcome arrives through the request's functions.
    virtual void send(const std::shared_ptr<ApiBaseRequest>& request,
                      const std::shared_ptr<zorvel_gen::DataCallback>& callback) = 0;
    // Sends a web-mail open-API request.
    virtual void sendWebmail(const std::shared_ptr<RPCWebProxyRequest>& request) = 0;
    // Hands a server time in milliseconds to the signer.
    virtual void setServerTime(int64_t serverMillis) = 0;
    // The base address of a service key; `gateway` selects the alternative
    // gateway.
    virtual std::string getServiceUrl(const std::string& key, bool gateway) = 0;
};

}  // namespace wan
