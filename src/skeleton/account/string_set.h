// Lists of strings between the forms the table models hold them in: a
// protobuf repeated string field (how list columns are stored), a JSON array
// (their row JSON) and the standard containers. None keeps a reference to
// its arguments, and none reports an error: a value of the wrong kind reads
// as empty, an element that is not a string as "".
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <google/protobuf/repeated_field.h>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

// Duplicates collapse; the order is lost.
inline std::unordered_set<std::string> StringSetFromRepeatedField(
    const google::protobuf::RepeatedPtrField<std::string>& field) {
    std::unordered_set<std::string> set;
    set.max_load_factor(1.0f);
    set.insert(field.begin(), field.end());
    return set;
}

// In field order, duplicates kept.
inline std::vector<std::string> RepeatedFieldToStringVector(
    const google::protobuf::RepeatedPtrField<std::string>& field) {
    return std::vector<std::string>(field.begin(), field.end());
}

// Appends after what the field already holds: the field is not cleared.
inline void StringSetToRepeatedField(google::protobuf::RepeatedPtrField<std::string>* field,
                                     const std::unordered_set<std::string>& set) {
    for (const auto& value : set) field->Add()->assign(value);
}

inline void StringVectorToRepeatedField(google::protobuf::RepeatedPtrField<std::string>* field,
                                        const std::vector<std::string>& values) {
    for (const auto& value : values) field->Add()->assign(value);
}

inline std::vector<std::string> JsonArrayToStringVector(const json11::Json& value) {
    std::vector<std::string> out;
    const auto& items = value.array_items();
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(item.string_value());
    return out;
}

inline std::unordered_set<std::string> JsonArrayToStringSet(const json11::Json& value) {
    std::unordered_set<std::string> out;
    for (const auto& item : value.array_items()) out.insert(item.string_value());
    return out;
}

}  // namespace wan
