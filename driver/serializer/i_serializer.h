// How a request (or any record) writes its fields once, through typed
// setters, without knowing how they travel: as plain parameters, header
// fields or JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class ISerializer;

class ISerializable {
public:
    // Virtual: records are held and let go of through this interface.
    virtual ~ISerializable() = default;
    virtual void serialize(const std::shared_ptr<ISerializer>& serializer) = 0;
};

class ISerializer {
public:
    // Virtual: serialisers are held and let go of through this interface.
    virtual ~ISerializer() = default;

    virtual void setBool(const std::string& name, bool value) = 0;
    virtual void setInt(const std::string& name, int32_t value) = 0;
    virtual void setLong(const std::string& name, int64_t value) = 0;
    virtual void setFloat(const std::string& name, float value) = 0;
    virtual void setCString(const std::string& name, const char* value) = 0;
    virtual void setString(const std::string& name, const std::string& value) = 0;
    virtual void setIntList(const std::string& name, const std::vector<int32_t>& value) = 0;
    virtual void setStringList(const std::string& name, const std::vector<std::string>& value) = 0;
    virtual void setObject(const std::string& name, const std::shared_ptr<ISerializable>& value) = 0;
    virtual void setObjectList(const std::string& name, const std::vector<std::shared_ptr<ISerializable>>& value) = 0;
    virtual void setStringMap(const std::string& name, const std::unordered_map<std::string, std::string>& value) = 0;
    virtual void setMapList(const std::string& name,
                            const std::vector<std::unordered_map<std::string, std::string>>& value) = 0;
    virtual void setJson(const std::string& name, const json11::Json& value) = 0;
};

}  // namespace wan
