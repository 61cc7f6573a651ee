// Replaces the picture of the account: saves the image to a file of its own
// in the application's cache folder, uploads it to the content service as
// "my_avatar.<ext>", stores the answered file id as the account row's avatar
// id and then succeeds. The file is written fresh by every attempt, the
// write is checked, and the file is removed once the service has answered,
// so an upload never carries another attempt's (or another user's) picture.
//
// Steps move between the user database's write queue (the file), "main"
// (the request and the answer) and the account database's write queue (the
// id); each holds the task weakly and stops when it is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class UploadAvatarTask final : public BizBaseTask, public std::enable_shared_from_this<UploadAvatarTask> {
public:
    UploadAvatarTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::vector<uint8_t> image,
                     float size);

    const char* className() override { return "UploadAvatarTask"; }
    void process() override;

    // The extension chosen by the image's first byte.
    static std::string ExtensionFor(const std::vector<uint8_t>& image);

    const std::vector<uint8_t> image;
    const float size;

private:
    void SaveAvatar();
    void DoUpload(const std::string& path, const std::string& fileName);
    void StoreAvatarId(const std::string& fileId);
    void fail(const std::string& message);
};

}  // namespace wan
