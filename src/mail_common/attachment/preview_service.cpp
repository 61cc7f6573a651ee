/*
 * Builds addresses for attachment images, thumbnails, originals, avatars and file-type icons by
 * joining a server base, a fixed path and encoded parameters. Each base comes from `BaseOf`, which
 * tries the account's configuration and then the environment's. An unbound builder keeps the bases
 * it was given, while a bound one keeps only its account key and looks the bases up at each call.
 * Content addresses pack their fields into one URL-encoded JSON "data" parameter; preview
 * addresses use plain query parameters. The only shared mutable state here is the locked map of
 * builders per account.
 */
#include "src/mail_common/attachment/preview_service.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"

namespace wan {

namespace {

// Goes literally into the icon's file name, so an unknown extension leads to "v4_null.png".
constexpr const char* kUnknownFileType = "null";

// Maps an extension to the name of its icon. Each type stands for itself except "7z", which shares
// the icon of "zip". The table is built once, on first use, and is never freed, so it can still be
// read while the process shuts down.
const std::unordered_map<std::string, std::string>& fileTypes() {
    static const auto* table = [] {
        auto* map = new std::unordered_map<std::string, std::string>{{"7z", "zip"}};
        for (const char* type : {"zip",  "rar", "iso",  "ai",  "ico",  "bmp",  "jpg", "jpeg", "gif", "psd",
                                 "png",  "emf", "tif",  "tiff", "wmf", "ttf",  "ttc", "raw",  "wma", "avi",
                                 "mp4",  "mkv", "divx", "rmvb", "mpg", "qt",   "mov", "swf",  "mp3", "wav",
                                 "docx", "doc", "xls",  "xlsx", "txt", "reg",  "ppt", "pptx", "pdf", "eml"}) {
            map->emplace(type, type);
        }
        return map;
    }();
    return *table;
}

// `mutex` guards `instances`. Entries are added on first request and not removed, so a builder
// stays cached once made.
struct AccountCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<PreviewService>> instances;
};

// Allocated once and not destroyed, so calls made during static destruction still find a valid
// mutex and map.
AccountCache& accountCache() {
    static auto* cache = new AccountCache();
    return *cache;
}

std::string encoded(const std::string& text) { return zorvel::StringUtils::url_encode(text); }

// The JSON object's text, URL-encoded: the "data" parameter of the content
// service's addresses.
std::string dataParameter(const json11::Json::object& object) { return encoded(json11::Json(object).dump()); }

// Leaves an empty value out of the object entirely, so the service sees a missing key and not an
// empty string.
void putIfNotEmpty(json11::Json::object& object, const char* key, const std::string& value) {
    if (!value.empty()) object[key] = value;
}

}  // namespace

// An empty account key skips straight to the environment's configuration, as does an account
// without a configuration. The result is empty when neither exists.
std::string PreviewService::BaseOf(const std::string& accountKey, const std::string& serviceKey) {
    std::shared_ptr<RPCConfig> config;
    if (!accountKey.empty()) config = RPCClientFactory::sharedInstance()->GetConfig(accountKey);
    if (!config) config = RPCConfig::EnvironmentConfig();
    return config ? config->getUrl(serviceKey) : std::string();
}

// Both bases are read here once and stay fixed for this builder, even if the environment's
// configuration changes later.
std::shared_ptr<PreviewService> PreviewService::Create() {
    return std::make_shared<PreviewService>(BaseOf("", "content"), BaseOf("", "preview"), std::string());
}

// The lock covers both look-up and creation, so two threads asking for a new account at the same
// moment get the same builder.
std::shared_ptr<PreviewService> PreviewService::CreateForAccount(const std::string& accountKey) {
    auto& cache = accountCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // `operator[]` adds an empty slot for a new key; the reference lets the next line fill it in
    // place.
    auto& slot = cache.instances[accountKey];
    if (!slot) slot = std::make_shared<PreviewService>(std::string(), std::string(), accountKey);
    return slot;
}

PreviewService::PreviewService(std::string contentBase, std::string previewBase, std::string accountKey)
    : contentBase_(std::move(contentBase)), previewBase_(std::move(previewBase)), accountKey_(std::move(accountKey)) {}

// The key decides the mode: a bound builder ignores the stored base and asks again, so it follows
// a configuration that arrives after the builder was cached.
std::string PreviewService::contentBase() const {
    return accountKey_.empty() ? contentBase_ : BaseOf(accountKey_, "content");
}

