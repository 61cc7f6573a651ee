// The JSON records of an account's push settings on the service
// ("v1/system/userset"): the device-level settings ("deviceSet") and each
// mail folder's push flag (elements of "userFolderSet").
//
// The service answers every boolean and number as text ("1", "true", "8"),
// so the readers take texts; the writers send JSON booleans and integers.
// A record made from a row writes that row's values when it is serialised
// (the value fields are then unused); a record read from JSON has no row.
//
// The do-not-disturb start hour is kept here in the user's own time zone;
// the service keeps it in a fixed reference zone (UTC+8 unless set
// otherwise), so it is converted on the way out and back on the way in.
//
// Records are plain values, made, written or read and dropped on one
// thread. The reference offset may be set and read from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "account_config.h"
#include "driver/serializer/i_serializer.h"
#include "folder.h"

namespace wan {

// "1", "2", "007": true; "0": false (a text of digits only is a number);
// otherwise, lower-cased and after leading white space, "true" is true and
// everything else ("false", "yes", "") false.
bool BoolFromString(const std::string& text);

// The offset from UTC, in whole hours, of the zone the service keeps the
// do-not-disturb start hour in (8 unless set).
int32_t ServiceDndReferenceOffset();
void SetServiceDndReferenceOffset(int32_t hours);
// A local hour of a user at UTC offset `timeZone` as the service's hour,
// and back; both in 0 .. 23.
int64_t LocalDndHourToService(int64_t localHour, int32_t timeZone);
int64_t ServiceDndHourToLocal(int64_t serviceHour, int32_t timeZone);

class PushSetting final : public ISerializable {
public:
    // For writing the row's push columns.
    explicit PushSetting(std::shared_ptr<AccountConfig> config);
    // For reading "deviceSet" (anything but an object reads as an empty one).
    explicit PushSetting(const json11::Json& json);

    // "enablePush", "enablePushDnd", "showBadge"; while do-not-disturb is
    // on also "dndStartTime" (in the service's zone), "dndDuration" and
    // "timeZone".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    bool enablePush = false;
    bool enablePushDnd = false;
    bool showBadge = false;
    // As the service sent it: in the service's reference zone.
    int64_t dndStartTime = 0;
    // Whether the answer carried a start hour at all.
    bool hasDndStartTime = false;
    int64_t dndDuration = 0;
    int32_t timeZone = 0;
    const std::shared_ptr<AccountConfig> config;
};

// {"shouldPush": boolean} of one folder; written only.
class FolderSetDetail final : public ISerializable {
public:
    explicit FolderSetDetail(std::shared_ptr<Folder> folder) : folder(std::move(folder)) {}
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::shared_ptr<Folder> folder;
};

// One folder's push flag: {"folderId", "folderType" (the service's type),
// "folderSet": {"shouldPush"}}.
class FolderSetting final : public ISerializable {
public:
    explicit FolderSetting(std::shared_ptr<Folder> folder);
    explicit FolderSetting(const json11::Json& json);

    // The folder's service type is -1 for a local type the service does
    // not know.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    std::string folderId;
    int32_t folderType = 0;
    bool shouldPush = false;
    const std::shared_ptr<Folder> folder;
};

}  // namespace wan
