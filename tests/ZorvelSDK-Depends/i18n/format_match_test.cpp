/*
 * Checks how formatMatch and formatTranslation fill numbered, printf-like conversions such as %d1,
 * where the digits after the conversion letter pick the argument. Each case passes a literal
 * format and compares the result or its length, and no catalogue is loaded here. The cases move
 * from plain substitution and flags to text that stays untouched, arguments whose type does not
 * fit, the fallback to the message identifier, and the cut on very long output.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/i18n/i18n_utils.h"

namespace {

using I18N::I18nUtils;

TEST(FormatMatchTest, NumberedArgumentsInAnyOrder) {
    // The number after the letter chooses the argument, counted from 1, so a translation can
    // reorder them: %s2 takes "Ann" and %d1 takes 5.
    EXPECT_EQ(I18nUtils::formatMatch("%s2 has %d1 new mails", 5, "Ann"), "Ann has 5 new mails");
    EXPECT_EQ(I18nUtils::formatMatch("%d1 new mails for %s2", 5, std::string("Ann")), "5 new mails for Ann");
    // A translation may leave an argument out.
    EXPECT_EQ(I18nUtils::formatMatch("%s2 has new mails", 5, "Ann"), "Ann has new mails");
    EXPECT_EQ(I18nUtils::formatMatch("no conversions", 5), "no conversions");
}

TEST(FormatMatchTest, ConversionsFlagsAndLengths) {
    const long long big = 1LL << 40;
    struct Case {
        std::string formatted;
        std::string expected;
    };
    // Length modifiers narrow as in C: 300 under %hhd leaves 300 - 256 = 44, and 70000 under %hu
    // leaves 70000 - 65536 = 4464. The expected "(nil)" is how glibc prints a null pointer.
    const Case cases[] = {
        {I18nUtils::formatMatch("%05.1f1", 3.14159), "003.1"},
        {I18nUtils::formatMatch("%-5d1|", 42), "42   |"},
        {I18nUtils::formatMatch("%+d1", 42), "+42"},
        {I18nUtils::formatMatch("%#x1", 255), "0xff"},
        {I18nUtils::formatMatch("%hhd1", 300), "44"},
        {I18nUtils::formatMatch("%hu1", 70000), "4464"},
        {I18nUtils::formatMatch("%lld1", big), "1099511627776"},
        {I18nUtils::formatMatch("%ld1", 7), "7"},
        // A 64-bit value is never cut to 32 bits, whatever the translation says.
        {I18nUtils::formatMatch("%d1", big), "1099511627776"},
        {I18nUtils::formatMatch("%zu1", std::size_t{12}), "12"},
        {I18nUtils::formatMatch("%u1", -1), "4294967295"},
        {I18nUtils::formatMatch("%lu1", -1), "18446744073709551615"},
        {I18nUtils::formatMatch("%c1", 'A'), "A"},
        {I18nUtils::formatMatch("%lc1", 0x4E2D), "中"},
        {I18nUtils::formatMatch("[%3c1]", 'x'), "[  x]"},
        {I18nUtils::formatMatch("%.2s1", "abc"), "ab"},
        {I18nUtils::formatMatch("%s1", static_cast<const char*>(nullptr)), "(null)"},
        {I18nUtils::formatMatch("%Lf1", 1.5L), "1.500000"},
        {I18nUtils::formatMatch("%.1f1", 2.75f), "2.8"},
        {I18nUtils::formatMatch("%e1", 1500.0), "1.500000e+03"},
        {I18nUtils::formatMatch("%p1", nullptr), "(nil)"},
        {I18nUtils::formatMatch("%d1", true), "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.formatted, c.expected);
}

TEST(FormatMatchTest, EveryConversionOfANumberTakesTheFirstOnesFormatting) {
    // On its own 255 would print as FF under %X and 377 under %o, but the text made for the first
    // conversion, ff, stands in for all three.
    EXPECT_EQ(I18nUtils::formatMatch("%x1 %X1 %o1", 255), "ff ff ff");
    EXPECT_EQ(I18nUtils::formatMatch("%d1 and %s1", 3), "3 and 3");
    // The number must be written the same way.
    EXPECT_EQ(I18nUtils::formatMatch("%d01 %d1", 7), "7 %d1");
}

TEST(FormatMatchTest, WhatIsLeftAsItIs) {
    // Unlike in printf, %% is not folded into one percent sign; both characters reach the output.
    EXPECT_EQ(I18nUtils::formatMatch("%d1%%", 3), "3%%");
    EXPECT_EQ(I18nUtils::formatMatch("100%% done, %d1 left", 5), "100%% done, 5 left");
    EXPECT_EQ(I18nUtils::formatMatch("%s and %d1", 5), "%s and 5");  // unnumbered
    EXPECT_EQ(I18nUtils::formatMatch("%s0 and %d1", 5), "%s0 and 5");  // number 0
    // The second "%" starts a numbered conversion.
    EXPECT_EQ(I18nUtils::formatMatch("%%d1", 5), "%5");
}

TEST(FormatMatchTest, ArgumentTextIsNeverReadAsFormat) {
    // Were inserted text scanned again, the %s2 that came from the first argument would turn into
    // x as well.
    EXPECT_EQ(I18nUtils::formatMatch("%s1 / %s2", "%s2", "x"), "%s2 / x");
    EXPECT_EQ(I18nUtils::formatMatch("%s1", "%d1 %n %s9"), "%d1 %n %s9");
}

TEST(FormatMatchTest, ConversionsThatDoNotFitTheirArgumentsFormatNothing) {
    // A mismatch leaves the entire format as it was, not just the offending conversion: in "%s2
    // has %d1" below, %d1 stays unfilled although 5 fits it.
    EXPECT_EQ(I18nUtils::formatMatch("%s1 mails", 3), "%s1 mails");
    EXPECT_EQ(I18nUtils::formatMatch("%d1 mails", "three"), "%d1 mails");
    EXPECT_EQ(I18nUtils::formatMatch("%f1", 3), "%f1");
    EXPECT_EQ(I18nUtils::formatMatch("%d1", 1.5), "%d1");
    EXPECT_EQ(I18nUtils::formatMatch("%p1", "text"), "%p1");
    EXPECT_EQ(I18nUtils::formatMatch("%c1", "x"), "%c1");
    // An argument that was not passed.
    EXPECT_EQ(I18nUtils::formatMatch("%s2 has %d1", 5), "%s2 has %d1");
    EXPECT_EQ(I18nUtils::formatMatch("%s1"), "%s1");
    EXPECT_EQ(I18nUtils::formatMatch("%d99999999999", 5), "%d99999999999");
}

TEST(FormatMatchTest, TranslationsThatDoNotFitFallBackToTheMessageIdentifier) {
    // The translation is tried first and the identifier second. Here %s1 does not fit the integer
    // 3, so the identifier is formatted instead.
    EXPECT_EQ(I18nUtils::formatTranslation("%s1 个附件", "%d1 attachments", 3), "3 attachments");
    EXPECT_EQ(I18nUtils::formatTranslation("%d1 个附件", "%d1 attachments", 3), "3 个附件");
    EXPECT_EQ(I18nUtils::formatTranslation("%s3", "%d1 of %d2", 1, 2), "1 of 2");
    // Not even the identifier fits: it comes back unformatted.
    EXPECT_EQ(I18nUtils::formatTranslation("%s1", "%s1 files", 3), "%s1 files");
}

TEST(FormatMatchTest, LongOutputIsCut) {
    // The limit holds for the text of one argument, not for the whole result: the two brackets
    // below bring the total to 102396 + 2 = 102398.
    EXPECT_EQ(I18nUtils::formatMatch("%999999999d1", 1).size(), 102396u);
    EXPECT_EQ(I18nUtils::formatMatch("%.999999999f1", 1.0).size(), 102396u);
    const std::string text(200000, 'x');
    EXPECT_EQ(I18nUtils::formatMatch("[%s1]", text).size(), 102396u + 2);
    EXPECT_EQ(I18nUtils::formatMatch("%s1", text.c_str()).size(), 102396u);
}

}  // namespace
