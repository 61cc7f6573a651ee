// Writes a string map or a JSON object into any serializer, so that
// free-form parameters can travel through the request serializers.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "driver/serializer/i_serializer.h"

namespace wan {

class MapSerializer : public ISerializable {
public:
    explicit MapSerializer(std::unordered_map<std::string, std::string> strings);
    explicit MapSerializer(json11::Json json);

    // The string pairs first; then, for an object, each member in key order:
    // strings as strings, numbers as 32-bit integers, arrays as lists of
    // objects (an element that is not an object arrives empty), objects as
    // objects; null and booleans are skipped.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::unordered_map<std::string, std::string> strings_;
    const json11::Json json_;
};

}  // namespace wan
