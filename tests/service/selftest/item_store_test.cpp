#include "tests/service/item_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quenrak::testservice {
namespace {

using nlohmann::json;

// The oldest id a first sync of the folder names.
std::string oldestNamed(ItemStore& store) {
    const json request = {{"folders", json::array({{{"folderId", "f"}, {"syncKey", ""}, {"windowSize", 20}}})}};
    return store.syncV1("acc", request)["folders"][0]["oldestItemId"].get<std::string>();
}

// What the replay of the log holds first.
std::string oldestHeld(const ItemStore& store) {
    const auto items = store.items("acc", "f");
    return items.empty() ? std::string() : items.front()["id"].get<std::string>();
}

TEST(ItemStore, SyncNamesTheOldestCurrentItemAsTheLogChanges) {
    ItemStore store;
    store.addFolder("acc", "f");
    const struct {
        const char* step;
        std::function<void()> apply;
        const char* oldest;
    } steps[] = {
        {"empty", [] {}, ""},
        {"three puts", [&] { for (const char* id : {"a", "b", "c"}) store.put("acc", "f", id); }, "a"},
        {"a modified keeps its place", [&] { store.put("acc", "f", "a", {{"read", true}}); }, "a"},
        {"a deleted", [&] { store.remove("acc", "f", "a"); }, "b"},
        {"a back, now the newest", [&] { store.put("acc", "f", "a"); }, "b"},
        {"a deleted twice", [&] { store.remove("acc", "f", "a"); store.remove("acc", "f", "a"); }, "b"},
        {"b changed in another way", [&] { store.change("acc", "f", "b", 4, json::object()); }, "b"},
        {"b deleted", [&] { store.remove("acc", "f", "b"); }, "c"},
        {"raw put of d, raw delete of c",
         [&] {
             store.appendRaw("acc", "f", {{"id", "d"}, {"action", ItemStore::kCreate}});
             store.appendRaw("acc", "f", {{"id", "c"}, {"action", ItemStore::kDelete}});
         },
         "d"},
        {"raw change without an action puts", [&] { store.appendRaw("acc", "f", {{"id", "e"}}); }, "d"},
        {"d deleted", [&] { store.remove("acc", "f", "d"); }, "e"},
        {"the folder emptied", [&] { store.reset("acc", "f", false); }, ""},
        {"e back", [&] { store.put("acc", "f", "e"); }, "e"},
        // Answered by the replay from here on.
        {"a numeric id", [&] { store.appendRaw("acc", "f", {{"id", 7}, {"action", ItemStore::kCreate}}); }, "e"},
        {"e deleted, then f put", [&] { store.remove("acc", "f", "e"); store.put("acc", "f", "f"); }, "7"},
    };
    for (const auto& s : steps) {
        s.apply();
        EXPECT_EQ(oldestNamed(store), s.oldest) << s.step;
        const auto held = store.items("acc", "f");
        if (held.empty() || held.front()["id"].is_string()) EXPECT_EQ(oldestNamed(store), oldestHeld(store)) << s.step;
    }
}

// Pages of older items, as a load more asks for them, from `oldest` on.
std::vector<json> olderPages(ItemStore& store, int window, std::string oldest = "") {
    std::vector<json> out;
    for (int page = 0; page < 50; ++page) {
        const json request = {{"folders", json::array({{{"folderId", "f"},
                                                          {"filterType", 9},
                                                          {"oldestItemId", oldest},
                                                          {"windowSize", window}}})}};
        const json answer = store.syncV1("acc", request)["folders"][0];
        for (const auto& item : answer["items"]) out.push_back(item);
        oldest = answer["oldestItemId"].get<std::string>();
        EXPECT_EQ(answer["more"].get<bool>(), !oldest.empty()) << answer.dump();
        if (!answer["more"].get<bool>()) break;
    }
    return out;
}

// A load more pages through what the replay holds, newest first, each item
// as its last change left it, whether the log keeps its places or not.
TEST(ItemStore, LoadMorePagesGoThroughTheReplayNewestFirst) {
    ItemStore store;
    store.addFolder("acc", "f");
    for (const char* id : {"a", "b", "c", "d", "e"}) store.put("acc", "f", id, {{"subject", id}});
    store.put("acc", "f", "b", {{"subject", "b again"}});
    store.remove("acc", "f", "c");
    store.put("acc", "f", "c", {{"subject", "c back"}});
    store.remove("acc", "f", "d");
    store.change("acc", "f", "a", 4, {{"subject", "a changed"}});
    auto expected = [&] {
        auto held = store.items("acc", "f");
        return std::vector<json>(held.rbegin(), held.rend());
    };
    const std::vector<json> replayed = expected();
    ASSERT_EQ(replayed.size(), 4u);
    EXPECT_EQ(replayed.front()["subject"], "c back");
    EXPECT_EQ(replayed.back()["subject"], "a changed");
    for (int window : {1, 2, 3, 4, 20}) EXPECT_EQ(olderPages(store, window), replayed) << window;
    // From an item on, only those older than it.
    EXPECT_EQ(olderPages(store, 2, "e"), std::vector<json>(replayed.begin() + 2, replayed.end()));
    EXPECT_EQ(olderPages(store, 2, "a"), std::vector<json>());

    // A raw change that names no string id leaves the pages to the replay.
    store.appendRaw("acc", "f", {{"id", 7}, {"action", ItemStore::kCreate}});
    EXPECT_EQ(olderPages(store, 2), expected());
}

}  // namespace
}  // namespace quenrak::testservice
