// Web previews of attachments and cloud-drive files: the extensions the
// preview service accepts, the task that asks for the preview address of
// one item, and the parser of the signed parameter text of face
// certification.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "driver/rpc/rpc_base_task.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace wan {

class DocPreviewManager final {
public:
    static std::shared_ptr<DocPreviewManager> sharedInstance();
    DocPreviewManager();

    // Whether the extension of the path (after its last dot; exact,
    // case-sensitive) is one the preview service accepts.
    bool CanPreview(const std::string& filePath) const;

private:
    std::unordered_set<std::string> extensions_;
};

// Splits "k=v&k=v" and URL-decodes the values of "app_id", "sign" and
// "params"; other parts, and parts that are not exactly one key and one
// value, are ignored.
zorvel_gen::FaceCertParams ParseSignedQuery(const std::string& text);

class GetPreviewURLTask final : public RPCBaseTask, public std::enable_shared_from_this<GetPreviewURLTask> {
public:
    GetPreviewURLTask(const std::string& accountKey, std::string bizType, std::string bizId, std::string attachId,
                      std::string objectId, std::string owner);

    const char* className() override { return "GetPreviewURLTask"; }
    void process() override;

    const std::string bizType, bizId, attachId, objectId, owner;
    // The preview address, set once the answer arrived.
    std::string url;
};

}  // namespace wan
