/*
 * Exercises the order in which a zone name is resolved (embedded table and aliases, then
 * registered providers, then the system's zoneinfo files) and the parsing of the eleven-field rows
 * that carry the rules. Provider tests register an object, trigger a load by building a DateTime,
 * and then read offsets or the number of questions asked. Loaded rows outlive the provider and the
 * test, so a zone name reused between tests would be answered from an earlier test's row. The last
 * tests check the identifier filter and the conversion of POSIX rule texts into rows.
 */
#include "ZorvelSDK-Depends/common/util/timezone_db.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/timezone_system_db.h"

namespace {

using zorvel::DateTime;

// Answers fixed rows per identifier and counts the questions. Registered for
// the life of the object.
class FakeProvider final : public zorvel::TimerZoneInfoProvider {
public:
    // Answers `rows` for `tzid` and nothing for any other identifier.
    FakeProvider(std::string tzid, std::string rows) {
        rows_.emplace(std::move(tzid), std::move(rows));
        zorvel::registerTimeZoneInfoProvider(this);
    }
    // Registration hands over a bare pointer to this object, so it has to be withdrawn before the
    // object goes away, or a later query would call into a dead provider.
    ~FakeProvider() { zorvel::unregisterTimeZoneInfoProvider(this); }

    std::string timeZoneInfo(const std::string& tzid) override {
        // Counted before the rows are searched, so questions that get no answer are counted as
        // well; the Test/Unknown checks depend on that.
        ++asked_[tzid];
        const auto found = rows_.find(tzid);
        return found == rows_.end() ? std::string() : found->second;
    }

