// A repeated string field of a table message as an unordered set: how the
// readers of set-valued columns (an account profile's friend domains, and
// the contact, mail and conversation columns of the kits) take their values.
// Duplicates collapse; the order is lost.
#pragma once

#include <string>
#include <unordered_set>

#include <google/protobuf/repeated_field.h>

namespace wan {

inline std::unordered_set<std::string> StringSetFromRepeatedField(
    const google::protobuf::RepeatedPtrField<std::string>& field) {
    std::unordered_set<std::string> set;
    set.max_load_factor(1.0f);
    set.insert(field.begin(), field.end());
    return set;
}

}  // namespace wan
