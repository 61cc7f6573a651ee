#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/rpc/open_api_path.h"

namespace {

TEST(OpenApiPath, PageMethodTextsAreOneWordOrAnOpenApiPath) {
    const std::vector<std::string> sent = {
        "getNoteList", "ReplyMail", "a_1",
        "quenrak/openapi/x/y.txt", "/quenrak/openapi/mms/callCommonMethod.txt", "quenrak/openapi/task/getTaskByType.txt?",
        "/quenrak/openapi/a_b/C9.txt?",
    };
    const std::vector<std::string> refused = {
        "", "/", "?", "get-note", "get note", "getNoteList?", "../../v1/items/update", "quenrak/openapi/a/b.txt?x=1",
        "%2e%2e/x", "quenrak/openapi/%2e%2e/b.txt", "https://evil.example/x", "//evil.example/x",
        "quenrak/openapi//evil.example/x.txt", "quenrak/openapi/a/b/c.txt", "quenrak/openapi/a.txt",
        "quenrak/openapi/a/b.txt#f", "quenrak/openapi/a/b.json", "quenrak/openapi/a/.txt", "quenrak/openapi/../b.txt",
        "//quenrak/openapi/a/b.txt", "quenrak/openapi/a/b.txt??", "Quenrak/openapi/a/b.txt", "v1/mail/count",
        "quenrak/openapi/a\\b.txt", std::string("quenrak/openapi/a/b.txt\0x", 25), "quenrak/openapi/a/b.txt\n",
    };
    for (const auto& method : sent) EXPECT_TRUE(wan::IsOpenApiMethodText(method)) << method;
    for (const auto& method : refused) EXPECT_FALSE(wan::IsOpenApiMethodText(method)) << method;
}

TEST(OpenApiPath, RoutesAreExactlyPrefixTwoWordsAndTxt) {
    EXPECT_TRUE(wan::IsOpenApiRoute("quenrak/openapi/task/getTaskByType.txt"));
    for (const char* route : {"/quenrak/openapi/task/x.txt", "quenrak/openapi/task/x.txt?", "quenrak/openapi/x.txt",
                              "quenrak/openapi/a/b/c.txt", "getNoteList"}) {
        EXPECT_FALSE(wan::IsOpenApiRoute(route)) << route;
    }
}

}  // namespace
