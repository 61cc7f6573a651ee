#include "driver/serializer/map_serializer.h"

#include <vector>

namespace wan {

MapSerializer::MapSerializer(std::unordered_map<std::string, std::string> strings) : strings_(std::move(strings)) {}

MapSerializer::MapSerializer(json11::Json json) : json_(std::move(json)) {}

void MapSerializer::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer) return;
    for (const auto& [key, value] : strings_) serializer->setString(key, value);
    if (json_.type() != json11::Json::OBJECT) return;
    for (const auto& [key, value] : json_.object_items()) {
        switch (value.type()) {
            case json11::Json::STRING: serializer->setString(key, value.string_value()); break;
            case json11::Json::NUMBER: serializer->setInt(key, value.int_value()); break;
            case json11::Json::ARRAY: {
                std::vector<std::shared_ptr<ISerializable>> items;
                for (const auto& element : value.array_items()) items.push_back(std::make_shared<MapSerializer>(element));
                serializer->setObjectList(key, items);
                break;
            }
            case json11::Json::OBJECT: serializer->setObject(key, std::make_shared<MapSerializer>(value)); break;
            default: break;
        }
    }
}

}  // namespace wan
