/*
 * Builds the bodies of the two iCalendar calls and reads their answers. A request's constructor
 * moves in its strings, makes the user marker and calls Definition; serialize writes the base's
 * members first and the request's own after them, and parseResponse turns the service's JSON into
 * the matching response object, which picks out its texts while it is constructed.
 */
#include "calendar/requests/calendar_ics_requests.h"

#include <utility>

#include "src/skeleton/biz/mt_user.h"

namespace wan {

namespace calendar_ics_detail {

constexpr const char* kMimeType = "quenrak_mt_calendar";

// json11 gives a null value for a missing key or for a look-up in a non-object, so a chain such as
// answer["data"]["uid"] reaches this test even when "data" is absent. A uid sent as the number 5
// reads as "", not as "5".
std::string TextOf(const json11::Json& value) { return value.is_string() ? value.string_value() : std::string(); }

}  // namespace calendar_ics_detail

LoadCalendarICSResponse::LoadCalendarICSResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      content(calendar_ics_detail::TextOf(answer["data"]["content"])),
      folderId(calendar_ics_detail::TextOf(answer["data"]["folderId"])) {}

UpdateCalendarICSResponse::UpdateCalendarICSResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), uid(calendar_ics_detail::TextOf(answer["data"]["uid"])) {}

const ApiDefinition& LoadCalendarICSRequest::Definition() {
    // Built once, at the first call, even when two threads make that call together, and never
    // deleted, so the reference handed out stays valid until the process ends.
    static const auto* definition = new ApiDefinition(kName, "v2/cj/MMS2/CalendarLoadICS", "POST", "api", {}, {"data"},
                                                      "data", "", false, false, "");
    return *definition;
}

LoadCalendarICSRequest::LoadCalendarICSRequest(std::string uid_, std::string folderId_)
    : uid(std::move(uid_)),
      folderId(std::move(folderId_)),
      user(std::make_shared<MtUser>("", calendar_ics_detail::kMimeType)) {
    // The result is dropped: the call is made so that the definition exists before the request is
    // used. Later requests find the static already built.
    Definition();
}

void LoadCalendarICSRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user);
    serializer->setString("uid", uid);
    serializer->setString("folderId", folderId);
}

std::shared_ptr<ApiBaseResponse> LoadCalendarICSRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<LoadCalendarICSResponse>(answer);
}

const ApiDefinition& UpdateCalendarICSRequest::Definition() {
    static const auto* definition = new ApiDefinition(kName, "v2/cj/MMS2/CalendarSaveByICS", "POST", "api", {},
                                                      {"data"}, "data", "", false, false, "");
    return *definition;
}

UpdateCalendarICSRequest::UpdateCalendarICSRequest(std::string content_, std::string folderId_)
    : content(std::move(content_)),
      folderId(std::move(folderId_)),
      user(std::make_shared<MtUser>("", calendar_ics_detail::kMimeType)) {
    Definition();
}

void UpdateCalendarICSRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user);
    serializer->setString("content", content);
    serializer->setString("folderId", folderId);
}

std::shared_ptr<ApiBaseResponse> UpdateCalendarICSRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<UpdateCalendarICSResponse>(answer);
}

}  // namespace wan