std::string PreviewService::previewBase() const {
    return accountKey_.empty() ? previewBase_ : BaseOf(accountKey_, "preview");
}

// `bizType` goes in unescaped and must already be fit for a query; the ids are encoded. "bizid"
// and "objectid" are present even when empty, while "attachid" is left out when empty.
std::string PreviewService::GetBaseURLForImage(const std::string& bizType, const std::string& bizId,
                                               const std::string& objectId, const std::string& attachId) {
    std::string url = previewBase() + "/preview/img/single?biztype=" + bizType + "&bizid=" +
                      (bizId.empty() ? std::string() : encoded(bizId)) + "&objectid=" + encoded(objectId);
    if (!attachId.empty()) url += "&attachid=" + encoded(attachId);
    // The service's form always has the parameter; the token itself stays
    // in the core.
    url += "&token=";
    return url;
}

// The rule starts with "&", so `baseUrl` must already have a query, as the result of
// `GetBaseURLForImage` does. For 200 by 100 at quality 90 it adds "&rule=200w_100h_90Q_1l_1o".
std::string PreviewService::GetFullURLForImageFromBaseURL(const std::string& baseUrl, int32_t width, int32_t height,
                                                          int32_t quality) {
    return baseUrl + zorvel::StringUtils::string_format("&rule=%dw_%dh_%dQ_1l_1o", width, height, quality);
}

// With mailId "5", no other ids and a size of 64 by 64, the object holds only "mailId" and
// "extInfo" with width and height 64; its text is then encoded as a whole.
std::string PreviewService::GetThumbnailURLForAttachment(const std::string& mailId, const std::string& fileId,
                                                         const std::string& spaceId, int32_t width, int32_t height,
                                                         const std::string& accessToken) {
    (void)accessToken;  // never placed in an address
    json11::Json::object data;
    putIfNotEmpty(data, "mailId", mailId);
    putIfNotEmpty(data, "fileId", fileId);
    putIfNotEmpty(data, "spaceid", spaceId);
    // Set unconditionally, so the size is sent even when it is zero.
    data["extInfo"] = json11::Json::object{{"width", width}, {"height", height}};
    return contentBase() + "/v1/thumbnail/medium?data=" + dataParameter(data);
}

// Every field is optional: with all of them empty the "data" parameter is an encoded empty object.
std::string PreviewService::GetOriginURLForAttachment(const std::string& mailId, const std::string& fileId,
                                                      const std::string& fileName, const std::string& spaceId,
                                                      const std::string& accessToken, const std::string& fileType,
                                                      const std::string& ownerEmail) {
    (void)accessToken;  // never placed in an address
    json11::Json::object data;
    putIfNotEmpty(data, "mailId", mailId);
    putIfNotEmpty(data, "fileName", fileName);
    putIfNotEmpty(data, "fileId", fileId);
    putIfNotEmpty(data, "fileType", fileType);
    putIfNotEmpty(data, "spaceid", spaceId);
    putIfNotEmpty(data, "ownerEmail", ownerEmail);
    return contentBase() + "/v1/attachment?data=" + dataParameter(data);
}

// Uses the account passed in, not the one this builder is bound to. `quality` has no effect on the
// address.
std::string PreviewService::GetAvatarURL(const std::string& accountKey, const std::string& email,
                                         int32_t specification, int64_t quality) {
    (void)quality;
    // Without an account the answer is an empty string; going on would make `BaseOf` fall back to
    // the environment's server.
    if (accountKey.empty()) return std::string();
    json11::Json::object data;
    putIfNotEmpty(data, "email", email);
    data["avatarSpec"] = specification;
    return BaseOf(accountKey, "content") + "/v1/avatar4other?data=" + dataParameter(data) + "&accesstoken=";
}

// The empty key makes this use the environment's webmail base, even on a builder bound to an
// account. "docx" gives "v4_docx.png" and "7z" gives "v4_zip.png".
std::string PreviewService::GetPreviewUrlFromWebmailByFileExtension(const std::string& extension) {
    const auto& table = fileTypes();
    auto it = table.find(extension);
    const std::string type = it == table.end() ? kUnknownFileType : it->second;
    return BaseOf("", "webmail") + "/reference/images/filetypes/v4_" + type + ".png";
}

}  // namespace wan
