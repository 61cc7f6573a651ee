#include "tests/service/form_codec.h"

#include <gtest/gtest.h>

#include "tests/service/router.h"

namespace quenrak::testservice {
namespace {

TEST(FormCodec, DecodesLikeAWebServer) {
    const struct {
        const char* text;
        ParamList params;
    } cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        // A "+" left unescaped is a space: a Base64 "sign" sent so no longer matches.
        {"sign=ab+c%2Bd%3D", {{"sign", "ab c+d="}}},
        {"t=%E6%B5%8B%20x", {{"t", "\xE6\xB5\x8B x"}}},
        {"data=%7B%22a%22%3A1%7D", {{"data", "{\"a\":1}"}}},
        {"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
        {"flag&&=v&k=", {{"flag", ""}, {"", "v"}, {"k", ""}}},
        {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseUrlEncoded(c.text), c.params) << c.text;
    EXPECT_EQ(percentDecode("a+b%2F", false), "a+b/");
}

TEST(RoutePattern, MatchesWholeSegments) {
    const struct {
        const char* pattern;
        const char* path;
        std::optional<std::vector<std::string>> captures;
    } cases[] = {
        {"v1/system/switchconfig", "v1/system/switchconfig", std::vector<std::string>{}},
        {"v1/system/switchconfig", "v1/system/switchconfig/", std::nullopt},
        {"v1/system/switchconfig", "/v1/system/switchconfig", std::nullopt},
        {"{p}/openapi/{m}/{f}.txt", "quenrak/openapi/task/createMailRevoke.txt",
         std::vector<std::string>{"quenrak", "task", "createMailRevoke"}},
        {"{p}/openapi/{m}/{f}.txt", "quenrak/openapi/task/.txt", std::nullopt},
        {"{p}/openapi/{m}/{f}.txt", "quenrak/openapi/task/x.json", std::nullopt},
        {"{p}/openapi/{m}/{f}.txt", "a/b/openapi/task/x.txt", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(matchPattern(c.pattern, c.path), c.captures) << c.pattern << " " << c.path;
}

}  // namespace
}  // namespace quenrak::testservice
