// Text helpers: keyword highlights (all, first only, field ranges), query
// parameters, tolerant values, the core error's text and typed payloads.
#include <gtest/gtest.h>

#include <QDateTime>

#include "Infrastructure/Category/nsattributedstring_wanex.h"
#include "tests/Infrastructure/Category/ui_test_env.h"

namespace {

// Lists the indexes whose visible colour is `colour`, in ascending order. It asks per character,
// so the tests hold however the formats are split or layered.
QList<int> colouredPositions(const kvm::KVMAttributedString& text, const QColor& colour) {
    QList<int> at;
    for (int i = 0; i < text.text.size(); ++i)
        if (text.foregroundAt(i) == colour) at << i;
    return at;
}

TEST(AttributedStringTest, KeywordHighlights) {
    const QColor grey(Qt::gray), red(Qt::red);
    // Matching ignores case: in "xAByab" the keyword "ab" is found at 1 and at 4, which colours 1,
    // 2, 4 and 5. The last argument, when true, stops after the first match.
    const auto all = kvm::attributed::fromString("xAByab", grey, "ab", red, std::nullopt, false);
    ASSERT_TRUE(all);
    EXPECT_EQ(colouredPositions(*all, red), (QList<int>{1, 2, 4, 5}));
    EXPECT_EQ(colouredPositions(*all, grey), (QList<int>{0, 3}));
    const auto first = kvm::attributed::fromString("xAByab", grey, "ab", red, QFont("DejaVu Sans"), true);
    EXPECT_EQ(colouredPositions(*first, red), (QList<int>{1, 2}));
    // The font travels on the first format, the one that covers the whole text.
    EXPECT_EQ(first->formats.first().format.font().family(), "DejaVu Sans");
    // Overlapping occurrences: only those clear of a coloured one.
    const auto overlap = kvm::attributed::fromString("aaaa", grey, "aa", red, std::nullopt, false);
    // After the match at 0 the search goes on at 2, so the occurrence at 1 is passed over and two
    // matches fill the text.
    EXPECT_EQ(colouredPositions(*overlap, red), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(overlap->formats.size(), 3);  // the whole text, then 0-1 and 2-3
    // An empty text gives no value at all, while an empty keyword still gives the text, wholly in
    // the base colour.
    EXPECT_FALSE(kvm::attributed::fromString("", grey, "a", red, std::nullopt, false));
    const auto none = kvm::attributed::fromString("abc", grey, "", red, std::nullopt, false);
    EXPECT_EQ(colouredPositions(*none, grey).size(), 3);
    EXPECT_EQ(colouredPositions(*kvm::attributed::fromString("ab", grey, "abc", red, std::nullopt, false), red),
              QList<int>{});

    const auto aligned = kvm::attributed::fromString("t", QColor(), std::nullopt, Qt::AlignRight);
    EXPECT_EQ(kvm::attributed::alignmentOf(*aligned), Qt::AlignRight);
    // A null string and an empty one differ here: null gives no value, empty gives an attributed
    // string without characters.
    EXPECT_FALSE(kvm::attributed::fromString(QString(), red, std::nullopt, Qt::AlignLeft));
    EXPECT_TRUE(kvm::attributed::fromString(QString(""), red, std::nullopt, Qt::AlignLeft));

    using Ranges = QList<std::pair<int, int>>;
    // Each pair is a start and a length, not a start and an end, and case is ignored here too.
    EXPECT_EQ(kvm::attributed::keywordRanges("Abcabcab", "ab"), (Ranges{{0, 2}, {3, 2}, {6, 2}}));
    EXPECT_EQ(kvm::attributed::keywordRanges("aaa", "aa"), (Ranges{{0, 2}}));
    EXPECT_EQ(kvm::attributed::keywordRanges("abc", ""), Ranges{});
}

TEST(QueryParamsTest, PairsDecodedAndBadOnesSkipped) {
    const auto params = kvm::url::queryParams(QUrl("https://x.test/p?a=1&b=%20x&c&a=2&d=e=f"));
    ASSERT_TRUE(params);
    // The second "a" replaces the first, "c" has no "=" and is dropped, and "d=e=f" keeps only
    // what lies between its first two "=" signs.
    const QMap<QString, QString> expected = {{"a", "2"}, {"b", " x"}, {"d", "e"}};
    EXPECT_EQ(*params, expected);
    EXPECT_FALSE(kvm::url::queryParams(QUrl("https://x.test/p")));
    EXPECT_FALSE(kvm::url::queryParams(QUrl("https://x.test/p?")));
    // Bytes that are not UTF-8 give no entry.
    const auto bad = kvm::url::queryParams(QUrl("https://x.test/?ok=%E4%BD%A0&half=%E4&plus=a+b&%FF=v"));
    // %E4 alone is the first byte of a three-byte character, so "half" is dropped, as is the key
    // %FF. A plus sign stays a plus and does not become a space.
    const QMap<QString, QString> kept = {{"ok", QString::fromUtf8("你")}, {"plus", "a+b"}};
    EXPECT_EQ(*bad, kept);
    // A stray "%" is escaped by QUrl itself (every "%" of the URL then is).
    const QMap<QString, QString> stray = {{"k", "%zz"}};
    EXPECT_EQ(*kvm::url::queryParams(QUrl("https://x.test/?k=%zz")), stray);
    // Called directly, without QUrl's escaping first, a "%" needs two hex digits after it, or the
    // whole text gives no value.
    EXPECT_FALSE(kvm::url::percentDecoded(u"%zz"));
    EXPECT_FALSE(kvm::url::percentDecoded(u"ab%4"));
    EXPECT_EQ(kvm::url::percentDecoded(u"%41b"), QString("Ab"));
}

TEST(SafeValuesTest, TextsAndNumbersOnly) {
    // -1 marks a value of an unusable type or none at all; a text without a leading number gives 0
    // instead.
    EXPECT_EQ(kvm::value::safeIntegerValue(QDateTime::currentDateTimeUtc()), -1);
    EXPECT_EQ(kvm::value::safeIntegerValue(QString("42")), 42);
    // Leading spaces are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(kvm::value::safeIntegerValue(QString(" -7px")), -7);
    EXPECT_EQ(kvm::value::safeIntegerValue(QString("abc")), 0);
    EXPECT_EQ(kvm::value::safeIntegerValue(3.9), 3);
    EXPECT_EQ(kvm::value::safeIntegerValue(QVariant()), -1);
    // Leading zeros do not decide the answer: " 007" is true because a 7 follows them, while "0"
    // alone is false.
    const std::vector<std::pair<QVariant, bool>> bools = {
        {QString("YES"), true}, {QString("true"), true}, {QString(" 007"), true}, {QString("0"), false},
        {QString("no"), false}, {1, true},                {0.0, false},          {QDateTime(), false}};
    for (const auto& [v, expected] : bools) EXPECT_EQ(kvm::value::safeBoolValue(v), expected) << v.toString().toStdString();
    EXPECT_EQ(kvm::value::safeStringValue(QString("x")), "x");
    EXPECT_EQ(kvm::value::safeStringValue(12), "12");
    // A colour written as text is not parsed: "#fff" comes back black, not white.
    EXPECT_EQ(kvm::value::saveColorValue(QString("#fff")), QColor(Qt::black));
}

TEST(CoreErrorTextTest, OnlyTheNotEmptyFolderHasAText) {
    kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", "en"));
    EXPECT_EQ(kvm::error::localizedDescription(WANError(251, "x", "core")),
              "The folder is not empty and cannot be deleted.");
    // Other codes give an empty text that is not null, so a caller must test isEmpty() to see that
    // there is nothing to show.
    const QString other = kvm::error::localizedDescription(WANError(250, "x", "core"));
    EXPECT_TRUE(other.isEmpty());
    EXPECT_FALSE(other.isNull());
}

TEST(PayloadTest, ValuesOfTheRightTypeOnly) {
    QVariantMap info;
    info.insert("session", QVariant::fromValue(WANConversation()));
    info.insert("mail", QString("not a mail"));
    info.insert("msg", QString("hello"));
    EXPECT_TRUE(kvm::payload::payloadSession(info));
    EXPECT_FALSE(kvm::payload::payloadMail(info));
    EXPECT_EQ(kvm::payload::payloadMsg(info), QString("hello"));
    // Inserting under a key already in the map replaces its value, so "mail" now holds the right
    // type and "msg" the wrong one.
    info.insert("mail", QVariant::fromValue(WANMailItem()));
    info.insert("msg", 5);
    EXPECT_TRUE(kvm::payload::payloadMail(info));
    // QVariant could turn 5 into "5", but the payload is matched by type and not converted.
    EXPECT_FALSE(kvm::payload::payloadMsg(info));
    EXPECT_FALSE(kvm::payload::payloadSession({}));
}

}  // namespace
