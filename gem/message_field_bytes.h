// The protobuf wire bytes of one length-delimited field, appended to a
// buffer: what a message holding only that field serialises to, written
// without building the message.
//
// A BLOB column of a generated table stores the table's message with only
// that column's field set. For a list of rows that message is a repeated
// field of sub-messages (a list of texts, of bytes fields), and each element
// is its tag, its length and its bytes, in order: appending the elements
// gives the same bytes as serialising the table's message, without making a
// table message and moving every element into it. Any thread.
#pragma once

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <string>

namespace gem {

namespace message_field_detail {

inline void appendVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Wire type 2: length-delimited.
inline void appendTag(std::string& out, int field) { appendVarint(out, (static_cast<uint64_t>(field) << 3) | 2); }

}  // namespace message_field_detail

// Field `field` holding `message` (an empty message is the tag and length 0).
inline void appendMessageField(std::string& out, int field, const google::protobuf::MessageLite& message) {
    const size_t size = message.ByteSizeLong();
    message_field_detail::appendTag(out, field);
    message_field_detail::appendVarint(out, size);
    const size_t at = out.size();
    out.resize(at + size);
    message.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(out.data() + at));
}

// Field `field` holding an empty sub-message.
inline void appendEmptyField(std::string& out, int field) {
    message_field_detail::appendTag(out, field);
    out.push_back('\0');
}

// Field `field` holding the bytes `value` (a bytes or string field).
inline void appendBytesField(std::string& out, int field, const std::string& value) {
    message_field_detail::appendTag(out, field);
    message_field_detail::appendVarint(out, value.size());
    out.append(value);
}

}  // namespace gem
