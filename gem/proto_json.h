// Conversions between protobuf messages and JSON objects, by reflection.
//
// Used for the JSON form of generated rows: keys are the field names (the
// column names), repeated fields are arrays, nested messages are objects,
// wrapper messages (google.protobuf.*Value) stand for their value, bytes and
// strings are strings, 32-bit integers are numbers, 64-bit integers are
// 64-bit JSON numbers (unsigned ones keep their 64 bits), booleans are
// booleans. Fields without a value in a message (an unset nested message) are
// left out; keys that are missing or null in JSON leave the field unset.
#pragma once

#include <google/protobuf/message.h>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace gem {

json11::Json messageToJson(const google::protobuf::Message& message);
// Fills `message` from the members of `json` (which must be an object);
// members of the wrong kind are skipped. Returns false when `json` is not an
// object.
bool messageFromJson(const json11::Json& json, google::protobuf::Message* message);

}  // namespace gem
