// The service's calendar items for the item-update endpoint: per account,
// calendar items ({"itemId", "eventList": [...]}) whose events carry their
// attendee lists; an event with "recurId" {"dateTime"} is the instance of
// a series that it replaces.
//
// A reply ("calendars" items with "action" 7) sets the caller's attendee
// status on the event the item's "recurId" names (the series itself
// without one; a new instance, with the series' attendees, when the series
// has none for that time yet) and keeps the reply's "shouldNotify". An
// unknown "itemID" is answered with kUnknownItem.
//
// Attachments: an event's "attachList" and "resourceList" entries that
// name an upload ("tempLocation") are kept with the upload's bytes under a
// new "id" ("catt-<n>"), which replaces the location in the stored item;
// entries that already carry an "id" stay as they are. An entry with
// neither, or naming no upload, refuses the whole item.
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

class CalendarStore final {
public:
    static constexpr int kReplyAction = 7;
    static constexpr int kUnknownItem = 404;
    static constexpr int kBadItem = 400;

    // The answer to an update request's "calendars" items.
    struct Outcome {
        int code = 200;
        std::string message;
        nlohmann::json data = nlohmann::json::object();
    };

    // Stores the item under its "itemId", replacing an earlier one.
    void put(const std::string& account, nlohmann::json item);
    std::optional<nlohmann::json> item(const std::string& account, const std::string& itemId) const;
    // The event of the item that `recurIdMs` names (0: the series itself).
    std::optional<nlohmann::json> event(const std::string& account, const std::string& itemId,
                                        int64_t recurIdMs = 0) const;
    // The "status" of `email`'s attendee entry in that event; "" when none.
    std::string attendeeStatus(const std::string& account, const std::string& itemId, const std::string& email,
                               int64_t recurIdMs = 0) const;
    // Every reply applied, in order: the request's item as sent.
    const std::vector<nlohmann::json>& replies(const std::string& account) const;

    // Applies the request's "calendars" items; none when the request has no
    // "calendars" member (it is another kit's update).
    std::optional<Outcome> update(const std::string& account, const nlohmann::json& request);

    // The bytes of an upload by its "tempLocation", or null.
    using UploadLookup = std::function<const std::string*(const std::string& tempLocation)>;
    // Keeps the attachments of the item's events (see above); false, with
    // nothing kept, when one of them names no upload.
    bool keepAttachments(const std::string& account, nlohmann::json& item, const UploadLookup& uploads);
    // The kept bytes of an attachment by its "id", or null.
    const std::string* attachment(const std::string& account, const std::string& id) const;

private:
    nlohmann::json* eventOf(nlohmann::json& item, int64_t recurIdMs, bool create);

    std::map<std::string, std::map<std::string, nlohmann::json>> items_;
    std::map<std::string, std::vector<nlohmann::json>> replies_;
    std::map<std::string, std::map<std::string, std::string>> attachments_;  // by account, then "id"
    int nextAttachment_ = 1;
};

}  // namespace quenrak::testservice
