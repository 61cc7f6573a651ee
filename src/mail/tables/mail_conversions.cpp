/*
 * Four local templates hold the rules for turning row lists into messages or JSON and back, and
 * the exported list functions only choose the row type. A change to null handling therefore
 * belongs in a template and reaches every list type that uses it. Attendee lists have only the
 * message form here.
 */
#include "src/mail/tables/mail_conversions.h"

namespace wan {

namespace {

// Appends to what the field already holds: a field of 2 elements given {a, null} ends with 4, the
// last one empty.
template <class Row, class Message>
void fillMessages(google::protobuf::RepeatedPtrField<Message>* field, const std::vector<std::shared_ptr<Row>>& rows) {
    if (field == nullptr) return;
    // Reserve takes the total capacity, not the extra room, so the present size is added.
    field->Reserve(field->size() + static_cast<int>(rows.size()));
    for (const auto& row : rows) {
        // Adding comes before the null test, so a null row still takes up its index and later
        // entries do not shift.
        Message* added = field->Add();
        if (row) *added = row->toMessage();
    }
}

// Callers must name Row, since it appears only in the result and cannot be deduced from the
// messages.
template <class Row, class Message>
std::vector<std::shared_ptr<Row>> rowsFromMessages(const google::protobuf::RepeatedPtrField<Message>& messages) {
    std::vector<std::shared_ptr<Row>> rows;
    rows.reserve(static_cast<size_t>(messages.size()));
    for (const auto& message : messages) {
        // The empty element that fillMessages adds for a null row has size 0, so this test turns
        // it back into null.
        rows.push_back(message.ByteSizeLong() == 0 ? nullptr : Row::fromMessage(message));
    }
    return rows;
}

template <class Row>
json11::Json rowsToJson(const std::vector<std::shared_ptr<Row>>& rows) {
    json11::Json::array items;
    items.reserve(rows.size());
    // A default json11 value is JSON null, which holds the place of a null row in the array.
    for (const auto& row : rows) items.push_back(row ? row->toJson() : json11::Json());
    return items;
}

template <class Row>
std::vector<std::shared_ptr<Row>> rowsFromJson(const json11::Json& json) {
    std::vector<std::shared_ptr<Row>> rows;
    rows.reserve(json.array_items().size());
    // No null test is made here, unlike in rowsFromMessages: a null element becomes a null entry
    // through Row::fromJson. A value that is not an array has no items, so the loop does not run.
    for (const auto& item : json.array_items()) rows.push_back(Row::fromJson(item));
    return rows;
}

}  // namespace

google::protobuf::Int32Value makeInt32Value(int32_t value) {
    google::protobuf::Int32Value wrapper;
    wrapper.set_value(value);
    return wrapper;
}

google::protobuf::BoolValue makeBoolValue(bool value) {
    google::protobuf::BoolValue wrapper;
    wrapper.set_value(value);
    return wrapper;
}

google::protobuf::Int64Value makeInt64Value(int64_t value) {
    google::protobuf::Int64Value wrapper;
    wrapper.set_value(value);
    return wrapper;
}

std::unique_ptr<AttendeeMessage> makeAttendeeMessage(const std::shared_ptr<Attendee>& attendee) {
    if (!attendee) return nullptr;
    return std::make_unique<AttendeeMessage>(attendee->toMessage());
}

void fillAttendeeMessages(google::protobuf::RepeatedPtrField<AttendeeMessage>* field,
                          const std::vector<std::shared_ptr<Attendee>>& attendees) {
    fillMessages(field, attendees);
}

void fillAttachmentMessages(google::protobuf::RepeatedPtrField<AttachmentMessage>* field,
                            const std::vector<std::shared_ptr<Attachment>>& attachments) {
    fillMessages(field, attachments);
}

void fillBigAttachmentMessages(google::protobuf::RepeatedPtrField<BigAttachmentMessage>* field,
                               const std::vector<std::shared_ptr<BigAttachment>>& bigAttachments) {
    fillMessages(field, bigAttachments);
}

std::vector<std::shared_ptr<Attendee>> AttendeesFromMessages(
    const google::protobuf::RepeatedPtrField<AttendeeMessage>& messages) {
    return rowsFromMessages<Attendee>(messages);
}

std::vector<std::shared_ptr<Attachment>> AttachmentsFromMessages(
    const google::protobuf::RepeatedPtrField<AttachmentMessage>& messages) {
    return rowsFromMessages<Attachment>(messages);
}

std::vector<std::shared_ptr<BigAttachment>> BigAttachmentsFromMessages(
    const google::protobuf::RepeatedPtrField<BigAttachmentMessage>& messages) {
    return rowsFromMessages<BigAttachment>(messages);
}

json11::Json AttachmentsToJson(const std::vector<std::shared_ptr<Attachment>>& attachments) {
    return rowsToJson(attachments);
}

json11::Json BigAttachmentsToJson(const std::vector<std::shared_ptr<BigAttachment>>& bigAttachments) {
    return rowsToJson(bigAttachments);
}

std::vector<std::shared_ptr<Attachment>> AttachmentsFromJson(const json11::Json& json) {
    return rowsFromJson<Attachment>(json);
}

std::vector<std::shared_ptr<BigAttachment>> BigAttachmentsFromJson(const json11::Json& json) {
    return rowsFromJson<BigAttachment>(json);
}

std::string JsonStringOrDefault(const json11::Json& json, const std::string& fallback) {
    // A key missing from a json11 object also reads as null and takes the fallback, while a stored
    // "" is kept. With fallback "x", null gives "x" and the number 5 gives "".
    return json.is_null() ? fallback : json.string_value();
}

}  // namespace wan
