#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/rpc/open_api_path.h"

namespace {

TEST(OpenApiPath, PageMethodTextsNameOneOpenApiRouteWithOrWithoutTheirLeadingSlash) {
    const std::vector<std::pair<std::string, std::string>> sent = {
        {"quenrak/openapi/x/y.txt", "quenrak/openapi/x/y.txt"},
        {"/quenrak/openapi/mms/callCommonMethod.txt", "quenrak/openapi/mms/callCommonMethod.txt"},
        {"quenrak/openapi/task/getTaskByType.txt?", "quenrak/openapi/task/getTaskByType.txt"},
        {"/quenrak/openapi/a_b/C9.txt?", "quenrak/openapi/a_b/C9.txt"},
    };
    // A plain word is no route: sent as it is it would reach the web mail's
    // base path with the token, outside the open API.
    const std::vector<std::string> refused = {
        "getNoteList", "ReplyMail", "a_1",
        "", "/", "?", "get-note", "get note", "getNoteList?", "../../v1/items/update", "quenrak/openapi/a/b.txt?x=1",
        "%2e%2e/x", "quenrak/openapi/%2e%2e/b.txt", "quenrak%2Fopenapi%2Fa%2Fb.txt", "quenrak/openapi/a%2Fb.txt",
        "https://evil.example/x", "//evil.example/x",
        "quenrak/openapi//evil.example/x.txt", "quenrak/openapi/a/b/c.txt", "quenrak/openapi/a.txt",
        "quenrak/openapi/a/b.txt#f", "quenrak/openapi/a/b.json", "quenrak/openapi/a/.txt", "quenrak/openapi/../b.txt",
        "//quenrak/openapi/a/b.txt", "quenrak/openapi/a/b.txt??", "Quenrak/openapi/a/b.txt", "v1/mail/count",
        "quenrak/openapi/a\\b.txt", std::string("quenrak/openapi/a/b.txt\0x", 25), "quenrak/openapi/a/b.txt\n",
    };
    for (const auto& [method, route] : sent) EXPECT_EQ(wan::OpenApiRouteOfMethod(method), route) << method;
    for (const auto& method : refused) EXPECT_FALSE(wan::OpenApiRouteOfMethod(method)) << method;
}

TEST(OpenApiPath, RoutesAreExactlyPrefixTwoWordsAndTxt) {
    EXPECT_TRUE(wan::IsOpenApiRoute("quenrak/openapi/task/getTaskByType.txt"));
    for (const char* route : {"/quenrak/openapi/task/x.txt", "quenrak/openapi/task/x.txt?", "quenrak/openapi/x.txt",
                              "quenrak/openapi/a/b/c.txt", "getNoteList"}) {
        EXPECT_FALSE(wan::IsOpenApiRoute(route)) << route;
    }
}

}  // namespace
