#include "netdisk/query/photo_preview.h"

#include <string_view>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/cache_center.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "netdisk/path/cfile_paths.h"
#include "open_file.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

// The owner is sent as the partition reads once decoded ("x%2Fy" as x/y),
// but a character that would end the value or start another parameter
// ("&", "#", "=", "+", "%", a space) stays encoded: a partition the service
// names cannot add to or cut short the address that carries the token.
std::string OwnerParameter(const std::string& partition) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : zorvel::StringUtils::url_decode(partition)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~/:@").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

PhotoPreview::PhotoPreview(const std::shared_ptr<OpenFile>& row, const std::string& email,
                           const std::shared_ptr<SDKContext>& context, bool preserveDir) {
    if (!row) return;
    auto thumbnails = CacheCenter::sharedInstance()->GetCache("thumbnail", email, "");
    std::string local;
    if (!row->localFilePath().empty()) {
        auto sdk = context ? context : SDKContext::sharedInstance();
        local =
            zorvel::StringUtils::fullPathFromRelativePath(row->localFilePath(), sdk->GetConfigValue(kConfigDocPath));
    } else if (!row->itemId().empty()) {
        local = LocalPathOfOpenFile(row, CacheCenter::sharedInstance()->GetCache("open_file", email, ""), preserveDir);
    }
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    const bool exists = files && !local.empty() && files->IsFileExist(local);
    if (exists && row->status() != 1) {
        local_ = true;
        thumbnail_ = zorvel::StringUtils::URLFromFilePath(
            thumbnails->GetCachePath(thumbnails->GenerateUUID(row->name(), row->size()), "thumbnail-" + row->name()));
        download_ = zorvel::StringUtils::URLFromFilePath(local);
        return;
    }
    // The account's configuration as the client factory gives it, which is
    // the one every request of the account goes by.
    auto config = RPCClientFactory::sharedInstance()->GetConfig(email);
    const std::string preview = config ? config->getUrl("preview") : "";
    const std::string content = config ? config->getUrl("content") : "";
    auto client = RPCClientFactory::sharedInstance()->get_client(email);
    const std::string token = zorvel::StringUtils::url_encode(client ? client->getToken() : "");
    const std::string item = zorvel::StringUtils::url_encode(row->itemId());
    const std::string name = zorvel::StringUtils::url_encode(row->name());
    thumbnail_ = preview + "/preview/img/single?biztype=netdisk&objectid=" + item + "&attachname=" + name +
                 "&mt=1&token=" + token;
    download_ = content + "/v1/openfile/download?mt=1&itemid=" + item + "&accesstoken=" + token;
    if (!row->partition().empty()) {
        const std::string owner = OwnerParameter(row->partition());
        thumbnail_ += "&owner=" + owner;
        download_ += "&owner=" + owner;
    }
}

std::string PhotoPreview::thumbnailUrl(int32_t width, int32_t height) {
    if (local_) return thumbnail_;
    return thumbnail_ + zorvel::StringUtils::string_format("&rule=%dw_%dh_%dQ_1l_1o", width, height, 90);
}

}  // namespace wan
