#include "driver/rpc/json_serializer.h"

namespace wan {

void JSONSerializer::put(const std::string& name, json11::Json value) { fields_.try_emplace(name, std::move(value)); }

void JSONSerializer::setBool(const std::string& name, bool value) { put(name, json11::Json(value)); }

void JSONSerializer::setInt(const std::string& name, int32_t value) { put(name, json11::Json(static_cast<int>(value))); }

void JSONSerializer::setLong(const std::string& name, int64_t value) {
    put(name, json11::Json(static_cast<long long>(value)));
}

void JSONSerializer::setFloat(const std::string& name, float value) {
    put(name, json11::Json(static_cast<double>(value)));
}

void JSONSerializer::setCString(const std::string& name, const char* value) {
    setString(name, value ? std::string(value) : std::string());
}

void JSONSerializer::setString(const std::string& name, const std::string& value) { put(name, json11::Json(value)); }

void JSONSerializer::setIntList(const std::string& name, const std::vector<int32_t>& value) {
    json11::Json::array items;
    items.reserve(value.size());
    for (int32_t item : value) items.emplace_back(static_cast<int>(item));
    put(name, json11::Json(std::move(items)));
}

void JSONSerializer::setStringList(const std::string& name, const std::vector<std::string>& value) {
    json11::Json::array items(value.begin(), value.end());
    put(name, json11::Json(std::move(items)));
}

void JSONSerializer::setObject(const std::string& name, const std::shared_ptr<ISerializable>& value) {
    put(name, ToJson(value));
}

void JSONSerializer::setObjectList(const std::string& name, const std::vector<std::shared_ptr<ISerializable>>& value) {
    put(name, ToJson(value));
}

void JSONSerializer::setStringMap(const std::string& name, const std::unordered_map<std::string, std::string>& value) {
    put(name, ToJson(value));
}

void JSONSerializer::setMapList(const std::string& name,
                                const std::vector<std::unordered_map<std::string, std::string>>& value) {
    put(name, ToJson(value));
}

void JSONSerializer::setJson(const std::string& name, const json11::Json& value) { put(name, value); }

std::string JSONSerializer::serialize() const { return json11::Json(fields_).dump(); }

json11::Json JSONSerializer::ToJson(const std::shared_ptr<ISerializable>& item) {
    if (!item) return json11::Json(nullptr);
    auto inner = std::make_shared<JSONSerializer>();
    item->serialize(inner);
    return json11::Json(inner->fields_);
}

json11::Json JSONSerializer::ToJson(const std::vector<std::shared_ptr<ISerializable>>& items) {
    json11::Json::array out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(ToJson(item));
    return json11::Json(std::move(out));
}

json11::Json JSONSerializer::ToJson(const std::unordered_map<std::string, std::string>& map) {
    json11::Json::object out;
    for (const auto& [key, value] : map) out.emplace(key, json11::Json(value));
    return json11::Json(std::move(out));
}

json11::Json JSONSerializer::ToJson(const std::vector<std::unordered_map<std::string, std::string>>& maps) {
    json11::Json::array out;
    out.reserve(maps.size());
    for (const auto& map : maps) out.push_back(ToJson(map));
    return json11::Json(std::move(out));
}

}  // namespace wan
