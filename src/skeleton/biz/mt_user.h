// The user and drive space a cloud-drive request acts on.
#pragma once

#include <memory>
#include <string>

#include "driver/serializer/i_serializer.h"

namespace wan {

class MtUser final : public ISerializable {
public:
    MtUser(std::string emailAddr, std::string mimeType)
        : mimeType(std::move(mimeType)), emailAddr(std::move(emailAddr)) {}

    // "mimeType" always, "emailAddr" when not empty.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override {
        serializer->setString("mimeType", mimeType);
        if (!emailAddr.empty()) serializer->setString("emailAddr", emailAddr);
    }

    std::string mimeType;
    std::string emailAddr;
};

}  // namespace wan
