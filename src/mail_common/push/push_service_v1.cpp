#include "src/mail_common/push/push_service_v1.h"

#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

[[maybe_unused]] const ApiDefinition& kPushRegistered = ApiPushRequest::Definition();

// The push transport's own connection failures are 1 to 4 (the stream
// could not be set up or opened, broke, or was ended by the service); any
// other code is a refusal, which waits for the network to change.
constexpr int32_t kFirstTransportFailure = 1;
constexpr int32_t kLastTransportFailure = 4;
constexpr int32_t kCancelled = 8;

bool retriesSoon(int32_t code) { return code >= kFirstTransportFailure && code <= kLastTransportFailure; }

}  // namespace

// Hears network changes for a connection without keeping it alive: the
// reachability service holds its observers for good.
class PushServiceV1::NetworkObserver final : public zorvel_gen::NetworkReachableObserver {
public:
    explicit NetworkObserver(std::weak_ptr<PushServiceV1> owner) : owner_(std::move(owner)) {}
    void onNetworkStatusChanged(zorvel_gen::NetworkStatus status) override {
        if (auto owner = owner_.lock()) owner->onNetworkStatusChanged(status);
    }

private:
    const std::weak_ptr<PushServiceV1> owner_;
};

const ApiDefinition& ApiPushRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "subscribe/v1", "POST", "push", {},
                                                               {"syncFolders", "type"}, "data", "", false, false, "");
    return *definition;
}

ApiPushRequest::ApiPushRequest(std::vector<std::shared_ptr<ISerializable>> folders, int32_t flags)
    : folders(std::move(folders)), flags(flags) {
    Definition();
}

void ApiPushRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    std::string type;
    if ((flags & kFlagIncrement) != 0) type = "increment";
    if ((flags & kFlagNewMail) != 0) type += type.empty() ? "newmail" : ",newmail";
    if (!type.empty()) serializer->setString("type", type);
    serializer->setObjectList("syncFolders", folders);
}

std::shared_ptr<ApiBaseResponse> ApiPushRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiPushResponse>(answer);
}

PushServiceV1::PushServiceV1(const std::string& email)
    : email_(email), reachability_(zorvel_gen::NetworkTools::networkReachability()) {}

PushServiceV1::~PushServiceV1() {
    if (reachability_ && observer_) reachability_->removeObserver(observer_);
}

void PushServiceV1::SetSubscribeFolders(const std::vector<std::shared_ptr<ISerializable>>& folders) {
    subscribeFolders_ = folders;
}

void PushServiceV1::SetProcessor(const std::weak_ptr<IPushServiceProcessor>& processor) {
    if (processor_.lock()) return;
    processor_ = processor;
}

bool PushServiceV1::reachable() const { return !reachability_ || reachability_->isReachable(); }

void PushServiceV1::Connect() {
    std::weak_ptr<PushServiceV1> weak = weak_from_this();
    if (!observerAdded_) {
        observerAdded_ = true;
        if (reachability_) {
            observer_ = std::make_shared<NetworkObserver>(weak);
            reachability_->addObserver(observer_);
        }
    }
    auto request = std::make_shared<ApiPushRequest>(subscribeFolders_, ApiPushRequest::kFlagIncrement);
    std::weak_ptr<ApiPushRequest> weakRequest = request;
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->onAnswer(response);
    };
    request->onFailure = [weak, weakRequest](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->onFailure(weakRequest, response);
    };
    currentRequest_ = request;
    auto client = RPCClientFactory::sharedInstance()->get_client(email_);
    if (!client) {
        zorvel::Logger::warning("<Push> no rpc client for the push connection");
        return;
    }
    client->send(request, nullptr);
}

void PushServiceV1::Disconnect() {
    if (auto request = currentRequest_.lock()) request->cancel();
}

void PushServiceV1::onAnswer(const std::shared_ptr<ApiBaseResponse>& response) {
    auto answer = std::dynamic_pointer_cast<ApiPushResponse>(response);
    const json11::Json data = answer ? answer->data : json11::Json();
    // Only the type, not the whole line: a notification is a message body
    // naming accounts and folders, and bodies stay out of the log.
    zorvel::Logger::info(
        zorvel::GenerateLogPrefix("Push", "OnReviceResponse", "response type:" + LogSafeText(data["type"].string_value())));
    std::weak_ptr<PushServiceV1> weak = weak_from_this();
    postToMain([weak, data] {
        auto self = weak.lock();
        if (!self) return;
        self->waitingForNetwork_ = false;
        if (auto processor = self->processor_.lock()) processor->OnReceiveNotification(data);
    });
}

void PushServiceV1::onFailure(const std::weak_ptr<ApiPushRequest>& weakRequest,
                              const std::shared_ptr<ApiBaseResponse>& response) {
    if (auto request = weakRequest.lock(); request && request->isCancel()) return;
    const int32_t code = response ? response->resultCode : 0;
    const bool isReachable = reachable();
    zorvel::Logger::info(zorvel::StringUtils::string_format(
        "<Push> push connection failed with result code %d ,network status %d", code, isReachable ? 1 : 0));
    if (retriesSoon(code) && isReachable) {
        std::weak_ptr<PushServiceV1> weak = weak_from_this();
        // The timer service is used on "main" only.
        postToMain([weak] {
            if (auto self = weak.lock()) self->SetupRetryTimer(1);
        });
    } else if (code != kCancelled) {
        waitingForNetwork_ = true;
    }
}

void PushServiceV1::SetupRetryTimer(int32_t seconds) {
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) return;
    if (retryTimerId_ > 0) {
        timer->InvalidateTimer(retryTimerId_);
        retryTimerId_ = -1;
    }
    std::weak_ptr<PushServiceV1> weak = weak_from_this();
    retryTimerId_ = timer->CreateTimer(static_cast<double>(seconds), false, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->retryTimerId_ = -1;
        zorvel::Logger::info("<Push> PushService re-connect by timer");
        postToMain([weak] {
            if (auto self = weak.lock()) self->askReconnect();
        });
    });
}

void PushServiceV1::onNetworkStatusChanged(zorvel_gen::NetworkStatus status) {
    zorvel::Logger::warning(
        zorvel::StringUtils::string_format("<Push> network status changed, status = %d", static_cast<int32_t>(status)));
    if (status == zorvel_gen::NetworkStatus::kNotReachable || !waitingForNetwork_.load()) return;
    zorvel::Logger::warning("<Push> network restore, ready to reconnect~~~");
    std::weak_ptr<PushServiceV1> weak = weak_from_this();
    postToMain([weak] {
        if (auto self = weak.lock()) self->askReconnect();
    });
}

void PushServiceV1::askReconnect() {
    waitingForNetwork_ = false;
    if (auto processor = processor_.lock()) processor->OnDisconnect();
}

}  // namespace wan
