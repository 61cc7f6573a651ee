// The pinyin forms of names: Chinese characters to joined lower-case
// syllables and their initials, everything else kept (accents dropped).
#include <gtest/gtest.h>

#include <QString>

#include "Infrastructure/Category/wan_pinyin_converter.h"

namespace {

struct Case {
    const char* text;  // UTF-8
    const char* pinyin;
    const char* jianpin;
};

constexpr Case kCases[] = {
    {"", "", ""},
    {"\xE6\x9D\x8E\xE4\xBC\x9F", "liwei", "lw"},                              // 李伟
    {"\xE6\xAC\xA7\xE9\x98\xB3\xE5\xA8\x9C\xE5\xA8\x9C", "ouyangnana", "oynn"},  // 欧阳娜娜
    {"\xE5\x90\x95\xE5\xB8\x83", "lubu", "lb"},                                 // 吕布: no tone mark, no umlaut
    {"Bob \xE5\xBC\xA0", "bob zhang", "bob z"},                                 // Bob 张
    {"\xE5\xBC\xA0San", "zhangsan", "zsan"},                                    // 张San: the run ends at the Latin
    {"Mary Ann", "mary ann", "mary ann"},
    {"\xC3\x89mile M\xC3\xBCller", "emile muller", "emile muller"},  // Émile Müller
    {"9lives", "9lives", "9lives"},
    {"\xED\x95\x9C\xEA\xB5\xAD", "\xED\x95\x9C\xEA\xB5\xAD", "\xED\x95\x9C\xEA\xB5\xAD"},  // 한국: kept
    {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},                       // an emoji: kept whole
};

TEST(WANPinyinConverter, ChineseBecomesJoinedSyllablesTheRestIsKept) {
    for (const Case& c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(WANPinyinConverter::pinyin(text), QString::fromUtf8(c.pinyin)) << c.text;
        EXPECT_EQ(WANPinyinConverter::jianpin(text), QString::fromUtf8(c.jianpin)) << c.text;
    }
}

}  // namespace
