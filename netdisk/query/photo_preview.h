// The preview of one image row, fixed when it is made: with a local copy
// (and the row not waiting for its download) file addresses of the copy
// and its thumbnail; else the service's preview and download addresses,
// which carry the user's access token as the service asks.
#pragma once

#include <memory>
#include <string>

#include "netdisk/zorvel_gen/photo_preview.h"

namespace wan {

class OpenFile;
class SDKContext;

class PhotoPreview final : public zorvel_gen::PhotoPreview {
public:
    // The account's address, not its row: the caches and the client are
    // found by it, and it is all of the account the preview reads.
    PhotoPreview(const std::shared_ptr<OpenFile>& row, const std::string& email,
                 const std::shared_ptr<SDKContext>& context, bool preserveDir);

    // Local thumbnails are given as they are; the service's get the size.
    std::string thumbnailUrl(int32_t width, int32_t height) override;
    std::string downloadUrl() override { return download_; }
    // Nothing is fetched here.
    std::shared_ptr<zorvel_gen::ICancel> Download(const std::shared_ptr<zorvel_gen::DataCallback>&) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::CFile> sourceFile() override { return source_.lock(); }
    void setSourceFile(std::weak_ptr<zorvel_gen::CFile> file) { source_ = std::move(file); }
    bool isLocal() const { return local_; }

private:
    std::string thumbnail_;
    std::string download_;
    std::weak_ptr<zorvel_gen::CFile> source_;
    bool local_ = false;
};

}  // namespace wan
