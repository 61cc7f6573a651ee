// A user database with the six calendar tables and the two deletion
// triggers of the calendar store, the system zone pinned by an injected
// zone provider, and builders of calendar items and events.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"
#include "calendar_instance.h"
#include "tests/src/calendar_min/calendar_test_support.h"

namespace calendarcore {

inline constexpr const char* kTriggers =
    "CREATE TRIGGER IF NOT EXISTS calendar_folder_trigger AFTER DELETE ON Folder WHEN OLD.type >= 200 AND "
    "OLD.type < 300 BEGIN DELETE FROM Calendar WHERE folderRID = OLD.rid; END;"
    "CREATE TRIGGER IF NOT EXISTS calendar_trigger AFTER DELETE ON Calendar BEGIN DELETE FROM CalendarEvent WHERE "
    "calendarRID = OLD.rid; DELETE FROM CalendarInstance WHERE calendarRID = OLD.rid; END;";

struct CoreTables {
    static constexpr const char* kName = "calcore";
    static void Register(const std::shared_ptr<gem::Context>& context) {
        calendartest::registerCalendarTables(context);
        wan::CalendarInstance::registerClass(context);
    }
    static bool Setup(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c) {
        if (!calendartest::setupCalendarTables(context, c) || !wan::CalendarInstance::setupTable(context, c)) {
            return false;
        }
        return sqlite3_exec(c->handle(), kTriggers, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};
using CoreDatabase = mailcommontest::KitDatabase<CoreTables>;

// The system zone as the platform reports it, for one test's life.
class PinnedZone final : public zorvel_gen::PlatformTimezoneProvider {
public:
    explicit PinnedZone(std::string zone) : zone_(std::move(zone)) {}
    std::string CurrentSystemTimeZoneID() override { return zone_; }

private:
    std::string zone_;
};

class ScopedSystemZone {
public:
    explicit ScopedSystemZone(const std::string& zone)
        : saved_(zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider.load()) {
        zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider = std::make_shared<PinnedZone>(zone);
    }
    ~ScopedSystemZone() { zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider = saved_; }
    ScopedSystemZone(const ScopedSystemZone&) = delete;
    ScopedSystemZone& operator=(const ScopedSystemZone&) = delete;

private:
    std::shared_ptr<zorvel_gen::PlatformTimezoneProvider> saved_;
};

}  // namespace calendarcore
