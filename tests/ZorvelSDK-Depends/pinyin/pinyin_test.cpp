#include "ZorvelSDK-Depends/pinyin/pinyin.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Case {
    std::wstring text;
    std::string full;
    std::string initials;
};

void expectConversions(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << c.full);
        EXPECT_EQ(pinYinConvert(c.text), c.full);
        EXPECT_EQ(jianPinConvert(c.text), c.initials);
    }
}

TEST(PinyinTest, NamesConvertToFullPinyinAndInitials) {
    expectConversions({
        {L"\u5F20\u4E09", "ZhangSan", "ZS"},                  // 张三
        {L"\u738B\u5C0F\u660E", "WangXiaoMing", "WXM"},       // 王小明
        {L"\u5415\u5E03", "LvBu", "LB"},                      // 吕布: u-umlaut is written v
        {L"\u6B27\u9633\u5A1C\u5A1C", "OuYangNaNa", "OYNN"},  // 欧阳娜娜
        {L"\u3007", "Ling", "L"},                             // 〇
        {L"\u9F98", "Da", "D"},                               // the last unified ideograph of the old range
        {L"\u3400", "Qiu", "Q"},                              // Extension A
        {L"\uFA18", "Li", "L"},                               // a compatibility ideograph
    });
}

TEST(PinyinTest, PolyphonicCharactersTakeTheirPrimaryReading) {
    expectConversions({
        {L"\u963F\u91CC", "ALi", "AL"},  // 阿里: a search for "ali" finds it
        {L"\u7684", "De", "D"},          // 的
        {L"\u548C", "He", "H"},          // 和
        {L"\u957F", "Zhang", "Z"},       // 长
        {L"\u884C", "Xing", "X"},        // 行
        {L"\u4E50", "Le", "L"},          // 乐
        {L"\u5355", "Dan", "D"},         // 单
        {L"\u4E86", "Le", "L"},          // 了
    });
}

TEST(PinyinTest, TextsOutsideChineseCharacters) {
    expectConversions({
        {L"", "", ""},
        {L"John Smith, 42!", "John Smith, 42!", "John Smith, 42!"},
        {L"zhang\u4E09", "zhangSan", "zhangS"},  // zhang三
        {L"Anna \u674E", "Anna Li", "Anna L"},
        // The ideographic comma and full stop are listed nowhere; the
        // full-width comma lies beyond the table and is dropped.
        {L"\u4F60\u597D\uFF0C\u4E16\u754C\u3002", "NiHaoShiJie#", "NHSJ#"},
        {L"\u3001", "#", "#"},
        // 255 is looked up; the characters below it pass through with their
        // case, as UTF-8.
        {L"\u00FF", "#", "#"},
        {L"Jos\u00E9", "Jos\xC3\xA9", "Jos\xC3\xA9"},
        {L"\u00C9mile M\u00FCller", "\xC3\x89mile M\xC3\xBCller", "\xC3\x89mile M\xC3\xBCller"},
        {L"\u00D7\u00F7\u00A9\u0080", "\xC3\x97\xC3\xB7\xC2\xA9\xC2\x80", "\xC3\x97\xC3\xB7\xC2\xA9\xC2\x80"},
        {std::wstring(1, L'\0'), std::string(1, '\0'), std::string(1, '\0')},
        // Cyrillic and Korean: in the table's range, listed nowhere.
        {L"\u0416\uAC00", "##", "##"},
        // Beyond the Basic Multilingual Plane: two surrogates, two marks.
        {L"\xD83D\xDE00", "##", "##"},
        // The same character given whole, as a UTF-32 decoder hands it over.
        {L"\U0001F600", "##", "##"},
        {L"\U00020000\u4E09", "##San", "##S"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "", ""},
        {std::wstring(1, static_cast<wchar_t>(-1)), "", ""},
    });
}

TEST(PinyinTest, ConvertingAfterClearCacheGivesTheSameResults) {
    const std::wstring name = L"\u6B27\u9633\u5A1C\u5A1C and \u5F20\u4E09\u3002";
    const auto full = pinYinConvert(name);
    const auto initials = jianPinConvert(name);
    clearCache();
    clearCache();  // nothing to free the second time
    EXPECT_EQ(pinYinConvert(name), full);
    clearCache();
    EXPECT_EQ(jianPinConvert(name), initials);
}

}  // namespace
