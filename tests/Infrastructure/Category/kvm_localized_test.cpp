// The texts by key: the preferred language, a missing key (logged once,
// the key shown) and the three languages' tables holding the same keys.
#include <gtest/gtest.h>

#include <QStringList>

#include "Infrastructure/Category/kvm_localized.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "tests/support/capture_logger.h"

namespace {

TEST(LocalizedTest, PreferredLanguageIsOneOfThree) {
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{"en-GB", "zh-Hans"}, "en"}, {{"zh-Hans-CN"}, "zh-Hans"}, {{"zh-Hant-TW"}, "zh-Hant"},
        {{"zh_Hans_CN"}, "zh-Hans"}, {{"zh-TW", "zh-Hant-TW"}, "zh-Hant"}, {{"zh-CN"}, "zh-Hans"},  {{"de-DE", "en"}, "en"},    {{}, "en"},
    };
    for (const auto& [languages, expected] : cases) {
        EXPECT_EQ(kvm::wan_preferredLanguage(languages), expected) << languages.join(',').toStdString();
    }
}

TEST(LocalizedTest, MissingKeyIsLoggedOnceAndShownAsItself) {
    kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", "zh-Hans"));
    quenrak::test::ScopedCaptureLogger log;
    // Once per process: a key of its own for each run of the test.
    static int runs = 0;
    const QString missing = QStringLiteral("no.such.key.%1").arg(++runs);
    EXPECT_EQ(kvm::localized("MailListSectionHeaderToday"), QString::fromUtf8("今天"));
    EXPECT_EQ(kvm::localized(missing), missing);
    EXPECT_EQ(kvm::localized(missing), missing);
    quenrak::test::CaptureLogger::flush();
    int reported = 0;
    const std::string said = "Localized string for " + missing.toStdString() + " is not exist!";
    for (const auto& line : log->lines()) {
        if (line.message.find(said) != std::string::npos) ++reported;
        EXPECT_EQ(line.message.find("MailListSectionHeaderToday"), std::string::npos);
    }
    EXPECT_EQ(reported, 1);
}

TEST(LocalizedTest, EveryLanguageHoldsTheSameKeys) {
    for (const char* table : {"KVMLocalized", "KVMCommonText"}) {
        const QStringList english = kvm::localizedKeys(table, "en");
        EXPECT_FALSE(english.isEmpty()) << table;
        EXPECT_EQ(kvm::localizedKeys(table, "zh-Hans"), english) << table;
        EXPECT_EQ(kvm::localizedKeys(table, "zh-Hant"), english) << table;
    }
    // Every key the date texts name.
    const QStringList dateKeys = {
        "MailListSectionHeaderToday", "MailListSectionHeaderYesterday", "MailListSectionHeaderMMDDFormat",
        "MailListSectionHeaderYYYYMMDDFormat", "MailListStandardTimeFormat", "CommonSundayAB", "CommonMondayAB",
        "CommonTuesdayAB", "CommonWednesdayAB", "CommonThursdayAB", "CommonFridayAB", "CommonSaturdayAB",
        "common.date.january", "common.date.februrary", "common.date.march", "common.date.april",
        "common.date.may", "common.date.june", "common.date.july", "common.date.august",
        "common.date.september", "common.date.october", "common.date.november", "common.date.december",
        "mail.common.dayformat"};
    const QStringList present = kvm::localizedKeys("KVMLocalized", "en");
    for (const QString& key : dateKeys) EXPECT_TRUE(present.contains(key)) << key.toStdString();
    const QStringList common = kvm::localizedKeys("KVMCommonText", "en");
    for (const char* key : {"CommonTextJustNow", "CommonText1MinAgo", "CommonTextMinsAgo", "CommonTextYesterday",
                            "CommonDateCFormatMD"}) {
        EXPECT_TRUE(common.contains(key)) << key;
    }
}

}  // namespace
