#include "ZorvelSDK-Depends/common/util/string_utils.h"

#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zorvel::StringUtils;
using Strings = std::vector<std::string>;
using Params = std::unordered_map<std::string, std::string>;

// ---- formatting -----------------------------------------------------------

TEST(StringFormat, OutputOfAnyLengthIsReturnedWhole) {
    const std::string long_arg(1000, 'x');
    EXPECT_EQ(StringUtils::string_format("%s!", long_arg.c_str()), long_arg + "!");
    EXPECT_EQ(StringUtils::string_format("%d-%s-%05.1f", 42, "ab", 3.14159), "42-ab-003.1");
    const std::string huge(100000, 'y');
    EXPECT_EQ(StringUtils::string_format("<%s>", huge.c_str()).size(), huge.size() + 2);
    const char* empty = "";
    EXPECT_EQ(StringUtils::string_format(empty, 0), "");
}

TEST(StringFormat, EncodingErrorGivesEmptyText) {
    // In the classic locale a wide character above ASCII cannot be converted:
    // the formatter reports an error, which must not make the buffer grow.
    EXPECT_EQ(StringUtils::string_format("a%lsb", L"\u00e9"), "");
}

// ---- splitting, joining, trimming, case -----------------------------------

TEST(StringSplit, SeparatorsAreASetOfBytesAndEmptyPiecesVanish) {
    const struct {
        std::string text, separators;
        Strings pieces;
    } cases[] = {
        {"a/b;c", ";/", {"a", "b", "c"}},
        {"a//b/", "/", {"a", "b"}},
        {"/", "/", {}},
        {"", "/", {}},
        {"abc", "", {"abc"}},
        {"", "", {}},
        {"a&&b=c", "&", {"a", "b=c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::string_split(c.text, c.separators), c.pieces) << c.text;
}

TEST(ComponentsJoinedByString, SeparatorOnlyBetweenParts) {
    EXPECT_EQ(StringUtils::componentsJoinedByString({}, ","), "");
    EXPECT_EQ(StringUtils::componentsJoinedByString({"a"}, ","), "a");
    EXPECT_EQ(StringUtils::componentsJoinedByString({"a", "", "c"}, ", "), "a, , c");
}

TEST(Trim, BlanksBothSidesThenTrailingLineFeedsThenTabs) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"   ", ""},
        {"", ""},
        {"  a b  ", "a b"},
        {"\tab ", "\tab"},      // a leading tab stays
        {"\nab", "\nab"},
        {"ab \n", "ab "},       // the blank before the line feed stays
        {"ab\n ", "ab"},        // a line feed before the blank goes with it
        {"a\t\n", "a"},
        {"a\n\t", "a\n"},
        {"a\n\n", "a"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(&StringUtils::trim(s), &s);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
    }
}

TEST(Case, UpperLowerAndCompare) {
    EXPECT_EQ(StringUtils::to_uppercase("abcXYZ09\xc3\xa9"), "ABCXYZ09\xc3\xa9");
    std::string s = "AbC\xc3\x89z";
    EXPECT_EQ(StringUtils::to_lowercase(s), "abc\xc3\x89z");
    EXPECT_EQ(s, "abc\xc3\x89z") << "lower-cased in place";

    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(zorvel::easytolower(c), (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : c) << b;
        EXPECT_EQ(StringUtils::isWordChar(c), (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            << b;
    }

    const struct {
        std::string a, b;
        int sign;
    } cases[] = {
        {"abc", "ABD", -1}, {"abc", "ABC", 0}, {"ab", "ABC", -1}, {"ABC", "ab", 1},
        {"b", "A", 1},      {"", "", 0},       {"", "a", -1},
        {"\xe9", "z", 1},  // bytes compare unsigned
    };
    for (const auto& c : cases) {
        const int r = StringUtils::compareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ReplaceAllDistinct, ReplacedTextIsNotSearchedAgain) {
    const struct {
        std::string s, from, to, out;
    } cases[] = {
        {"xx", "x", "xx", "xxxx"},
        {"aa", "a", "ab", "abab"},
        {"aaa", "aa", "b", "ba"},
        {"hello world", "o", "0", "hell0 w0rld"},
        {"abc", "b", "", "ac"},
        {"abc", "", "z", "abc"},  // an empty pattern changes nothing and ends
        {"", "a", "b", ""},
    };
    for (auto c : cases) {
        EXPECT_EQ(StringUtils::replace_all_distinct(c.s, c.from, c.to), c.out);
        EXPECT_EQ(c.s, c.out);
    }
}

TEST(PrefixSuffix, ExactAndCaseSensitive) {
    EXPECT_TRUE(StringUtils::hasPrefix("abc", ""));
    EXPECT_TRUE(StringUtils::hasPrefix("abc", "ab"));
    EXPECT_FALSE(StringUtils::hasPrefix("abc", "Ab"));
    EXPECT_FALSE(StringUtils::hasPrefix("ab", "abc"));
    EXPECT_TRUE(StringUtils::hasSuffix("abc", ""));
    EXPECT_TRUE(StringUtils::hasSuffix("abc", "bc"));
    EXPECT_FALSE(StringUtils::hasSuffix("abc", "bC"));
    EXPECT_FALSE(StringUtils::hasSuffix("bc", "abc"));
}

// ---- UTF-8 <-> wide -------------------------------------------------------

TEST(WideConversion, ValidTextRoundTrips) {
    const std::string text = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x7f";
    const std::wstring wide = StringUtils::s2ws(text);
    EXPECT_EQ(wide, (std::wstring{L'a', 0xE9, 0x4E2D, 0x1F600, 0x7F}));
    EXPECT_EQ(StringUtils::ws2s(wide), text);
    EXPECT_EQ(StringUtils::s2ws(std::string("a\0b", 3)), (std::wstring{L'a', 0, L'b'}));
}

TEST(WideConversion, MalformedInputBecomesReplacementCharactersWithoutThrowing) {
    constexpr wchar_t R = 0xFFFD;
    const struct {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"\x80", {R}},
        {"\xff\xfe", {R, R}},
        {"\xc3", {R}},                            // cut short at the end
        {"\xe2\x82" "A", {R, L'A'}},              // cut short, then resynchronised
        {"\xc0\xaf", {R, R}},                     // overlong solidus
        {"\xe0\x80\x80", {R, R, R}},              // overlong
        {"\xed\xa0\x80", {R, R, R}},              // a surrogate
        {"\xf4\x90\x80\x80", {R, R, R, R}},       // above U+10FFFF
        {"\xf0\x9f\x98" "x", {R, L'x'}},
    };
    for (const auto& c : cases) {
        std::wstring got;
        EXPECT_NO_THROW(got = StringUtils::s2ws(c.in));
        EXPECT_EQ(got, c.out);
    }
    // Code points UTF-8 cannot carry are written as U+FFFD.
    const std::string replacement = "\xef\xbf\xbd";
    EXPECT_EQ(StringUtils::ws2s(std::wstring(1, static_cast<wchar_t>(0xD800))), replacement);
    EXPECT_EQ(StringUtils::ws2s(std::wstring(1, static_cast<wchar_t>(0x110000))), replacement);
    EXPECT_EQ(StringUtils::ws2s(std::wstring(1, static_cast<wchar_t>(-1))), replacement);
}

TEST(WideConversion, RandomBytesNeverThrowAndGiveValidUtf8) {
    std::mt19937 gen(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string s(static_cast<size_t>(round % 17), '\0');
        for (char& c : s) c = static_cast<char>(byte(gen));
        std::string back;
        ASSERT_NO_THROW(back = StringUtils::ws2s(StringUtils::s2ws(s)));
        // Whatever came in, what goes out decodes without replacements of its own.
        EXPECT_EQ(StringUtils::ws2s(StringUtils::s2ws(back)), back);
        ASSERT_NO_THROW(StringUtils::ConvertToSensitiveDisplay(s));
    }
}

TEST(ConvertToSensitiveDisplay, MasksByCodePoint) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"\xe4\xb8\xad", "\xe4\xb8\xad"},
        {"ab", "a"},
        {"abc", "a***"},
        {"abcd", "a***cd"},
        {"13812345678", "1***78"},
        {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6", "\xe4\xb8\xad***\xe5\xad\x97\xe7\xac\xa6"},
        {"\xff", "\xff"},  // fewer than two code points: unchanged, bytes and all
        {"\xff\xfe\xfd\xfc", "\xef\xbf\xbd***\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::ConvertToSensitiveDisplay(c.in), c.out);
}

// ---- addresses and numbers ------------------------------------------------

TEST(EmailChecks, AddressesAndDomains) {
    const std::string local_252 = std::string(246, 'a') + "@b.com";  // 252 bytes
    const struct {
        std::string address;
        bool valid;
    } cases[] = {
        {"first.last@example.com", true},
        {"a b@c.com", true},  // the local part is not checked beyond being there
        {"a@b.c", true},
        {local_252 + "m", true},
        {local_252 + "mm", true},      // 254 bytes
        {local_252 + "mmm", false},    // 255 bytes
        {"a@example", false},          // no dot
        {"a@example..com", false},
        {"a@example.com.", false},
        {"a@.example.com", false},
        {"a@ex\xc3\xa9mple.com", false},
        {"a@exa mple.com", false},
        {"a@exa(mple.com", false},
        {"a@b@c.com", false},          // the second "@" lands in the domain
        {"@example.com", false},
        {"example.com", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::isValidEmail(c.address), c.valid) << c.address;

    for (const char* bad : {"", ".", "a.", ".a", "a..b", "a", "a.b\x7f", "a.b\t", "a;b.c", "[a].b", "a\\.b"}) {
        EXPECT_FALSE(StringUtils::isValidDomain(bad)) << bad;
    }
    for (const char* good : {"a.b", "mail.example.co", "x-y.z_1"}) EXPECT_TRUE(StringUtils::isValidDomain(good)) << good;
    EXPECT_TRUE(StringUtils::isValidAlias("x"));
    EXPECT_FALSE(StringUtils::isValidAlias(""));
}

TEST(EmailChecks, MobileNumbersOfCurrentPrefixes) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"13812345678", true},  {"14512345678", true},  {"16612345678", true},
        {"19912345678", true},  {"17012345678", true},  {"12812345678", false},
        {"11012345678", false}, {"1381234567", false},  {"138123456789", false},
        {"1381234567a", false}, {"+8613812345678", false}, {"23812345678", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::isValidMobile(c.text), c.valid) << c.text;
}

TEST(EmailParts, DomainAfterLastAtPrefixBeforeFirst) {
    EXPECT_EQ(StringUtils::getEmailDomain("a@b@c"), "c");
    EXPECT_EQ(StringUtils::getEmailPrefix("a@b@c"), "a");
    EXPECT_EQ(StringUtils::getEmailDomain("abc"), "");
    EXPECT_EQ(StringUtils::getEmailPrefix("abc"), "");
    EXPECT_EQ(StringUtils::getEmailDomain("a@"), "");
    EXPECT_EQ(StringUtils::getEmailDomain("me@host.org", true), "@host.org");
    EXPECT_EQ(StringUtils::getEmailDomain("me@host.org", false), "@host.org");
    EXPECT_EQ(StringUtils::getEmailDomain("nobody", true), "");
}

// ---- URLs -----------------------------------------------------------------

TEST(UrlEncode, EveryByteOutsideTheUnreservedSetIsEscapedInLowerCase) {
    for (int b = 0; b < 256; ++b) {
        const std::string in(1, static_cast<char>(b));
        const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' ||
                           b == '.' || b == '_' || b == '~';
        char escaped[4];
        std::snprintf(escaped, sizeof(escaped), "%%%02x", b);
        EXPECT_EQ(StringUtils::url_encode(in), plain ? in : std::string(escaped)) << b;
        EXPECT_EQ(zorvel::kShouldEscape[b], !plain) << b;
    }
    EXPECT_EQ(StringUtils::url_encode("a b/\xc3\xa9"), "a%20b%2f%c3%a9");
}

TEST(UrlDecode, EscapesPlusSignsAndBrokenSequences) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"%41", "A"},
        {"%2F%2f", "//"},
        {"a+b", "a+b"},  // "+" is not a blank
        {"%c3%a9", "\xc3\xa9"},
        {"%4g", "\x04"},  // reading stops at the first non-hex digit; both are consumed
        {"%4", "\x04"},
        {"%-1", "\xff"},
        {"%00x", std::string("\0x", 2)},
        // Not an escape: the "%" is kept and the rest read as plain text.
        {"%", "%"},
        {"abc%", "abc%"},
        {"%zz", "%zz"},
        {"100%!", "100%!"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::url_decode(c.in), c.out) << c.in;

    std::mt19937 gen(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string s(static_cast<size_t>(round % 23), '\0');
        for (char& c : s) c = static_cast<char>(byte(gen));
        EXPECT_EQ(StringUtils::url_decode(StringUtils::url_encode(s)), s);
    }
}

