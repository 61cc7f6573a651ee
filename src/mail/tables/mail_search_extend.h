// The extra parameters of a server mail search, written by the search
// request as its nested object "extend".
//
// Built, filled and handed to one request by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/serializer/i_serializer.h"

namespace wan {

class MailSearchExtend : public ISerializable {
public:
    // No filter (-1), no folder, no tag, no extras.
    MailSearchExtend() = default;
    // `filterType` is kept in 8 bits, as the service reads it.
    MailSearchExtend(int32_t filterType, std::string folderId, std::string tag);

    // Each adds an extra under `key` unless one is there already: the first
    // value stays.
    void setInt(const std::string& key, int32_t value);
    void setInt64(const std::string& key, int64_t value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);

    // "mailFilterType" only for 1 to 5, "folderId" and "tag" only when not
    // empty, then every extra: texts as strings, numbers through the 64-bit
    // operation, booleans as booleans; other kinds are left out.
    void Serialize(const std::shared_ptr<ISerializer>& serializer);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override { Serialize(serializer); }

    int8_t mailFilterType = -1;
    std::string folderId;
    std::string tag;
    std::unordered_map<std::string, json11::Json> extras;
};

}  // namespace wan
