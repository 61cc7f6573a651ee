/*
 * Moves field values between protobuf messages and json11 objects by walking the descriptor, so no
 * generated type is named here. The two public functions loop over the fields and settle presence
 * and arrays. The two helpers convert a single value by its C++ kind and call the public functions
 * again for a nested message, so the recursion goes as deep as the data. The descriptor drives
 * both directions, so a JSON key that matches no field is ignored. When a helper refuses a value,
 * the calling loop undoes what was begun.
 */
#include "gem/proto_json.h"

#include <google/protobuf/descriptor.h>

namespace gem {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Goes by full name and shape. The one-field test keeps out google.protobuf.Value, whose name fits
// too but which has a field for each kind of value; it is converted as an ordinary nested message.
bool isWrapper(const google::protobuf::Descriptor* type) {
    const std::string& name = type->full_name();
    return name.rfind("google.protobuf.", 0) == 0 && name.size() > 5 &&
           name.compare(name.size() - 5, 5, "Value") == 0 && type->field_count() == 1;
}

// An `index` of 0 or more picks an element of a repeated field; -1 reads a singular one. It must
// agree with the field, because reflection has separate getters for the two and treats the wrong
// one as a fatal error.
json11::Json scalarToJson(const Message& message, const FieldDescriptor* field, int index) {
    const Reflection* r = message.GetReflection();
    const bool repeated = index >= 0;
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field);
        case FieldDescriptor::CPPTYPE_INT64:
            return static_cast<long long>(repeated ? r->GetRepeatedInt64(message, field, index)
                                                   : r->GetInt64(message, field));
        // Widened to a signed 64-bit number, which holds the whole range: 4000000000 stays
        // positive, where a 32-bit int could not hold it.
        case FieldDescriptor::CPPTYPE_UINT32:
            return static_cast<long long>(repeated ? r->GetRepeatedUInt32(message, field, index)
                                                   : r->GetUInt32(message, field));
        // Above the signed maximum the number turns negative: 18446744073709551615 becomes -1. The
        // cast back in `scalarFromJson` turns -1 into the same bits again.
        case FieldDescriptor::CPPTYPE_UINT64:
            return static_cast<long long>(repeated ? r->GetRepeatedUInt64(message, field, index)
                                                   : r->GetUInt64(message, field));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return repeated ? r->GetRepeatedDouble(message, field, index) : r->GetDouble(message, field);
        case FieldDescriptor::CPPTYPE_FLOAT:
            return static_cast<double>(repeated ? r->GetRepeatedFloat(message, field, index)
                                                : r->GetFloat(message, field));
        case FieldDescriptor::CPPTYPE_BOOL:
            return repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field);
        case FieldDescriptor::CPPTYPE_ENUM:
            return repeated ? r->GetRepeatedEnumValue(message, field, index) : r->GetEnumValue(message, field);
        // Bytes fields have this kind as well, and their content is copied as it is, without
        // base64.
        case FieldDescriptor::CPPTYPE_STRING:
            return repeated ? r->GetRepeatedString(message, field, index) : r->GetString(message, field);
        case FieldDescriptor::CPPTYPE_MESSAGE: {
            const Message& nested =
                repeated ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field);
            // The -1 is for the wrapper's own field, which is singular even when the wrapper is an
            // element of a list.
            if (isWrapper(field->message_type())) return scalarToJson(nested, nested.GetDescriptor()->field(0), -1);
            return messageToJson(nested);
        }
    }
    return nullptr;
}

