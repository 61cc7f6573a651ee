// The pinyin forms of names the contact screens store: the core's
// conversion, Chinese characters to their syllables and initials, the
// letters of other text kept with their case.
#include <gtest/gtest.h>

#include <QString>

#include "Infrastructure/Category/wan_pinyin_converter.h"
#include "driver/util/pinyin.h"

namespace {

struct Case {
    const char* text;  // UTF-8
    const char* pinyin;
    const char* jianpin;
};

constexpr Case kCases[] = {
    {"", "", ""},
    {"\xE6\x9D\x8E\xE4\xBC\x9F", "LiWei", "LW"},                                  // 李伟
    {"\xE6\xAC\xA7\xE9\x98\xB3\xE5\xA8\x9C\xE5\xA8\x9C", "OuYangNaNa", "OYNN"},  // 欧阳娜娜
    {"Bob \xE5\xBC\xA0", "Bob Zhang", "Bob Z"},                                  // Bob 张
    {"\xE5\xBC\xA0San", "ZhangSan", "ZSan"},                                     // 张San
    {"Mary Ann", "Mary Ann", "Mary Ann"},                                        // case kept
    {"9lives", "9lives", "9lives"},
    {"\xED\x95\x9C\xEA\xB5\xAD", "##", "##"},  // 한국: characters the table knows no syllable for
};

TEST(WANPinyinConverter, GivesTheCoreFormsOfTheText) {
    for (const Case& c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(WANPinyinConverter::pinyin(text), QString::fromUtf8(c.pinyin)) << c.text;
        EXPECT_EQ(WANPinyinConverter::jianpin(text), QString::fromUtf8(c.jianpin)) << c.text;
    }
}

TEST(WANPinyinConverter, AgreesWithTheCoreForLatinOneAndEmoji) {
    for (const char* text : {"\xC3\x89mile M\xC3\xBCller", "\xC2\xA9 2024", "\xF0\x9F\x98\x80!"}) {
        const QString q = QString::fromUtf8(text);
        EXPECT_EQ(WANPinyinConverter::pinyin(q), QString::fromStdString(wan::PinyinOfString(text))) << text;
        EXPECT_EQ(WANPinyinConverter::jianpin(q), QString::fromStdString(wan::JianpinOfString(text))) << text;
    }
}

}  // namespace
