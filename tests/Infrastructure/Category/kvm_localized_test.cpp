// The texts by key: the preferred language, a missing key (logged once,
// the key shown) and the three languages' tables holding the same keys.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "Infrastructure/Category/kvm_localized.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "quenrak_test_paths.h"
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

// The keys the screens look up by a literal name, in the shell's and the
// interface's sources: the literals inside a call of `localized`,
// `localizedStringAndValidate` or a `text` or `tableText` helper, leaving
// out a literal that is the first part of a key built at run time
// ("prefix." + name).
QMap<QString, QString> literalKeys(const QStringList& folders) {
    static const QRegularExpression call(
        QStringLiteral(R"(\b(?:localized|localizedStringAndValidate|text|tableText)\s*\()"));
    static const QRegularExpression literal(
        QStringLiteral(R"re("([A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)"(\s*\+)?)re"));
    QMap<QString, QString> keys;  // key -> a file that names it
    for (const QString& folder : folders) {
        QDirIterator files(QString::fromStdString(QUENRAK_SOURCE_DIR) + u'/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString source = QString::fromUtf8(file.readAll());
            if (!source.contains(QLatin1String("localized"))) continue;
            for (auto found = call.globalMatch(source); found.hasNext();) {
                // The call's arguments, up to its closing parenthesis.
                const qsizetype from = found.next().capturedEnd();
                qsizetype at = from;
                for (int depth = 1; at < source.size() && depth > 0 && at - from < 400; ++at) {
                    const QChar c = source[at];
                    if (c == u'(') ++depth;
                    if (c == u')') --depth;
                    if (c == u'"') {
                        for (++at; at < source.size() && source[at] != u'"'; ++at) {
                            if (source[at] == u'\\') ++at;
                        }
                    }
                }
                const QString arguments = source.mid(from, at - from);
                for (auto key = literal.globalMatch(arguments); key.hasNext();) {
                    const auto match = key.next();
                    if (match.captured(2).isEmpty()) keys.insert(match.captured(1), path);
                }
            }
        }
    }
    return keys;
}

// A key a screen names that a table lacks shows the bare key (or the
// English fallback) in that language and logs an error each run.
TEST(LocalizedTest, EveryKeyTheScreensNameIsInEachTable) {
    const QMap<QString, QString> keys = literalKeys({QStringLiteral("Biz"), QStringLiteral("UI")});
    // The scan finds the screens' keys at all (a moved folder finds none).
    EXPECT_GT(keys.size(), 200);
    EXPECT_TRUE(keys.contains(QStringLiteral("feedback.commit")));
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        const QStringList listed = kvm::localizedKeys(QStringLiteral("KVMLocalized"), QString::fromLatin1(language));
        const QSet<QString> table(listed.cbegin(), listed.cend());
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            EXPECT_TRUE(table.contains(it.key()))
                << language << ": " << it.key().toStdString() << " (" << it.value().toStdString() << ")";
        }
    }
}

}  // namespace