// With `add` the value is appended to a repeated field, otherwise it is set. A refused scalar
// leaves the message untouched; a refused message value does not, and the caller has to clean up.
bool scalarFromJson(const json11::Json& value, Message* message, const FieldDescriptor* field, bool add) {
    const Reflection* r = message->GetReflection();
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            if (!value.is_number()) return false;
            add ? r->AddInt32(message, field, value.int_value()) : r->SetInt32(message, field, value.int_value());
            return true;
        case FieldDescriptor::CPPTYPE_INT64:
            if (!value.is_number()) return false;
            add ? r->AddInt64(message, field, value.longLong_value())
                : r->SetInt64(message, field, value.longLong_value());
            return true;
        case FieldDescriptor::CPPTYPE_UINT32: {
            if (!value.is_number()) return false;
            // Read as 64 bits first so that values above 2147483647 survive. The cast then keeps
            // the low 32 bits: 4294967297 would become 1.
            const auto v = static_cast<uint32_t>(value.longLong_value());
            add ? r->AddUInt32(message, field, v) : r->SetUInt32(message, field, v);
            return true;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            if (!value.is_number()) return false;
            const auto v = static_cast<uint64_t>(value.longLong_value());
            add ? r->AddUInt64(message, field, v) : r->SetUInt64(message, field, v);
            return true;
        }
        case FieldDescriptor::CPPTYPE_DOUBLE:
            if (!value.is_number()) return false;
            add ? r->AddDouble(message, field, value.number_value())
                : r->SetDouble(message, field, value.number_value());
            return true;
        case FieldDescriptor::CPPTYPE_FLOAT: {
            if (!value.is_number()) return false;
            const auto v = static_cast<float>(value.number_value());
            add ? r->AddFloat(message, field, v) : r->SetFloat(message, field, v);
            return true;
        }
        case FieldDescriptor::CPPTYPE_BOOL:
            if (!value.is_bool()) return false;
            add ? r->AddBool(message, field, value.bool_value()) : r->SetBool(message, field, value.bool_value());
            return true;
        case FieldDescriptor::CPPTYPE_ENUM:
            if (!value.is_number()) return false;
            add ? r->AddEnumValue(message, field, value.int_value())
                : r->SetEnumValue(message, field, value.int_value());
            return true;
        case FieldDescriptor::CPPTYPE_STRING:
            if (!value.is_string()) return false;
            add ? r->AddString(message, field, value.string_value())
                : r->SetString(message, field, value.string_value());
            return true;
        case FieldDescriptor::CPPTYPE_MESSAGE: {
            // The nested message exists from here on, before `value` has been checked.
            Message* nested = add ? r->AddMessage(message, field) : r->MutableMessage(message, field);
            if (isWrapper(field->message_type())) {
                return scalarFromJson(value, nested, nested->GetDescriptor()->field(0), false);
            }
            return messageFromJson(value, nested);
        }
    }
    return false;
}

}  // namespace

json11::Json messageToJson(const Message& message) {
    json11::Json::object out;
    const auto* descriptor = message.GetDescriptor();
    const Reflection* r = message.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        if (field->is_repeated()) {
            json11::Json::array items;
            const int count = r->FieldSize(message, field);
            items.reserve(static_cast<size_t>(count));
            for (int k = 0; k < count; ++k) items.push_back(scalarToJson(message, field, k));
            out.emplace(field->name(), std::move(items));
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            // Reading an unset message gives its default instance, so without this check it would
            // appear as an object of defaults, and a type that contains itself would recurse
            // without end.
            if (r->HasField(message, field)) out.emplace(field->name(), scalarToJson(message, field, -1));
        } else {
            // Written even when unset, as the default: 0, false or an empty string.
            out.emplace(field->name(), scalarToJson(message, field, -1));
        }
    }
    return out;
}

// Does not clear `message` first: fields without a member keep their values and array items are
// appended, so filling the same message twice doubles its lists.
bool messageFromJson(const json11::Json& json, Message* message) {
    if (!json.is_object() || message == nullptr) return false;
    const auto* descriptor = message->GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* field = descriptor->field(i);
        // A missing key gives json11's shared null value, so absent and null members take the same
        // path.
        const json11::Json& value = json[field->name()];
        if (value.is_null()) continue;
        if (field->is_repeated()) {
            if (!value.is_array()) continue;
            for (const auto& item : value.array_items()) {
                // Refused items are dropped and the rest close up: [1, "x", 3] in an integer list
                // adds 1 and 3.
                if (!scalarFromJson(item, message, field, true)) {
                    // A wrong kind added an empty element for messages only;
                    // scalars add nothing.
                    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                        message->GetReflection()->RemoveLast(message, field);
                    }
                }
            }
        } else if (!scalarFromJson(value, message, field, false) &&
                   field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            // The refused value has already made the field present. Left so, a number given for a
            // nested message would read back as an empty object instead of being absent.
            message->GetReflection()->ClearField(message, field);
        }
    }
    // Skipped members do not change the result, so a nested object whose members were all refused
    // still counts as read and stays set, though empty.
    return true;
}

}  // namespace gem