TEST(UrlParams, QueryAfterTheLastQuestionMark) {
    const struct {
        std::string url;
        Params params;
    } cases[] = {
        {"http://h/p?a=1&b=&c=3=4&&d=5", {{"a", "1"}, {"d", "5"}}},
        {"p?x=1#frag", {{"x", "1#frag"}}},  // a fragment is not separated
        {"p?a=1?b=2", {{"b", "2"}}},
        {"p?a=1&a=2", {{"a", "2"}}},        // a later piece wins
        {"p?k=%20", {{"k", "%20"}}},        // nothing is decoded
        {"p?a==1", {{"a", "1"}}},
        {"p?", {}},
    };
    for (const auto& c : cases) {
        Params params{{"stale", "x"}};
        EXPECT_EQ(StringUtils::getUrlParams(c.url, params), static_cast<int>(c.params.size())) << c.url;
        EXPECT_EQ(params, c.params) << c.url;
    }
    Params untouched{{"keep", "1"}};
    EXPECT_EQ(StringUtils::getUrlParams("http://h/no-query", untouched), 1);
    EXPECT_EQ(untouched, (Params{{"keep", "1"}}));
}

TEST(UrlParams, AppendKeepsQueryAndFragment) {
    const struct {
        std::string url;
        Params params;
        bool encode;
        std::string out;
    } cases[] = {
        {"path?a=1#top", {{"b", "2"}}, false, "path?a=1&b=2#top"},
        {"path", {}, false, "path"},
        {"path?a=1", {}, false, "path?a=1&"},
        {"path#", {{"b", "2"}}, false, "path?b=2"},
        {"path?#f", {}, false, "path#f"},
        {"path", {{"k y", "v/w"}}, true, "path?k%20y=v%2fw"},
        {"path", {{"k y", "v/w"}}, false, "path?k y=v/w"},
        {"p?q#a#b", {{"x", "1"}}, false, "p?q&x=1#a#b"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::appendUrlParams(c.url, c.params, c.encode), c.out) << c.url;

    // Several pairs come in the map's order, joined by "&".
    const Params two{{"a", "1"}, {"b", "2"}};
    const std::string both = StringUtils::appendUrlParams("p", two, false);
    EXPECT_TRUE(both == "p?a=1&b=2" || both == "p?b=2&a=1") << both;
}

// ---- file URLs and paths --------------------------------------------------

TEST(FileUrls, PathsAndUrls) {
    EXPECT_EQ(StringUtils::URLFromFilePath("/Users/a b/c.txt"), "file:///Users/a%20b/c.txt");
    EXPECT_EQ(StringUtils::URLFromFilePath("rel//x/"), "file:///rel/x");
    EXPECT_EQ(StringUtils::URLFromFilePath(""), "file:///");
    EXPECT_EQ(StringUtils::FilePathFromURL("file:///Users/a%20b"), "/Users/a b");
    EXPECT_EQ(StringUtils::FilePathFromURL("file://host/x"), "host/x");
    EXPECT_EQ(StringUtils::FilePathFromURL("/x%41"), "/xA");
    const std::string path = "/home/u/\xe4\xb8\xad #1/f.eml";
    EXPECT_EQ(StringUtils::FilePathFromURL(StringUtils::URLFromFilePath(path)), path);
}

TEST(RelativePaths, AgainstABaseDirectory) {
    const struct {
        std::string path, base, relative;
    } to_relative[] = {
        {"/a/b/c/d.txt", "/a/b/x/y", "../../c/d.txt"},
        {"/a/b", "/a/b", ""},
        {"/a/b", "/", "a/b"},
        {"/a/b/c", "/a/b", "c"},
        {"/x", "/a/b", "../../x"},
        {"rel/x", "/a", "rel/x"},  // not absolute: unchanged
        {"//a//b/", "/a", "b"},
    };
    for (const auto& c : to_relative) EXPECT_EQ(StringUtils::relativePath2Path(c.path, c.base), c.relative) << c.path;

    const struct {
        std::string relative, base, full;
    } to_full[] = {
        {"../../c/d.txt", "/a/b/x/y", "/a/b/c/d.txt"},
        {"c", "/a/b", "/a/b/c"},
        {"../../../../x", "/a/b", "/x"},
        {"a/./../b", "/r", "/r/a/./../b"},  // only leading ".." climbs
        {"/abs", "/r", "/r/abs"},
        {"x", "rel/base", "rel/base/x"},
        {"", "/a", "/a/"},
    };
    for (const auto& c : to_full) {
        EXPECT_EQ(StringUtils::fullPathFromRelativePath(c.relative, c.base), c.full) << c.relative;
    }
}

TEST(RelativePaths, RelativeThenFullGivesTheSameComponentsBack) {
    std::mt19937 gen(17);
    const std::vector<std::string> names = {"a", "b", "docs", "\xe4\xb8\xad", "x y", "m.eml"};
    std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
    std::uniform_int_distribution<int> depth(0, 5);
    const auto randomPath = [&] {
        std::string p;
        for (int i = depth(gen); i > 0; --i) p += "/" + names[pick(gen)];
        return p.empty() ? std::string("/") : p;
    };
    for (int round = 0; round < 500; ++round) {
        const std::string path = randomPath();
        const std::string base = randomPath();
        const std::string relative = StringUtils::relativePath2Path(path, base);
        const std::string full = StringUtils::fullPathFromRelativePath(relative, base);
        EXPECT_EQ(StringUtils::string_split(full, "/"), StringUtils::string_split(path, "/"))
            << path << " against " << base << " via " << relative;
        EXPECT_EQ(full.front(), '/');
    }
}

TEST(LastPathComponent, WithAGivenSeparator) {
    const struct {
        std::string path;
        char separator;
        std::string last;
    } cases[] = {
        {"a/b/c", '/', "c"},  {"a/b/", '/', "b"},   {"x/y/", '/', "y"},   {"ab/", '/', "ab/"},
        {"/abc", '/', "/abc"}, {"a", '/', "a"},     {"", '/', ""},        {"/", '/', "/"},
        {"a//", '/', ""},     {"a\\b", '\\', "b"},  {"a\\b", '/', "a\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::lastPathComponent(c.path, c.separator), c.last) << c.path;
}

// ---- dates ----------------------------------------------------------------

class LocalZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        if (had_tz_) old_tz_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (had_tz_) {
            ::setenv("TZ", old_tz_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool had_tz_ = false;
    std::string old_tz_;
};

TEST_F(LocalZone, OuputDateFrom1979WritesLocalTime) {
    const struct {
        int64_t seconds;
        std::string text;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {-1, "1969-12-31 23:59:59"},
        {1700000000, "2023-11-14 22:13:20"},
        {4102444800LL, "2100-01-01 00:00:00"},  // past the 32-bit limit
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(&StringUtils::OuputDateFrom1979(out, c.seconds, "%Y-%m-%d %H:%M:%S"), &out);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST_F(LocalZone, GetDateHasNoLeadingZeros) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string expected = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) +
                                 "-" + std::to_string(local.tm_mday);
    const std::string got = StringUtils::getDate();
    // Only a run across midnight could see a different day.
    if (got != expected) {
        std::tm again{};
        const std::time_t later = std::time(nullptr);
        ::localtime_r(&later, &again);
        EXPECT_NE(again.tm_mday, local.tm_mday) << got << " vs " << expected;
    }
    EXPECT_NE(got.find('-'), std::string::npos);
    EXPECT_NE(got.substr(got.rfind('-') + 1, 1), "0");
}

}  // namespace
