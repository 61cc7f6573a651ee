#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace {

class ScopedTz {
public:
    explicit ScopedTz(const char* value) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        if (value) ::setenv("TZ", value, 1);
        else ::unsetenv("TZ");
    }
    ~ScopedTz() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
    }

private:
    std::optional<std::string> saved_;
};

TEST(TimezoneProvider, ReadsTheZoneFromTz) {
    auto provider = zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider;
    struct Case {
        const char* tz;
        const char* expected;
    };
    for (const Case& c : {Case{"Asia/Shanghai", "Asia/Shanghai"}, Case{":Europe/Berlin", "Europe/Berlin"},
                          Case{"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
                          Case{":/usr/share/zoneinfo/posix/America/New_York", "America/New_York"}}) {
        ScopedTz tz(c.tz);
        EXPECT_EQ(provider->CurrentSystemTimeZoneID(), c.expected) << c.tz;
    }
}

TEST(TimezoneProvider, FallsBackToTheSystemSettingWithoutTz) {
    ScopedTz tz(nullptr);
    auto id = zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider->CurrentSystemTimeZoneID();
    // Whatever the machine is set to, it is a database id, not a path.
    EXPECT_EQ(id.find("zoneinfo"), std::string::npos);
    EXPECT_NE(id.rfind("/", 0), 0u);
}

}  // namespace
