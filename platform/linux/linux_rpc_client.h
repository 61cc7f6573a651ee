// The platform RPC client on libcurl: the transport of every service API
// request except the push stream.
//
// `send` reads the request on the caller's thread, checks its address and
// upload, and queues it behind the other requests of its base URL; one
// network thread runs at most the set number of each queue at a time. The
// outcome and progress reach the request on "main". Requests that cannot go
// out (a malformed or insecure base URL, an unreadable upload) fail there
// with -999 without anything being sent. Every method may be called from
// any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "driver/zorvel_gen/rpc_client.h"
#include "platform/linux/rpc_network_monitor.h"
#include "platform/linux/rpc_proxy.h"

namespace zorvel::platform {

class CurlEngine;
class RequestBase;

class LinuxRpcClient final : public zorvel_gen::RpcClient {
public:
    LinuxRpcClient();
    // Requests still waiting or running end with -4.
    ~LinuxRpcClient() override;

    void setCocurrentOperationCount(int32_t count) override;
    // Whether an RPC proxy (alternative gateway) is attached.
    bool vembMode() override;
    void setCookie(const std::string& domain, const std::string& path, const std::string& name,
                   const std::string& value) override;
    void send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
              const std::shared_ptr<zorvel_gen::DataCallback>& callback) override;
    void setLocalTestEnvironment(bool enabled) override { local_test_environment_.store(enabled); }

    // Attaches a cost and failure monitor (null detaches it). Hosts that
    // begin with `gatewayHostPrefix` count as "By Vemb", hosts that end with
    // `serviceDomain` as "By Host", others as "By IP"; an empty value
    // matches nothing.
    void setMonitor(std::shared_ptr<RpcNetworkMonitor> monitor, std::string gatewayHostPrefix,
                    std::string serviceDomain);

    // Attaches the gateway later requests go through (null detaches it);
    // requests already queued keep the way they were given.
    void setRpcProxy(std::shared_ptr<RpcProxy> proxy);

private:
    // The base URL read once and kept, as a client sends to a handful of
    // them; none for one that is no URL of ours.
    std::shared_ptr<const RequestBase> requestBase(const std::string& baseUrl);

    std::shared_ptr<CurlEngine> engine_;
    std::mutex bases_mutex_;
    std::unordered_map<std::string, std::shared_ptr<const RequestBase>> bases_;
    std::atomic<int32_t> concurrency_{2};
    std::atomic<bool> local_test_environment_{false};
    mutable std::mutex proxy_mutex_;
    std::shared_ptr<RpcProxy> proxy_;
};

}  // namespace zorvel::platform
