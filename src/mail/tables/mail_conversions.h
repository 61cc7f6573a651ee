// Conversions between the rows kept in list columns and their messages and
// JSON forms, shared by the record families whose columns hold attendees,
// attachments and big attachments (mails, sessions, accounts, calendar
// events, notes).
//
// A list keeps the position of every entry: a null entry becomes an empty
// element (or a JSON null), and an element that serialises to no bytes (or a
// JSON null) reads back as a null entry. Rows made here have rid 0 and no
// context. Pure functions: any thread.
//
// The generated record families (Mail's among them) write these same rules
// inline, each family its own, because several of them (the account's, the
// calendar's) lie below the mail kit and may not call into it; one
// generator keeps the inline forms alike. The wrapper makers answer a new
// message by value, which protobuf copies into the field.
#pragma once

#include <google/protobuf/repeated_field.h>
#include <google/protobuf/wrappers.pb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Attachment.pb.h"
#include "Attendee.pb.h"
#include "BigAttachment.pb.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"

namespace wan {

// Wrapper values, present in a message also for 0 and false.
google::protobuf::Int32Value makeInt32Value(int32_t value);
google::protobuf::BoolValue makeBoolValue(bool value);
google::protobuf::Int64Value makeInt64Value(int64_t value);

// Null for no attendee, else the attendee's message.
std::unique_ptr<AttendeeMessage> makeAttendeeMessage(const std::shared_ptr<Attendee>& attendee);

// Append one element per entry, in order; a null entry appends an empty one.
void fillAttendeeMessages(google::protobuf::RepeatedPtrField<AttendeeMessage>* field,
                          const std::vector<std::shared_ptr<Attendee>>& attendees);
void fillAttachmentMessages(google::protobuf::RepeatedPtrField<AttachmentMessage>* field,
                            const std::vector<std::shared_ptr<Attachment>>& attachments);
void fillBigAttachmentMessages(google::protobuf::RepeatedPtrField<BigAttachmentMessage>* field,
                               const std::vector<std::shared_ptr<BigAttachment>>& bigAttachments);

// One entry per element; an element of no bytes gives a null entry.
std::vector<std::shared_ptr<Attendee>> AttendeesFromMessages(
    const google::protobuf::RepeatedPtrField<AttendeeMessage>& messages);
std::vector<std::shared_ptr<Attachment>> AttachmentsFromMessages(
    const google::protobuf::RepeatedPtrField<AttachmentMessage>& messages);
std::vector<std::shared_ptr<BigAttachment>> BigAttachmentsFromMessages(
    const google::protobuf::RepeatedPtrField<BigAttachmentMessage>& messages);

// An array of the entries' column-keyed objects, null for a null entry.
json11::Json AttachmentsToJson(const std::vector<std::shared_ptr<Attachment>>& attachments);
json11::Json BigAttachmentsToJson(const std::vector<std::shared_ptr<BigAttachment>>& bigAttachments);
// One entry per array element, null for a null element; no entries for a
// value that is not an array.
std::vector<std::shared_ptr<Attachment>> AttachmentsFromJson(const json11::Json& json);
std::vector<std::shared_ptr<BigAttachment>> BigAttachmentsFromJson(const json11::Json& json);

// `fallback` for a JSON null, else the string value ("" for another kind).
std::string JsonStringOrDefault(const json11::Json& json, const std::string& fallback);

}  // namespace wan
