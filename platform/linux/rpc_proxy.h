// An optional alternative gateway for the platform RPC client: while one is
// attached the client reports it (`vembMode`), so the core sends to its
// gateway addresses, and each request's connection goes through the HTTP
// proxy the gateway names for it. None is attached unless the application
// sets one.
#pragma once

#include <string>

namespace zorvel::platform {

class RpcProxy {
public:
    virtual ~RpcProxy() = default;

    // The proxy that carries the request for `url`, as libcurl takes it
    // ("http://host:port", "socks5h://host:port", ...); empty sends the
    // request as the client would without a gateway. Called on the thread
    // that sends the request.
    virtual std::string proxyFor(const std::string& url) = 0;
};

}  // namespace zorvel::platform
