// One calendar event as iCalendar text between client and service:
// "loadCalendarICS" (POST "v2/cj/MMS2/CalendarLoadICS") answers the text of
// an event, "updateCalendarICS" (POST "v2/cj/MMS2/CalendarSaveByICS") saves
// text into a folder and answers the saved event's id. Both send "fp" as a
// plain parameter and "user" ({"mimeType": "quenrak_mt_calendar"}), then the
// two strings, in one JSON object "data". Missing or non-text members of the
// answer read as empty texts.
//
// Each definition is registered when its first request is made, as every
// request class keeps its definition (driver/rpc/api_definition.h); the
// operations are the base's `name` and `parseResponse`.
//
// Threads: none of their own; a request is used by one task at a time.
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class MtUser;

class LoadCalendarICSResponse final : public ApiBaseResponse {
public:
    explicit LoadCalendarICSResponse(const json11::Json& answer);
    std::string content;
    std::string folderId;
};

class UpdateCalendarICSResponse final : public ApiBaseResponse {
public:
    explicit UpdateCalendarICSResponse(const json11::Json& answer);
    std::string uid;
};

class LoadCalendarICSRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "loadCalendarICS";
    static const ApiDefinition& Definition();

    LoadCalendarICSRequest(std::string uid, std::string folderId);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string uid;
    const std::string folderId;
    // The module marker {"mimeType": "quenrak_mt_calendar"}, made with the
    // request.
    const std::shared_ptr<MtUser> user;
};

class UpdateCalendarICSRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "updateCalendarICS";
    static const ApiDefinition& Definition();

    UpdateCalendarICSRequest(std::string content, std::string folderId);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string content;
    const std::string folderId;
    const std::shared_ptr<MtUser> user;
};

}  // namespace wan