    int asked(const std::string& tzid) const {
        const auto found = asked_.find(tzid);
        return found == asked_.end() ? 0 : found->second;
    }

private:
    std::map<std::string, std::string> rows_;
    std::map<std::string, int> asked_;
};

std::string row(const std::string& tzid, const std::string& offset) {
    // The names and rules for daylight saving are empty and the adjustment is zero, which
    // describes a zone with one fixed offset all year.
    return "\"" + tzid + "\",\"TST\",\"TST\",\"\",\"\",\"" + offset +
           "\",\"+00:00:00\",\"\",\"\",\"\",\"+00:00:00\"";
}

// Every test uses identifiers of its own: the database only grows.
TEST(TimeZoneDatabaseTest, ProviderRowsLoadOnceAndStay) {
    // A name of its own on each run of the test in one process, too.
    static int runs = 0;
    // The first run uses Test/Once; the second finds runs at 1, raises it to 2 and uses
    // Test/OnceAgain2. With a repeated name the row would already be stored, and the provider
    // would be asked 0 times instead of once.
    const std::string zone = "Test/Once" + std::string(runs++ == 0 ? "" : "Again" + std::to_string(runs));
    std::string answer = row(zone, "+03:00:00");
    // Allocated by hand so that the provider can be destroyed, and thereby unregistered, in the
    // middle of the test.
    auto* provider = new FakeProvider(zone, answer);
    EXPECT_EQ(DateTime(0, zone).hour(), 3);
    EXPECT_EQ(DateTime(0, zone).hour(), 3);
    EXPECT_EQ(provider->asked(zone), 1);
    delete provider;
    // The provider is gone; its zone is not.
    EXPECT_EQ(DateTime(0, zone).gmtOffset(), 3 * 3600);
}

TEST(TimeZoneDatabaseTest, ProvidersAreAskedOnlyForWhatNothingElseServes) {
    // The row is wrong on purpose: if the provider were consulted for Tokyo, the hour would be 1
    // instead of 9.
    FakeProvider provider("Asia/Tokyo", row("Asia/Tokyo", "+01:00:00"));
    EXPECT_EQ(DateTime(0, "Asia/Tokyo").hour(), 9);      // the table
    EXPECT_EQ(DateTime(0, "Japan").hour(), 9);           // an alias
    EXPECT_EQ(DateTime(0, "Asia/Kolkata").minute(), 30);  // the system zone database
    EXPECT_EQ(provider.asked("Asia/Tokyo"), 0);
    EXPECT_EQ(provider.asked("Japan"), 0);
    // Asked before the system zone database; it has nothing here.
    EXPECT_EQ(DateTime(0, "Test/Unknown").gmtOffset(), 0);
    EXPECT_EQ(provider.asked("Test/Unknown"), 1);
    // Nothing resolved it, so it is asked again: a provider may learn zones.
    DateTime(0, "Test/Unknown");
    EXPECT_EQ(provider.asked("Test/Unknown"), 2);
}

TEST(TimeZoneDatabaseTest, OnlyARowUnderTheIdentifierAskedAnswersIt) {
    // Asked for Test/Asked, this provider replies with a row for another zone, so the first lookup
    // ends at offset 0.
    FakeProvider provider("Test/Asked", row("Test/Other", "+04:00:00"));
    EXPECT_EQ(DateTime(0, "Test/Asked").gmtOffset(), 0);
    // The row was stored all the same, and now answers its own identifier.
    EXPECT_EQ(DateTime(0, "Test/Other").gmtOffset(), 4 * 3600);
    EXPECT_EQ(provider.asked("Test/Other"), 0);
}

TEST(TimeZoneDatabaseTest, StoredRulesAreNeverReplaced) {
    FakeProvider provider("Test/Replacing",
                          row("Asia/Shanghai", "+03:00:00") + "\n" + row("Test/Replacing", "+05:00:00") + "\n");
    // This lookup has to come first, because it makes the database read the answer that also
    // carries a conflicting row for Asia/Shanghai.
    EXPECT_EQ(DateTime(0, "Test/Replacing").gmtOffset(), 5 * 3600);
    EXPECT_EQ(DateTime(0, "Asia/Shanghai").gmtOffset(), 8 * 3600);
}

TEST(TimeZoneDatabaseTest, MalformedProviderRowsAreSkippedWithoutThrowing) {
    // Each row breaks one thing: too few fields, an offset that is no number, weekday 9 in month
    // 13, an unknown escape, a huge transition time, an offset of 30 hours, and plain text.
    const std::string bad_rows[] = {
        "\"Test/Bad\",\"TST\"",                                          // field count
        "\"Test/Bad\",\"TST\",\"TST\",\"D\",\"D\",\"zz\",\"+01:00:00\",\"1;0;3\",\"+02:00:00\",\"1;0;11\",\"+02:00:00\"",
        "\"Test/Bad\",\"TST\",\"TST\",\"D\",\"D\",\"+01:00:00\",\"+01:00:00\",\"1;9;13\",\"+02:00:00\",\"1;0;11\",\"+02:00:00\"",
        "\"Test/Bad\",\"T\\q\",\"TST\",\"\",\"\",\"+01:00:00\",\"+00:00:00\",\"\",\"\",\"\",\"+00:00:00\"",
        "\"Test/Bad\",\"TST\",\"TST\",\"D\",\"D\",\"+01:00:00\",\"+01:00:00\",\"1;0;3\",\"+99999999:00:00\",\"1;0;11\",\"+02:00:00\"",
        "\"Test/Bad\",\"TST\",\"TST\",\"\",\"\",\"+30:00:00\",\"+00:00:00\",\"\",\"\",\"\",\"+00:00:00\"",
        "not a row at all",
    };
    std::string answer;
    for (const auto& bad : bad_rows) answer += bad + "\n";
    // Placed last, so a loader that gave up at the first bad row would lose it. The provider has
    // no answer for Test/Good itself; the row arrives only with the answer for Test/Bad.
    answer += row("Test/Good", "+02:00:00") + "\n";
    FakeProvider provider("Test/Bad", answer);

    EXPECT_NO_THROW(DateTime(0, "Test/Bad"));
    EXPECT_EQ(DateTime(0, "Test/Bad").gmtOffset(), 0);
    // The well-formed row after the bad ones was loaded.
    EXPECT_EQ(DateTime(0, "Test/Good").gmtOffset(), 2 * 3600);
}

TEST(TimeZoneDatabaseTest, ProviderRowsWithDaylightSaving) {
    FakeProvider provider("Test/Summer",
                          "\"Test/Summer\",\"TST\",\"TST\",\"TDT\",\"TDT\",\"-03:00:00\",\"+01:00:00\",\"-1;0;3\","
                          "\"+02:00:00\",\"-1;0;10\",\"+03:00:00\"");
    EXPECT_EQ(DateTime(2020, 1, 10, 12, 0, 0, "Test/Summer").description(), "2020-Jan-10 12:00:00 TST");
    EXPECT_EQ(DateTime(2020, 7, 10, 12, 0, 0, "Test/Summer").description(), "2020-Jul-10 12:00:00 TDT");
    // In this text the standard offset is positive east of UTC, the reverse of POSIX TZ, and the
    // number after the second name is the adjustment, not an offset. Week -1, the last of the
    // month, is written as 5, so "-1;0;3" becomes M3.5.0.
    EXPECT_EQ(DateTime::timeZoneRulePosixString("Test/Summer"), "TST-03TDT+01,M3.5.0/02:00,M10.5.0/03:00");
}

TEST(TimeZoneDatabaseTest, RegistrationKeepsEveryListingUntilRemoved) {
    struct Counting final : zorvel::TimerZoneInfoProvider {
        std::string timeZoneInfo(const std::string& tzid) override {
            return tzid == "Test/Registered" ? "answer" : "";
        }
    } provider;
    // Two listings need two removals: after the first removal the provider still answers, after
    // the second it does not.
    zorvel::registerTimeZoneInfoProvider(&provider);
    zorvel::registerTimeZoneInfoProvider(&provider);
    zorvel::unregisterTimeZoneInfoProvider(&provider);
    EXPECT_EQ(zorvel::querytimeZoneInfo("Test/Registered"), "answer");
    zorvel::unregisterTimeZoneInfoProvider(&provider);
    EXPECT_EQ(zorvel::querytimeZoneInfo("Test/Registered"), "");
    zorvel::unregisterTimeZoneInfoProvider(&provider);  // not listed: nothing happens
}

TEST(TimeZoneDatabaseTest, FirstNonEmptyAnswerInOrderOfRegistration) {
    // An empty answer counts as none, so the query moves on to the second provider and stops
    // there.
    FakeProvider first("Test/Order", "");
    FakeProvider second("Test/Order", "second");
    FakeProvider third("Test/Order", "third");
    EXPECT_EQ(zorvel::querytimeZoneInfo("Test/Order"), "second");
}

TEST(TimeZoneDatabaseTest, ResolutionResult) {
    // UTC resolves to an empty identifier without rules, while an alias keeps the name that was
    // asked for and shares the rules of its target.
    EXPECT_EQ(zorvel::expectTimeZoneInfo("UTC").tzid, "");
    EXPECT_FALSE(zorvel::expectTimeZoneInfo("UTC").rules);
    const auto pacific = zorvel::expectTimeZoneInfo("US/Pacific");
    EXPECT_EQ(pacific.tzid, "US/Pacific");
    ASSERT_TRUE(pacific.rules);
    EXPECT_EQ(pacific.rules, zorvel::expectTimeZoneInfo("America/Los_Angeles").rules);
    EXPECT_FALSE(zorvel::expectTimeZoneInfo("Test/Nowhere").rules);
    EXPECT_EQ(zorvel::expectTimeZoneInfo("").tzid, DateTime::localTimeZoneName());
}

TEST(TimeZoneDatabaseTest, EmbeddedTableIsLoaded) {
    // Older identifiers stay rows of their own.
    for (const char* tzid : {"Asia/Calcutta", "Asia/Katmandu", "Asia/Saigon", "Africa/Asmera", "Pacific/Truk",
                             "America/New_York", "Europe/London", "Australia/Sydney", "Asia/Urumqi",
                             "Europe/Moscow", "Arctic/Longyearbyen"}) {
        EXPECT_TRUE(zorvel::expectTimeZoneInfo(tzid).rules) << tzid;
    }
    // A lower bound instead of an exact count, because rows loaded by other tests in the same
    // process add to the size.
    EXPECT_GE(zorvel::timeZoneDatabaseSize(), 380u);
    EXPECT_EQ(DateTime::timeZoneRulePosixString("Europe/London"), "GMT+00BST+01,M3.5.0/01:00,M10.5.0/02:00");
    EXPECT_EQ(DateTime::timeZoneRulePosixString("Europe/Moscow"), "MSK+03");
}

TEST(TimeZoneSystemDatabaseTest, OnlyZoneIdentifiersAreLookedUp) {
    struct Case {
        std::string tzid;
        bool accepted;
    };
    // Accepted names are relative paths of non-empty parts. Parent steps, a leading, doubled or
    // trailing slash, spaces, backslashes, line breaks and an overlong name are refused, which
    // keeps a lookup inside the zoneinfo folder.
    const Case cases[] = {
        {"Asia/Kolkata", true}, {"Etc/GMT-14", true}, {"EST5EDT", true},
        {"America/Argentina/Buenos_Aires", true}, {"", false}, {"/etc/passwd", false},
        {"Asia/../../etc/passwd", false}, {"..", false}, {"Asia//Tokyo", false}, {"Asia/Tokyo/", false},
        {"Asia/Tokyo\n", false}, {"Customized Time Zone", false}, {"Asia\\Tokyo", false},
        {std::string(200, 'A'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zorvel::isZoneIdentifier(c.tzid), c.accepted) << c.tzid;
    }
    EXPECT_EQ(zorvel::systemTimeZoneSpecRow("Asia/../../../../etc/passwd"), "");
    EXPECT_EQ(zorvel::systemTimeZoneSpecRow("Test/Nowhere"), "");
    EXPECT_EQ(zorvel::systemTimeZoneSpecRow("Asia"), "");  // a folder
    EXPECT_EQ(zorvel::systemTimeZoneSpecRow("Asia/Kolkata"),
              "\"Asia/Kolkata\",\"IST\",\"IST\",\"\",\"\",\"+05:30:00\",\"+00:00:00\",\"\",\"\",\"\",\"+00:00:00\"");
}

TEST(TimeZoneSystemDatabaseTest, PosixRuleTextsBecomeTableRows) {
    struct Case {
        const char* posix;
        const char* fields;  // the row without its identifier; "" when not representable
    };
    // POSIX offsets count westward, so EST5 becomes -05:00:00, and M3.2.0 becomes "2;0;3" (week,
    // weekday, month) with 02:00 as the default time. For IST-1GMT0 the two halves swap: GMT
    // becomes standard time, IST its daylight saving time, and the March rule the start. In the
    // all-year case the end, 25:00 daylight time on December 31, is midnight standard time,
    // exactly when the next period starts. Rules by day number, such as J60, have no such form and
    // give an empty row.
    const Case cases[] = {
        {"EST5EDT,M3.2.0,M11.1.0",
         R"("EST","EST","EDT","EDT","-05:00:00","+01:00:00","2;0;3","+02:00:00","1;0;11","+02:00:00")"},
        {"GMT0BST,M3.5.0/1,M10.5.0",
         R"("GMT","GMT","BST","BST","+00:00:00","+01:00:00","-1;0;3","+01:00:00","-1;0;10","+02:00:00")"},
        // Negative daylight saving, read the other way round.
        {"IST-1GMT0,M10.5.0,M3.5.0/1",
         R"("GMT","GMT","IST","IST","+00:00:00","+01:00:00","-1;0;3","+01:00:00","-1;0;10","+02:00:00")"},
        {"<+0530>-5:30", R"("+0530","+0530","","","+05:30:00","+00:00:00","","","","+00:00:00")"},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
         R"("-02","-02","-01","-01","-02:00:00","+01:00:00","-1;0;3","-01:00:00","-1;0;10","+00:00:00")"},
        {"IST-2IDT,M3.4.4/26,M10.5.0",
         R"("IST","IST","IDT","IDT","+02:00:00","+01:00:00","4;4;3","+26:00:00","-1;0;10","+02:00:00")"},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
         R"("+1030","+1030","+11","+11","+10:30:00","+00:30:00","1;0;10","+02:00:00","1;0;4","+02:00:00")"},
        // All-year daylight saving is a fixed offset.
        {"EST5EDT,0/0,J365/25", R"("EDT","EDT","","","-04:00:00","+00:00:00","","","","+00:00:00")"},
        {"EST5EDT,J60/2,J300/2", ""},
        {"EST", ""},
        {"E5", ""},
        {"EST5EDT,M13.1.0,M11.1.0", ""},
        {"EST5EDT,M3.2.0", ""},
        {"<EST5", ""},
        {"EST99", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string expected = *c.fields ? std::string("\"Test/Zone\",") + c.fields : "";
        EXPECT_EQ(zorvel::timeZoneSpecRowFromPosix("Test/Zone", c.posix), expected) << c.posix;
    }
}

}  // namespace
