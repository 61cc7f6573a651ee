/*
 * Pins down how wan::Error turns an incoming 64-bit code into the 32-bit code it stores, and which
 * message goes with it. With the third constructor argument true, the code is translated and a few
 * codes get a built-in text; otherwise code and message are kept as given. The predicates at the
 * end then sort errors by meaning. The numbers are spelled out as literals, so a change to the
 * mapping has to be repeated here.
 */
#include "driver/error/error.h"

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/i18n/i18n_utils.h"
#include "quenrak_test_paths.h"

#include <cstdint>
#include <string>

namespace {

// The incoming side is 64 bits wide so that the rows can reach INT64_MAX and INT64_MIN, where a
// narrowing before the lookup would show.
struct Translation {
    int64_t incoming;
    int32_t stored;
};

// Every code with a translation of its own, and the gaps around them, which
// fall back to 300 (positive) or 1 (negative).
constexpr Translation kTable[] = {
    {0, 0},         {1, 400},       {-1, 4},        {-2, 2},        {-3, 1},        {-4, 5},
    {-5, 6},        {-6, 3},        {-7, 24},       {-99, 13},      {401, 104},     {420, 7},
    {421, 101},     {422, 102},     {423, 8},       {424, 9},       {425, 10},      {432, 12},
    {433, 12},      {434, 13},      {1000, 14},     {1001, 15},     {1002, 16},     {1003, 17},
    {1004, 18},     {1005, 19},     {1006, 20},     {1101, 103},    {1104, 105},    {1105, 106},
    {1119, 113},    {1120, 114},    {1121, 114},    {1124, 108},    {1142, 252},    {1144, 254},
    {1171, 100001}, {1172, 100011}, {1173, 100021}, {1174, 100101}, {1175, 100111}, {1176, 100112},
    {1177, 100121}, {1178, 100131}, {1179, 100132}, {1180, 100133}, {1181, 100141}, {1182, 100142},
    {1190, 21},     {1191, 22},
    // gaps
    {2, 300},       {213, 300},     {400, 300},     {402, 300},     {419, 300},     {426, 300},
    {431, 300},     {435, 300},     {501, 300},     {999, 300},     {1007, 300},    {1102, 300},
    {1103, 300},    {1106, 300},    {1122, 300},    {1143, 300},    {1170, 300},    {1183, 300},
    {1189, 300},    {1192, 300},    {INT64_MAX, 300}, {-8, 1},      {-98, 1},       {-100, 1},
    {-999, 1},      {INT64_MIN, 1},
};

// The constructor and the static TranslateCode must agree on each row. The gap rows sit right
// beside listed codes, such as 1183 after 1182, so an entry that is stretched to cover a neighbour
// fails.
TEST(ErrorTest, TranslatesEveryListedCodeAndFallsBackInTheGaps) {
    for (const auto& row : kTable) {
        wan::Error error(row.incoming, "server text", true);
        EXPECT_EQ(error.error_code(), row.stored) << "incoming " << row.incoming;
        EXPECT_EQ(wan::Error::TranslateCode(row.incoming), row.stored) << "incoming " << row.incoming;
    }
}

TEST(ErrorTest, BuiltInTextsReplaceTheServerMessage) {
    // Each of these codes is given "dropped" as the server's message, so seeing that word in a
    // failure means the built-in text was not applied.
    const struct {
        int64_t code;
        const char* text;
    } rows[] = {
        {1101, "User or password is wrong."}, {1119, "Please input the captcha."}, {1120, "The captcha is wrong."},
        {1121, "The captcha is expired."},    {1124, "Check Code is too Often."},
    };
    for (const auto& row : rows) {
        wan::Error error(row.code, "dropped", true);
        EXPECT_EQ(error.error_msg(), row.text) << row.code;
    }
    // Codes without a text keep the server's message.
    EXPECT_EQ(wan::Error(421, "token expired", true).error_msg(), "token expired");
    // An empty server message stays empty; no general text is put in its place for a code that has
    // none of its own.
    EXPECT_EQ(wan::Error(-5, "", true).error_msg(), "");
}

#ifdef QUENRAK_CATALOGUE_DIR
// Built only when the build defines the folder of the compiled catalogues. The texts have to be
// looked up when the error is made, since the same code must give different words as catalogues
// change.
TEST(ErrorTest, BuiltInTextsComeFromTheCatalogue) {
    auto* i18n = I18N::I18nUtils::getInstance();
    const struct {
        const char* catalogue;
        int64_t code;
        const char* text;
    } rows[] = {
        {"zh_CN", 1101, "用户名或密码错误。"}, {"zh_CN", 1121, "验证码已过期。"},
        {"zh_TW", 1120, "驗證碼錯誤。"},       {"zh_TW", 1124, "取得驗證碼過於頻繁。"},
    };
    for (const auto& row : rows) {
        // Each row loads its catalogue into the same default domain, so when the rows pass from
        // zh_CN to zh_TW the newer one must win over the one loaded before.
        i18n->addMO(std::string(QUENRAK_CATALOGUE_DIR) + "/" + row.catalogue + ".mo", [](int) { return 0; }, 1,
                    I18N::I18nUtils::DEFAULT_DOMAIN);
        EXPECT_EQ(wan::Error(row.code, "server text", true).error_msg(), row.text) << row.catalogue;
    }
    // The instance is shared by the whole process. Without this removal, the check below and any
    // later test that expects the English texts would see the last catalogue.
    i18n->removeMO(I18N::I18nUtils::DEFAULT_DOMAIN);
    EXPECT_EQ(wan::Error(1101, "server text", true).error_msg(), "User or password is wrong.");
}
#endif

// 213 shows the difference most plainly: it stays 213 here, while the table above turns it into
// the fallback 300.
TEST(ErrorTest, UntranslatedCodesAreKeptTruncatedTo32Bits) {
    EXPECT_EQ(wan::Error(213).error_code(), 213);
    EXPECT_EQ(wan::Error(213, "m", false).error_code(), 213);
    EXPECT_EQ(wan::Error(213, "m", false).error_msg(), "m");
    // The braces make the shift happen in 64 bits. The value is 4294967301, whose low 32 bits are
    // 5.
    EXPECT_EQ(wan::Error((int64_t{1} << 32) + 5, "", false).error_code(), 5);
    // The low 32 bits are a signed code, widened with their sign.
    EXPECT_EQ(wan::Error(int64_t{0xFFFFFFFF}, "", false).error_code(), -1);
    EXPECT_EQ(wan::Error(-1).error_code(), -1);
    // The built-in text for 1101 belongs to translation, so without it the caller's own message
    // survives.
    EXPECT_EQ(wan::Error(1101, "given", false).error_msg(), "given");
}

TEST(ErrorTest, EveryErrorAnswersTheCommonDomain) {
    EXPECT_EQ(wan::Error(0).domain(), "ZorvelSDKCommon");
    EXPECT_EQ(wan::Error(421, "x", true).domain(), "ZorvelSDKCommon");
}

// The first group goes through translation: -1 and -5 are stored as 4 and 6 and count as network
// errors, 421 and 422 as 101 and 102 and count as an expired token.
TEST(ErrorTest, PredicatesReadTheInterfaceAndRejectNull) {
    const struct {
        wan::ErrorPtr error;
        bool network, expired, paused;
    } rows[] = {
        {nullptr, false, false, false},
        {std::make_shared<wan::Error>(-1, "", true), true, false, false},
        {std::make_shared<wan::Error>(-5, "", true), true, false, false},
        {std::make_shared<wan::Error>(421, "", true), false, true, false},
        {std::make_shared<wan::Error>(422, "", true), false, true, false},
        {wan::MakeError(216), false, false, true},
        {wan::MakeError(5), false, false, false},
        {wan::MakeError(103), false, false, false},
    };
    // The rows for 5 and 103 lie next to accepted codes and must still answer false three times,
    // so a predicate written as a loose range would fail. A null error is simply none of the
    // three.
    for (const auto& row : rows) {
        EXPECT_EQ(wan::Error::IsNetworkError(row.error), row.network);
        EXPECT_EQ(wan::Error::IsTokenExpired(row.error), row.expired);
        EXPECT_EQ(wan::Error::IsPaused(row.error), row.paused);
    }
}

}  // namespace
