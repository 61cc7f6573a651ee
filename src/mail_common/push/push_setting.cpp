/*
 * Reads push settings from the service's JSON and writes them from account and folder rows,
 * shifting the do-not-disturb hour between time zones. Reading goes through the JSON constructors,
 * which fill the value fields by way of the text helpers; writing goes through `serialize`, which
 * takes its values from the row and not from those fields. The shift is applied on writing alone:
 * a record that was read still holds the service's hour, and its user has to pass it through
 * `ServiceDndHourToLocal`. The reference offset is state shared by all conversions.
 */
#include "src/mail_common/push/push_setting.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "src/mail_common/tables/folder_lookup.h"

namespace wan {

namespace {

constexpr int32_t kDefaultReferenceOffset = 8;

std::atomic<int32_t>& referenceOffset() {
    static std::atomic<int32_t> offset{kDefaultReferenceOffset};
    return offset;
}

// The `%` operator keeps the sign of its left operand, so 24 is added and the remainder taken
// again: -1 stays -1, then becomes 23; 23 becomes 47, then 23 again.
int64_t hourOfDay(int64_t hour) { return ((hour % 24) + 24) % 24; }

// The leading decimal number of a text as the standard conversion reads it
// (white space and a sign first); 0 when the text does not begin with one
// or the number does not fit.
int64_t leadingNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return 0;
    return value;
}

bool present(const json11::Json& json, const std::string& key) {
    const auto& members = json.object_items();
    const auto found = members.find(key);
    return found != members.end() && !found->second.is_null();
}

// The fallback stands in for a missing or null key. A value that is not a text reads as "", hence
// false, even when the fallback is true.
bool textBool(const json11::Json& json, const std::string& key, bool fallback) {
    return present(json, key) ? BoolFromString(json[key].string_value()) : fallback;
}

}  // namespace

bool BoolFromString(const std::string& text) {
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // No number is converted, so a text of digits cannot overflow, however long; one nonzero digit
    // makes it true.
    if (digitsOnly) return text.find_first_not_of('0') != std::string::npos;
    size_t from = 0;
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])) != 0) ++from;
    // Trailing white space is kept: " TRUE" is true, "true " is false.
    std::string word;
    for (size_t i = from; i < text.size(); ++i) word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return word == "true";
}

int32_t ServiceDndReferenceOffset() { return referenceOffset().load(); }

void SetServiceDndReferenceOffset(int32_t hours) { referenceOffset().store(hours); }

// With the offset at 8, hour 0 at UTC+9 becomes 0 - 9 + 8 = -1, wrapped to 23; the way back gives
// 23 + 9 - 8 = 24, wrapped to 0.
int64_t LocalDndHourToService(int64_t localHour, int32_t timeZone) {
    return hourOfDay(localHour - timeZone + ServiceDndReferenceOffset());
}

int64_t ServiceDndHourToLocal(int64_t serviceHour, int32_t timeZone) {
    return hourOfDay(serviceHour + timeZone - ServiceDndReferenceOffset());
}

PushSetting::PushSetting(std::shared_ptr<AccountConfig> config) : config(std::move(config)) {}

PushSetting::PushSetting(const json11::Json& json) {
    enablePush = textBool(json, "enablePush", false);
    enablePushDnd = textBool(json, "enablePushDnd", false);
    showBadge = textBool(json, "showBadge", true);
    if (present(json, "timeZone")) {
        const int64_t zone = leadingNumber(json["timeZone"].string_value());
        // Checked before narrowing: a zone beyond 32 bits becomes 0, not a cut-off number.
        timeZone = zone >= INT32_MIN && zone <= INT32_MAX ? static_cast<int32_t>(zone) : 0;
    }
    // Recorded apart from the hour, because 0 is also a valid start hour.
    hasDndStartTime = json["dndStartTime"].is_string();
    dndStartTime = hasDndStartTime ? leadingNumber(json["dndStartTime"].string_value()) : 0;
    dndDuration = json["dndDuration"].is_string() ? leadingNumber(json["dndDuration"].string_value()) : 0;
}

void PushSetting::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!config) return;
    serializer->setBool("enablePush", config->enablePush());
    serializer->setBool("enablePushDnd", config->enablePushDnd());
    serializer->setBool("showBadge", config->showBadge());
    if (!config->enablePushDnd()) return;
    // The zone used for the shift is also sent as "timeZone", so both must come from the same row.
    serializer->setLong("dndStartTime", LocalDndHourToService(config->dndStartTime(), config->timeZone()));
    serializer->setLong("dndDuration", config->dndDuration());
    serializer->setInt("timeZone", config->timeZone());
}

void FolderSetDetail::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setBool("shouldPush", folder && folder->shouldPush());
}

FolderSetting::FolderSetting(std::shared_ptr<Folder> folder) : folder(std::move(folder)) {}

FolderSetting::FolderSetting(const json11::Json& json) {
    folderId = json["folderId"].string_value();
    const auto& type = json["folderType"];
    if (type.is_number()) {
        folderType = type.int_value();
    } else if (type.is_string()) {
        const int64_t number = leadingNumber(type.string_value());
        folderType = number >= INT32_MIN && number <= INT32_MAX ? static_cast<int32_t>(number) : 0;
    }
    const auto& detail = json["folderSet"];
    shouldPush = textBool(detail, "shouldPush", false);
}

void FolderSetting::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!folder) return;
    serializer->setString("folderId", folder->folderID());
    serializer->setInt("folderType", ServerFolderTypeFromLocalType(folder->type()));
    serializer->setObject("folderSet", std::make_shared<FolderSetDetail>(folder));
}

}  // namespace wan
