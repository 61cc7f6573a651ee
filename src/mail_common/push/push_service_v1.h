// One account's push subscription.
//
// `PushServiceV1` sends the subscription request "push" (path
// "subscribe/v1", service key "push") through the account's RPC client,
// which hands requests of that key to the injected push client: every text
// line the stream delivers comes back as one success answer of the request,
// and the end of the stream as one failure with the transport's code. Each
// line goes to the receiver (`IPushServiceProcessor`, the account's auto
// syncer) as one notification. When the stream ends, the connection decides
// how the receiver is asked to reconnect:
//   1 to 4 (the stream could not be set up or opened, broke, or was ended
//          by the service) while the network is reachable: after one second;
//   8      the request was cancelled: never (a `Disconnect`, or the client
//          going away, is not a failure of the stream);
//   others, or no network: once the network is reported back.
// Every reconnection goes through the receiver's `OnDisconnect`, which
// rebuilds the folder list and calls `Connect` again.
//
// Threads: everything that reaches the receiver is posted to the platform
// thread "main", in the order it happened. The object is used on "main";
// the timer is made and invalidated there. It must be owned by a shared
// pointer: the functions it hands out hold it weakly.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/zorvel_gen/network_reachability.h"

namespace wan {

// The receiver of one push connection.
class IPushServiceProcessor {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~IPushServiceProcessor() = default;
    // One notification arrived (a JSON value, normally an object).
    virtual void OnReceiveNotification(const json11::Json& notification) = 0;
    // The connection is gone or must be remade: the receiver reconnects.
    virtual void OnDisconnect() = 0;
};

// One account's push connection, as its receiver drives it.
class IPushService {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~IPushService() = default;
    // The folders of the next subscription (copied).
    virtual void SetSubscribeFolders(const std::vector<std::shared_ptr<ISerializable>>& folders) = 0;
    // Cancels the current subscription request, if it is still alive.
    virtual void Disconnect() = 0;
    // Sends a new subscription request.
    virtual void Connect() = 0;
    // Sets the receiver unless a live one is set already.
    virtual void SetProcessor(const std::weak_ptr<IPushServiceProcessor>& processor) = 0;
};

// An answer of the subscription: one delivered line, code 200.
class ApiPushResponse final : public ApiBaseResponse {
public:
    explicit ApiPushResponse(json11::Json data) : ApiBaseResponse(200, ""), data(std::move(data)) {}

    // The line's JSON value (null when the line is not JSON).
    const json11::Json data;
};

// The subscription request. "type" names the set flag bits ("increment"
// for bit 0, the flag 1; "newmail" for bit 1, the flag 2; joined by ",",
// increment first); "syncFolders" is the JSON array of the folder records,
// each written by its own serialiser. Both travel as request parameters of
// their own; no other key is written.
class ApiPushRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "push";
    static constexpr int32_t kFlagIncrement = 1;
    static constexpr int32_t kFlagNewMail = 2;
    static const ApiDefinition& Definition();

    // The folders as the push service keeps them for the next subscription:
    // serialisable records, which is all the request does with them.
    ApiPushRequest(std::vector<std::shared_ptr<ISerializable>> folders, int32_t flags);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::vector<std::shared_ptr<ISerializable>> folders;
    const int32_t flags;
};

class PushServiceV1 final : public IPushService, public std::enable_shared_from_this<PushServiceV1> {
public:
    // Takes the reachability service of the platform holder (none: the
    // network counts as reachable and no change is ever reported).
    explicit PushServiceV1(const std::string& email);
    // Stops hearing network changes.
    ~PushServiceV1() override;

    void SetSubscribeFolders(const std::vector<std::shared_ptr<ISerializable>>& folders) override;
    void Disconnect() override;
    void Connect() override;
    void SetProcessor(const std::weak_ptr<IPushServiceProcessor>& processor) override;

    // The reachability observer's operation; status 1 is "not reachable".
    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status);
    // Arms the one-shot reconnect timer, replacing an armed one.
    void SetupRetryTimer(int32_t seconds);

    const std::string& email() const { return email_; }
    bool waitingForNetwork() const { return waitingForNetwork_.load(); }
    int32_t retryTimerId() const { return retryTimerId_; }

private:
    class NetworkObserver;

    void onAnswer(const std::shared_ptr<ApiBaseResponse>& response);
    void onFailure(const std::weak_ptr<ApiPushRequest>& request, const std::shared_ptr<ApiBaseResponse>& response);
    // On "main": clears the wait and asks the receiver to reconnect.
    void askReconnect();
    bool reachable() const;

    const std::string email_;
    const std::shared_ptr<zorvel_gen::NetworkReachability> reachability_;
    std::shared_ptr<NetworkObserver> observer_;
    std::weak_ptr<IPushServiceProcessor> processor_;
    std::vector<std::shared_ptr<ISerializable>> subscribeFolders_;
    bool observerAdded_ = false;
    std::atomic<bool> waitingForNetwork_{false};
    int32_t retryTimerId_ = -1;
    std::weak_ptr<ApiPushRequest> currentRequest_;
};

}  // namespace wan
