// A serialiser that collects every field into one JSON object, for request
// bodies and for the "data" text of a request. The first write of a name
// wins; later writes of the same name are ignored.
//
// Not shared between threads.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/serializer/i_serializer.h"

namespace wan {

class JSONSerializer final : public ISerializer {
public:
    void setBool(const std::string& name, bool value) override;
    void setInt(const std::string& name, int32_t value) override;
    void setLong(const std::string& name, int64_t value) override;
    void setFloat(const std::string& name, float value) override;
    void setCString(const std::string& name, const char* value) override;
    void setString(const std::string& name, const std::string& value) override;
    void setIntList(const std::string& name, const std::vector<int32_t>& value) override;
    void setStringList(const std::string& name, const std::vector<std::string>& value) override;
    // A null item is written as null.
    void setObject(const std::string& name, const std::shared_ptr<ISerializable>& value) override;
    void setObjectList(const std::string& name, const std::vector<std::shared_ptr<ISerializable>>& value) override;
    void setStringMap(const std::string& name, const std::unordered_map<std::string, std::string>& value) override;
    void setMapList(const std::string& name,
                    const std::vector<std::unordered_map<std::string, std::string>>& value) override;
    void setJson(const std::string& name, const json11::Json& value) override;

    // The collected object as JSON text, members in byte order of their
    // names; "{}" when nothing was written.
    std::string serialize() const;
    const json11::Json::object& map() const { return fields_; }

    // The JSON object an item writes into a fresh serialiser; null for a
    // null item.
    static json11::Json ToJson(const std::shared_ptr<ISerializable>& item);
    static json11::Json ToJson(const std::vector<std::shared_ptr<ISerializable>>& items);
    static json11::Json ToJson(const std::unordered_map<std::string, std::string>& map);
    static json11::Json ToJson(const std::vector<std::unordered_map<std::string, std::string>>& maps);

private:
    void put(const std::string& name, json11::Json value);

    json11::Json::object fields_;
};

}  // namespace wan
