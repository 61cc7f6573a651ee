// The micro apps of the app centre: the three requests (the account's app
// list, the badges of a list of apps, the app token), the app record as
// the list reply gives it, the view object the caller sees, the task that
// fetches the list and then its badges, and the per-user service.
//
// Threads: the task and its requests run on the queue "normal_queue_id"
// ("main"), where the RPC client answers; the token's answer comes where
// the RPC client answers. The services' map is locked, so GetInstance may
// be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "assistant/microapp/zorvel_gen/micro_app.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class Account;

// One app of the list reply; never changed once built.
struct MicroAppItem {
    // From the app's key/value object: texts missing or not text read
    // empty; the flags read their text by the service's text-to-boolean
    // rule, so a flag sent as a JSON boolean reads false.
    static std::shared_ptr<const MicroAppItem> FromJson(const json11::Json& app);

    std::string appId;
    std::string appOuterId;
    std::string appName;
    std::string iconUrl;
    std::string appUrl;
    std::string appUrlName;
    std::string appStatus;
    std::string productsRange;
    std::string order;
    std::string webUrl;
    std::string webIconUrl;
    std::string javascriptUrl;
    std::string mobileTerminalUrl;
    std::string iconUrlFirst;
    std::string iconUrlSecond;
    std::string durvixResourceId;
    bool hasAppEntry = false;
    bool hasWebEntry = false;
    bool isDeleted = false;
};

using MicroAppItemPtr = std::shared_ptr<const MicroAppItem>;

class MicroApp final : public zorvel_gen::MicroApp {
public:
    // A null item answers empty texts and false flags.
    MicroApp(MicroAppItemPtr item, int32_t badge) : item_(std::move(item)), badge_(badge) {}
    std::string appId() override;
    std::string appOuterId() override;
    std::string iconUrl() override;
    std::string appName() override;
    std::string appUrl() override;
    std::string appUrlName() override;
    std::string appStatus() override;
    std::string productsRange() override;
    std::string order() override;
    bool hasWebEntry() override;
    std::string webUrl() override;
    std::string webIconUrl() override;
    std::string javascriptUrl() override;
    bool hasAppEntry() override;
    std::string mobileTerminalUrl() override;
    std::string iconUrlFirst() override;
    std::string iconUrlSecond() override;
    std::string durvixResourceId() override;
    bool isDeleted() override;
    int32_t badge() override { return badge_; }

private:
    std::string text(std::string MicroAppItem::*field) const { return item_ ? (*item_).*field : std::string(); }
    bool flag(bool MicroAppItem::*field) const { return item_ && (*item_).*field; }

    const MicroAppItemPtr item_;
    const int32_t badge_;
};

class ApiGetH5AppListRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "h5applist";
    static const ApiDefinition& Definition();
    ApiGetH5AppListRequest() { Definition(); }
    std::string name() override { return kName; }
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

class ApiGetH5AppListResponse final : public ApiBaseResponse {
public:
    // "data"."AppInfos": each element's "Item" pairs ("Key", "Val") make
    // one app; of two pairs with one key the first counts.
    explicit ApiGetH5AppListResponse(const json11::Json& answer);
    std::vector<MicroAppItemPtr> apps;
};

class ApiGetAppBadgeRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "appBadge";
    static const ApiDefinition& Definition();
    explicit ApiGetAppBadgeRequest(std::vector<std::string> outerIds);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::vector<std::string> outerIds_;
};

class ApiGetAppBadgeResponse final : public ApiBaseResponse {
public:
    explicit ApiGetAppBadgeResponse(const json11::Json& answer) : ApiBaseResponse(answer), data(answer["data"]) {}
    // The badge of one outer id; 0 when there is none or it is no number.
    int32_t BadgeOf(const std::string& outerId) const;
    // Expected: outer id -> badge number.
    const json11::Json data;
};

class ApiGetAppTokenRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "app_token_get";
    static const ApiDefinition& Definition();
    explicit ApiGetAppTokenRequest(std::string accessToken);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string accessToken_;
};

class ApiGetAppTokenResponse final : public ApiBaseResponse {
public:
    explicit ApiGetAppTokenResponse(const json11::Json& answer)
        : ApiBaseResponse(answer), authCode(answer["data"]["authCode"].string_value()) {}
    const std::string authCode;
};

// Fetches the list, then the badges of its apps (also for an empty list);
// `microApps` is filled only once the badges arrived, so a failure of
// either request delivers no list.
class GetH5AppTask final : public BizBaseTask, public std::enable_shared_from_this<GetH5AppTask> {
public:
    GetH5AppTask(std::shared_ptr<SDKContext> context, const std::string& accountKey)
        : BizBaseTask(std::move(context), accountKey) {}
    ~GetH5AppTask() override = default;
    const char* className() override { return "GetH5AppTask"; }
    void process() override;

    std::vector<std::shared_ptr<MicroApp>> microApps;

private:
    void GetBadges(const std::shared_ptr<ApiGetH5AppListResponse>& list);
    void fail(const std::shared_ptr<ApiBaseResponse>& reply);
};

class MicroAppService final : public zorvel_gen::MicroAppService {
public:
    // The account the service works for: its address keys the RPC client
    // and the task.
    MicroAppService(std::shared_ptr<Account> account, std::string email)
        : account_(std::move(account)), email_(std::move(email)) {}
    void GetAppToken(const std::shared_ptr<zorvel_gen::StringCallback>& callback,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override;
    void GetAppList(const std::shared_ptr<zorvel_gen::MicroAppsCallback>& callback,
                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override;

private:
    const std::shared_ptr<Account> account_;
    const std::string email_;
};

}  // namespace wan
