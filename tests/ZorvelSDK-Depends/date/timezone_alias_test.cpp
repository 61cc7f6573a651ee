/*
 * Pins how old, English and Windows zone names resolve, in two steps: the first table compares the
 * string the alias lookup returns, and the second reads one instant through DateTime under each
 * name. A wrong target shows up as a wrong identifier, and a broken link between the lookup and
 * DateTime as a wrong offset.
 */
#include "ZorvelSDK-Depends/common/util/timezone_alias.h"

#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"

namespace {

using zorvel::DateTime;
using zorvel::DateTimeZoneBackwardHelper;

TEST(TimeZoneAliasTest, MapsOldIdentifiersEnglishAndWindowsNames) {
    struct Case {
        const char* alias;
        const char* tzid;  // "" when not an alias
    };
    // The Hawaii literal is split after its dash bytes because a hex escape takes in every hex
    // digit that follows it: unsplit, the A of Aleutian would be read as part of \x93.
    const Case cases[] = {
        {"US/Pacific", "America/Los_Angeles"},
        {"us/pacific", ""},  // case-sensitive
        {"Asia/Kolkata", ""},
        {"Asia/Calcutta", "Asia/Kolkata"},
        {"GMT+0", "Etc/GMT"},
        {"Zulu", "Etc/UTC"},
        {"UTC", "Etc/UTC"},
        {"UCT", "Etc/UCT"},
        {"Canada/East-Saskatchewan", "America/Regina"},
        {"PST", "America/Los_Angeles"},
        {"Indian/Kerguelen", "Indian/Kerguelen"},
        {"Taipei Standard Time", "Asia/Taipei"},
        {"Georgian Standard Time", "Asia/Tbilisi"},
        {"Georgia Standard Time", "Asia/Tbilisi"},
        {"Hawaii\xE2\x80\x93" "Aleutian Standard Time", "Pacific/Johnston"},  // with an en dash
        {"Hawaii-Aleutian Standard Time", ""},                                  // with a hyphen-minus
        {"R\xC3\xA9" "union Time", "Indian/Reunion"},
        // Names in both lists keep the English list's identifier.
        {"Eastern Standard Time", "America/Thunder_Bay"},
        {"Central Standard Time", "America/Winnipeg"},
        {"Samoa Standard Time", "Pacific/Pago_Pago"},
        // Names whose former zone now keeps another time.
        {"China Standard Time", "Asia/Shanghai"},
        {"West Africa Time", "Africa/Lagos"},
        {"Chile Standard Time", "America/Santiago"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A target is not an alias of itself just because something maps to it: Asia/Calcutta
        // gives Asia/Kolkata, while Asia/Kolkata gives an empty string.
        EXPECT_EQ(DateTimeZoneBackwardHelper::backwardTZID(c.alias), c.tzid) << c.alias;
    }
}

TEST(TimeZoneAliasTest, AliasesReadInTheZonesTheyName) {
    struct Case {
        const char* alias;
        int standard_offset;
    };
    const Case cases[] = {
        {"US/Eastern", -5 * 3600},
        {"Japan", 9 * 3600},
        {"PRC", 8 * 3600},
        {"China Standard Time", 8 * 3600},
        {"West Africa Time", 3600},
        {"Chile Standard Time", -4 * 3600},
        {"India Standard Time", 19800},
        {"Nepal Standard Time", 20700},
        {"Myanmar Standard Time", 23400},
        {"Argentina Standard Time", -3 * 3600},
        {"FLE Standard Time", 2 * 3600},
        {"Altai Standard Time", 7 * 3600},
        {"Russia Time Zone 10", 11 * 3600},
        {"Hawaii\xE2\x80\x93" "Aleutian Standard Time", -10 * 3600},
        {"Mountain Standard Time", -7 * 3600},
        {"Dumont d'Urville Time", 10 * 3600},
    };
    for (const auto& c : cases) {
        // The instant is 2025-01-01 00:00:00 UTC, when Santiago is on daylight saving time; the
        // expected -4 hours shows that gmtOffset() leaves the daylight saving hour out.
        EXPECT_EQ(DateTime(1735689600LL, c.alias).gmtOffset(), c.standard_offset) << c.alias;
    }
    // An alias of a zone outside the embedded table, served by the system's
    // zone database: its own abbreviation, not the UTC reading.
    EXPECT_EQ(DateTime(0, "Greenwich").description(), "1970-Jan-01 00:00:00 GMT");
}

}  // namespace
