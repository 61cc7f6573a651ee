#include "assistant/system/adverts.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "account.h"
#include "driver/error/error.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr int32_t kDocumentFolderSlot = 3;

const std::string& advertText(const json11::Json& value) {
    static const std::string empty;
    return value.is_string() ? value.string_value() : empty;
}

class ADImageImpl final : public zorvel_gen::ADImage {
public:
    ADImageImpl(std::string url, std::string params, std::string type, bool skip)
        : url_(std::move(url)), params_(std::move(params)), type_(std::move(type)), skip_(skip) {}
    std::string imageUrl() override { return url_; }
    std::string redirectParams() override { return params_; }
    std::string redirectType() override { return type_; }
    bool canSkip() override { return skip_; }

private:
    const std::string url_, params_, type_;
    const bool skip_;
};

class ADDataImpl final : public zorvel_gen::ADData {
public:
    ADDataImpl(std::string anchor, std::string version, int64_t stay,
               std::vector<std::shared_ptr<zorvel_gen::ADImage>> images)
        : anchor_(std::move(anchor)), version_(std::move(version)), stay_(stay), images_(std::move(images)) {}
    std::string anchorName() override { return anchor_; }
    std::string version() override { return version_; }
    int64_t stayTime() override { return stay_; }
    std::vector<std::shared_ptr<zorvel_gen::ADImage>> images() override { return images_; }

private:
    const std::string anchor_, version_;
    const int64_t stay_;
    const std::vector<std::shared_ptr<zorvel_gen::ADImage>> images_;
};

class AdvertiseAnchor final : public ISerializable {
public:
    AdvertiseAnchor(std::string anchor, std::string version) : anchor_(std::move(anchor)), version_(std::move(version)) {}
    void serialize(const std::shared_ptr<ISerializer>& serializer) override {
        serializer->setString("anchor", anchor_);
        serializer->setString("version", version_);
    }

private:
    const std::string anchor_, version_;
};

}  // namespace

ADDataPtr ReadAdvert(const json11::Json& advert) {
    const json11::Json& general = advert["generalAdPicRedirect"];
    std::vector<std::shared_ptr<zorvel_gen::ADImage>> images;
    for (const auto& picture : advert["adPictures"].array_items()) {
        const std::string params = general["redirectParams"].is_string() ? general["redirectParams"].string_value()
                                                                         : advertText(picture["redirectParams"]);
        const std::string type = general["redirectType"].is_string() ? general["redirectType"].string_value()
                                                                     : advertText(picture["redirectType"]);
        const bool skip = general["needJump"].is_bool() ? general["needJump"].bool_value()
                                                        : picture["needJump"].is_bool() && picture["needJump"].bool_value();
        images.push_back(std::make_shared<ADImageImpl>(advertText(picture["adPicture"]), params, type, skip));
    }
    // Read saturated: a number past 64 bits cannot be cast.
    const int64_t stay = advert["picturestay"].is_number() ? advert["picturestay"].longLong_value() : 0;
    return std::make_shared<ADDataImpl>(advertText(advert["anchorName"]), advertText(advert["version"]), stay / 1000,
                                        std::move(images));
}

json11::Json AdvertJson(const ADDataPtr& advert) {
    json11::Json::array pictures;
    for (const auto& image : advert->images()) {
        pictures.push_back(json11::Json::object{{"redirectParams", image->redirectParams()},
                                                {"redirectType", image->redirectType()},
                                                {"needJump", image->canSkip()},
                                                {"adPicture", image->imageUrl()}});
    }
    return json11::Json::object{{"anchorName", advert->anchorName()},
                                {"version", advert->version()},
                                {"picturestay", json11::Json(static_cast<int64_t>(advert->stayTime() * 1000))},
                                {"adPictures", pictures}};
}

