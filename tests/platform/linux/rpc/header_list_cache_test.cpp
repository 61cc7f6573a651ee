// The header lists the RPC client's transfers share: one list per set of
// lines, never a list of another set.
#include "platform/linux/header_list_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvel::platform {
namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> linesOf(const curl_slist* list) {
    std::vector<std::string> lines;
    for (; list; list = list->next) lines.emplace_back(list->data);
    return lines;
}

TEST(HeaderListCache, TransfersOfOneSetShareItsListAndAnotherSetGetsItsOwn) {
    HeaderListCache cache;
    auto common = std::make_shared<const Lines>(Lines{"Expect:", "Accept: application/json"});
    auto own = std::make_shared<const Lines>(Lines{"Expect:", "Accept: application/json", "X-Trace: 1"});

    const std::shared_ptr<curl_slist> first = cache.listFor(common);
    ASSERT_TRUE(first);
    EXPECT_EQ(linesOf(first.get()), *common);
    EXPECT_EQ(cache.listFor(common), first);

    // A set with the same text at another address is another set: its list
    // is built from its own lines.
    const std::shared_ptr<curl_slist> other = cache.listFor(own);
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    EXPECT_EQ(linesOf(other.get()), *own);
    const std::shared_ptr<curl_slist> again = cache.listFor(std::make_shared<const Lines>(*common));
    EXPECT_EQ(linesOf(again.get()), *common);

    // The list a transfer holds stays whole after the cache moved on.
    EXPECT_EQ(linesOf(first.get()), *common);
}

// Queries and forms take turns: each keeps its list while a few other sets
// come and go, and the set not asked for longest is the one rebuilt.
TEST(HeaderListCache, SetsTakingTurnsKeepTheirLists) {
    HeaderListCache cache;
    auto query = std::make_shared<const Lines>(Lines{"Expect:", "Accept: application/json"});
    auto form = std::make_shared<const Lines>(
        Lines{"Expect:", "Accept: application/json", "Content-Type: application/x-www-form-urlencoded; charset=utf-8"});
    const std::shared_ptr<curl_slist> queryList = cache.listFor(query);
    const std::shared_ptr<curl_slist> formList = cache.listFor(form);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(cache.listFor(query), queryList);
        EXPECT_EQ(cache.listFor(form), formList);
        // A transfer's own set goes through between them.
        auto own = std::make_shared<const Lines>(Lines{"Expect:", "X-Round: " + std::to_string(round)});
        EXPECT_EQ(linesOf(cache.listFor(own).get()), *own);
    }
    EXPECT_EQ(cache.listFor(query), queryList);
    EXPECT_EQ(cache.listFor(form), formList);
    EXPECT_EQ(linesOf(formList.get()), *form);

    // Four other sets later, the query's list is built again, from its lines.
    for (int i = 0; i < 4; ++i) cache.listFor(std::make_shared<const Lines>(Lines{"X-Other: " + std::to_string(i)}));
    const std::shared_ptr<curl_slist> rebuilt = cache.listFor(query);
    EXPECT_NE(rebuilt, queryList);
    EXPECT_EQ(linesOf(rebuilt.get()), *query);
}

TEST(HeaderListCache, NoLinesMeanNoList) {
    HeaderListCache cache;
    EXPECT_FALSE(cache.listFor(nullptr));
    EXPECT_FALSE(cache.listFor(std::make_shared<const Lines>()));
}

}  // namespace
}  // namespace zorvel::platform
