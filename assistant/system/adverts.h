// The adverts of the system module: the advert the service has for one
// place of the screens and one signed-in account, cached per account (by
// its user id) in "advertise.json" in the SDK's document folder. The cached
// version is sent with each request; a reply of the same version keeps the
// cached advert. The file is replaced whole, through a temporary file.
//
// Threads: the task runs on the queue "normal_queue_id" ("main"); its store
// is its own; of two overlapping tasks the later write wins.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "assistant/system/zorvel_gen/system_module.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

using ADDataPtr = std::shared_ptr<zorvel_gen::ADData>;

// The same reader serves replies and the cache file.
ADDataPtr ReadAdvert(const json11::Json& advert);
json11::Json AdvertJson(const ADDataPtr& advert);

class AdvertisementStore {
public:
    explicit AdvertisementStore(std::string path) : path_(std::move(path)) {}
    void Load();
    std::string VersionOf(const std::string& anchor, const std::string& key) const;
    ADDataPtr AdvertOf(const std::string& anchor, const std::string& key) const;
    // Takes the reply's adverts for the key (a cached advert of the same
    // version stays) and rewrites the file.
    void Update(const std::string& key, const std::vector<ADDataPtr>& adverts);

private:
    const std::string path_;
    std::unordered_map<std::string, std::vector<ADDataPtr>> adverts_;
};

class ApiAdvertisementRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "getad";
    static const ApiDefinition& Definition();

    ApiAdvertisementRequest(std::string anchor, std::string version, int32_t width, int32_t height);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string anchor, version;
    const int32_t width, height;
};

class ApiAdvertisementResponse final : public ApiBaseResponse {
public:
    explicit ApiAdvertisementResponse(const json11::Json& answer);
    std::vector<ADDataPtr> adverts;
};

class GetAdvertisementTask final : public BizBaseTask, public std::enable_shared_from_this<GetAdvertisementTask> {
public:
    GetAdvertisementTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                         zorvel_gen::ADPosition position, int32_t width, int32_t height);
    const char* className() override { return "GetAdvertisementTask"; }
    void process() override;

    ADDataPtr result;

private:
    std::string anchor() const;

    std::shared_ptr<AdvertisementStore> store_;
    const zorvel_gen::ADPosition position_;
    const int32_t width_, height_;
};

}  // namespace wan