void AdvertisementStore::Load() {
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path_, &buffer);
    std::string text = buffer ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    delete[] buffer;
    std::string error;
    const json11::Json top = json11::Json::parse(text, error);
    for (const auto& [key, list] : top.object_items()) {
        if (!list.is_array()) continue;
        auto& adverts = adverts_[key];
        for (const auto& advert : list.array_items()) adverts.push_back(ReadAdvert(advert));
    }
}

ADDataPtr AdvertisementStore::AdvertOf(const std::string& anchor, const std::string& key) const {
    auto it = adverts_.find(key);
    if (it == adverts_.end()) return nullptr;
    for (const auto& advert : it->second) {
        if (advert->anchorName() == anchor) return advert;
    }
    return nullptr;
}

std::string AdvertisementStore::VersionOf(const std::string& anchor, const std::string& key) const {
    auto advert = AdvertOf(anchor, key);
    return advert ? advert->version() : std::string();
}

void AdvertisementStore::Update(const std::string& key, const std::vector<ADDataPtr>& adverts) {
    std::vector<ADDataPtr> merged;
    for (const auto& advert : adverts) {
        auto cached = AdvertOf(advert->anchorName(), key);
        merged.push_back(cached && cached->version() == advert->version() ? cached : advert);
    }
    adverts_[key] = std::move(merged);
    json11::Json::object file;
    for (const auto& [account, list] : adverts_) {
        json11::Json::array items;
        for (const auto& advert : list) items.push_back(AdvertJson(advert));
        file[account] = items;
    }
    const std::string text = json11::Json(file).dump();
    zorvel::FileUtils::writeFile(text.data(), static_cast<int64_t>(text.size()), path_);
}

const ApiDefinition& ApiAdvertisementRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/system/getadvertisement", "GET", "api", {},
                                                               {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiAdvertisementRequest::ApiAdvertisementRequest(std::string anchor_, std::string version_, int32_t width_,
                                                 int32_t height_)
    : anchor(std::move(anchor_)), version(std::move(version_)), width(width_), height(height_) {
    Definition();
}

void ApiAdvertisementRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObjectList("anchors", {std::make_shared<AdvertiseAnchor>(anchor, version)});
    serializer->setInt("deviceHeight", height);
    serializer->setInt("deviceWidth", width);
}

std::shared_ptr<ApiBaseResponse> ApiAdvertisementRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiAdvertisementResponse>(answer);
}

ApiAdvertisementResponse::ApiAdvertisementResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    for (const auto& advert : answer["data"]["anchors"].array_items()) adverts.push_back(ReadAdvert(advert));
}

GetAdvertisementTask::GetAdvertisementTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                           zorvel_gen::ADPosition position, int32_t width, int32_t height)
    : BizBaseTask(context, std::move(account)),
      store_(std::make_shared<AdvertisementStore>(
          (context ? context->GetConfigValue(kDocumentFolderSlot) : std::string()) + "/advertise.json")),
      position_(position),
      width_(width),
      height_(height) {}

std::string GetAdvertisementTask::anchor() const {
    return position_ == zorvel_gen::ADPosition::FirstScreen ? "firstscreen" : "";
}

void GetAdvertisementTask::process() {
    store_->Load();
    const std::string key = account ? account->userID() : std::string();
    auto request = std::make_shared<ApiAdvertisementRequest>(anchor(), store_->VersionOf(anchor(), key), width_,
                                                             height_);
    std::weak_ptr<GetAdvertisementTask> weak = weak_from_this();
    request->onSuccess = [weak, key](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto self = weak.lock();
        if (!self) return;
        auto adverts = std::dynamic_pointer_cast<ApiAdvertisementResponse>(reply);
        self->store_->Update(key, adverts ? adverts->adverts : std::vector<ADDataPtr>{});
        self->result = self->store_->AdvertOf(self->anchor(), key);
        self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) {
            self->complete(std::make_shared<Error>(reply ? reply->resultCode : -999, reply ? reply->resultMsg : "", true));
        }
    };
    sendRequest(request);
}

}  // namespace wan
