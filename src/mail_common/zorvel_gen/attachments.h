// The generated interface of an attachment collection: the attachments (or
// the inline resources) of one owner, in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/asset.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"

namespace zorvel_gen {

class Attachments {
public:
    virtual ~Attachments() = default;

    // Null for an index outside 0 .. count - 1.
    virtual std::shared_ptr<AttachmentItem> item(int32_t index) = 0;
    virtual int32_t count() = 0;
    // Null for an empty list.
    virtual std::shared_ptr<AttachmentItem> lastItem() = 0;
    // 0 when added; otherwise why not (see wan::Attachments).
    virtual int32_t AddFile(const std::string& path, bool isInline) = 0;
    virtual int32_t AddAsset(const std::shared_ptr<Asset>& asset) = 0;
    virtual void Remove(int32_t index) = 0;
    virtual void Clear() = 0;
};

}  // namespace zorvel_gen
