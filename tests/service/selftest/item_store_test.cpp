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


// The ids of an answer's items, in order.
std::vector<std::string> idsOf(const json& answer) {
    std::vector<std::string> ids;
    for (const auto& item : answer["items"]) ids.push_back(item["id"].get<std::string>());
    return ids;
}

json firstSyncPage(ItemStore& store, const std::string& key, int initTotal, int window) {
    json entry = {{"folderId", "f"}, {"filterType", 0}, {"syncKey", key}, {"windowSize", window}};
    if (initTotal > 0) entry["initTotal"] = initTotal;
    return store.syncV1("acc", {{"folders", json::array({entry})}})["folders"][0];
}

// A first sync that asks for an initial total gets the folder's newest
// items, newest first, no more than that total; what changes meanwhile
// comes after the listing as changes, and load more goes on below the
// oldest item listed.
TEST(ItemStore, AFirstSyncListsTheNewestItemsAndLeavesTheOlderOnesToLoadMore) {
    ItemStore store;
    store.addFolder("acc", "f");
    for (int i = 0; i < 10; ++i) store.put("acc", "f", "i" + std::to_string(i), {{"subject", i}});
    store.put("acc", "f", "i2", {{"subject", "i2 again"}});
    EXPECT_EQ(firstSyncPage(store, "", 4, 3)["items"][0]["id"], "i0") << "replayed until asked otherwise";
    store.listFirstSyncsNewestFirst(true);

    const json first = firstSyncPage(store, "", 4, 3);
    EXPECT_EQ(idsOf(first), (std::vector<std::string>{"i9", "i8", "i7"}));
    EXPECT_TRUE(first["more"].get<bool>());
    EXPECT_FALSE(first["forceFullSync"].get<bool>());
    EXPECT_EQ(first["oldestItemId"], "i7");
    for (const auto& item : first["items"]) EXPECT_EQ(item["action"], ItemStore::kCreate);

    // Changes while the listing goes on: a new item, a listed one and an
    // unlisted one changed, an unlisted one gone.
    store.put("acc", "f", "n1", {{"subject", "new"}});
    store.put("acc", "f", "i8", {{"subject", "i8 later"}});
    store.put("acc", "f", "i6", {{"subject", "i6 later"}});
    store.remove("acc", "f", "i5");

    const json second = firstSyncPage(store, first["syncKey"].get<std::string>(), 4, 3);
    EXPECT_EQ(idsOf(second), std::vector<std::string>{"i6"});
    EXPECT_EQ(second["items"][0]["subject"], "i6 later");
    EXPECT_EQ(second["oldestItemId"], "i6");
    EXPECT_TRUE(second["more"].get<bool>()) << "the changes since the listing began wait";

    const json changes = firstSyncPage(store, second["syncKey"].get<std::string>(), 4, 3);
    EXPECT_EQ(idsOf(changes), (std::vector<std::string>{"n1", "i8", "i6"}));
    EXPECT_EQ(changes["oldestItemId"], "") << "a change sync keeps the oldest item the client holds";
    const json deleted = firstSyncPage(store, changes["syncKey"].get<std::string>(), 4, 3);
    EXPECT_EQ(idsOf(deleted), std::vector<std::string>{"i5"});
    EXPECT_EQ(deleted["items"][0]["action"], ItemStore::kDelete);
    EXPECT_FALSE(deleted["more"].get<bool>());
    EXPECT_EQ(firstSyncPage(store, deleted["syncKey"].get<std::string>(), 4, 3)["items"], json::array());

    // Older items through load more, from the oldest listed one.
    std::vector<std::string> older;
    for (const auto& item : olderPages(store, 2, "i6")) older.push_back(item["id"].get<std::string>());
    EXPECT_EQ(older, (std::vector<std::string>{"i4", "i3", "i2", "i1", "i0"}));

    // A total above the folder's size lists it all; no total, the log from
    // its start, as before; a listing's key from before a new epoch is not
    // known.
    const json all = firstSyncPage(store, "", 50, 20);
    EXPECT_EQ(all["items"].size(), 10u);
    EXPECT_EQ(all["items"][0]["id"], "n1") << "a changed item keeps its place; a new one is the newest";
    EXPECT_EQ(all["oldestItemId"], "i0");
    EXPECT_FALSE(all["more"].get<bool>());
    EXPECT_EQ(firstSyncPage(store, "", 0, 3)["items"][0]["id"], "i0");
    const std::string listing = firstSyncPage(store, "", 4, 1)["syncKey"].get<std::string>();
    store.reset("acc", "f", true);
    EXPECT_TRUE(firstSyncPage(store, listing, 4, 1)["forceFullSync"].get<bool>());
}

}  // namespace
}  // namespace quenrak::testservice
