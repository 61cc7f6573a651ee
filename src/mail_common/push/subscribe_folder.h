// One folder of an account's push subscription: the folder's service id and
// service folder type, as the business modules name the folders they want
// pushed. Written as {"folderId": text, "folderType": integer}.
//
// A plain value; made, written and dropped on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/serializer/i_serializer.h"

namespace wan {

class SubscribeFolder final : public ISerializable {
public:
    SubscribeFolder(std::string folderId, int32_t folderType)
        : folderId(std::move(folderId)), folderType(folderType) {}

    void serialize(const std::shared_ptr<ISerializer>& serializer) override {
        serializer->setString("folderId", folderId);
        serializer->setInt("folderType", folderType);
    }

    std::string folderId;
    int32_t folderType = 0;
};

}  // namespace wan
