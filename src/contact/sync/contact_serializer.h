// A contact written as the service's contact item for the item update:
// "action", "itemId", the names and their pinyin forms, "avatarAddr",
// "remark", "email", "mobile", "folderType" (the server type of the
// contact's folder, -1 for a folder type the service does not know),
// "folderId" and "extend" (one {"flag", "name", "value"} per extension
// field). Every key is written, empty strings included; "clientId" only
// when the change is given one.
//
// Threads: owns copies of what it writes; used where the request that
// carries it is serialised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bad_key_value.h"
#include "contact.h"
#include "driver/serializer/i_serializer.h"

namespace wan {

class ContactSerializer final : public ISerializable {
public:
    ContactSerializer(std::shared_ptr<Contact> contact, std::vector<std::shared_ptr<BadKeyValue>> extensions,
                      std::string folderId, int32_t folderType, int32_t action, std::string clientId = "");

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    std::shared_ptr<Contact> contact_;
    std::vector<std::shared_ptr<BadKeyValue>> extensions_;
    std::string folderId_;
    int32_t folderType_;
    int32_t action_;
    std::string clientId_;
};

}  // namespace wan
