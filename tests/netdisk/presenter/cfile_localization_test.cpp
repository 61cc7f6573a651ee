// The drive's error texts: one table per exact language code, made once.
#include "netdisk/presenter/cfile_localization.h"

#include <gtest/gtest.h>

namespace {

TEST(CFileLocalization, OnlyEnglishAndSimplifiedChineseHaveTablesMadeOnce) {
    auto en = wan::GetCFileLocalization("en");
    ASSERT_TRUE(en);
    EXPECT_EQ(wan::GetCFileLocalization("en"), en);
    ASSERT_TRUE(wan::GetCFileLocalization("zh-Hans"));
    for (const char* none : {"zh-Hant", "EN", "en-GB", ""}) EXPECT_FALSE(wan::GetCFileLocalization(none)) << none;
}

TEST(CFileLocalization, TextsByCode) {
    struct Case {
        const char* language;
        int64_t code;
        const char* text;
    };
    const Case cases[] = {
        {"en", 1021, "Can't move folder to its subfolder"},
        {"en", 1004, "Already exist a file with same name"},
        {"en", 1042, "File is downloading"},
        {"en", 1000, ""},
        {"zh-Hans", 1021, "不能移动目录到它的子目录"},
        {"zh-Hans", 1005, "容量已满"},
        {"zh-Hans", 1000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::CFileLocalizedText(wan::GetCFileLocalization(c.language), c.code), c.text)
            << c.language << " " << c.code;
    }
    EXPECT_EQ(wan::CFileLocalizedText(nullptr, 1021), "");
    EXPECT_EQ(wan::GetCFileLocalization("en")->texts().size(), 18u);
}

}  // namespace
