// The folder endpoints: the folder-list sync follows what add, remove,
// rename and the open API's reorder change; refusals leave the list alone;
// spoiled answers take the shapes tests ask for; the version-2 sync serves
// the space list and each space's own folder log.
#include <gtest/gtest.h>

#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using nlohmann::json;

constexpr const char* kAnn = "ann@quenrak.test";

class FolderRoutes : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        service.addAccount(kAnn, "tok-ann");
    }

    json api(const std::string& method, const std::string& path, const json& data) {
        Params params = signedNow({{"fp", "fp-test"}, {"data", data.dump()}, {"accessToken", "tok-ann"}, {"lang", "en"}});
        const HttpResponse response =
            method == "GET" ? http.get(url("api", path), params) : http.postForm(url("api", path), params);
        EXPECT_EQ(response.status, 200) << response.body;
        return response.json();
    }
    json sync(const std::string& key) { return api("GET", "v1/folders/sync", {{"syncKey", key}}); }
    json reorder(Params params) {
        params.emplace_back("accessToken", "tok-ann");
        return http.postForm(url("webmail", "quenrak/openapi/navigate/changeFolderOrder.txt"), signedNow(params))
            .json();
    }
    template <class F>
    decltype(auto) folders(F&& f) {
        return service.state().with([&](StateData& d) { return f(d.folders); });
    }
    // (folderId, action) of an answer's folders, in order.
    static std::vector<std::pair<std::string, int>> changes(const json& answer) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& f : answer["data"]["folders"]) out.emplace_back(f["folderId"], f["action"]);
        return out;
    }

    CurlSession http;
};

TEST_F(FolderRoutes, TheListSyncServesTheWholeListForAnEmptyOrUnknownKeyAndTheChangesSinceAKnownOne) {
    folders([](FolderStore& s) {
        s.put(kAnn, {{"folderId", "1"}, {"type", 2}, {"name", "Inbox"}, {"isSystem", true}});
        return s.put(kAnn, {{"folderId", "2"}, {"type", 5}, {"name", "Sent"}, {"isSystem", true}});
    });
    json first = sync("");
    ASSERT_EQ(first["resultCode"], 200) << first.dump();
    EXPECT_EQ(first["data"]["syncType"], 0);
    EXPECT_EQ(changes(first), (std::vector<std::pair<std::string, int>>{{"1", 1}, {"2", 1}}));
    EXPECT_EQ(first["data"]["folders"][0]["isSystem"], true);
    const std::string key = first["data"]["syncKey"];

    json same = sync(key);
    EXPECT_EQ(same["data"]["syncType"], 1);
    EXPECT_TRUE(same["data"]["folders"].empty());
    EXPECT_EQ(same["data"]["syncKey"], key);

    const json added = api("POST", "v1/folder/add", {{"folderType", "1"}, {"folderName", "Work"}, {"parentId", "0"}});
    ASSERT_EQ(added["resultCode"], 200) << added.dump();
    const std::string work = added["data"]["folderId"];
    const json child = api("POST", "v1/folder/add", {{"folderType", "1"}, {"folderName", "Q1"}, {"parentId", work}});
    const std::string q1 = child["data"]["folderId"];
    EXPECT_EQ(api("POST", "v1/folder/rename", {{"folderType", "1"}, {"newFolderName", "Jobs"}, {"folderId", work}})
                  ["resultCode"],
              200);
    EXPECT_EQ(api("POST", "v1/folder/remove", {{"folderType", "1"}, {"folderId", q1}})["resultCode"], 200);

    json since = sync(key);
    EXPECT_EQ(since["data"]["syncType"], 1);
    EXPECT_EQ(changes(since), (std::vector<std::pair<std::string, int>>{{work, 1}, {q1, 1}, {work, 2}, {q1, 3}}));
    const json& folderList = since["data"]["folders"];
    EXPECT_EQ(folderList[0]["type"], FolderStore::kUserMailType);
    EXPECT_EQ(folderList[0]["isSystem"], false);
    EXPECT_EQ(folderList[1]["parentId"], work);
    EXPECT_EQ(folderList[1]["level"], 1);
    EXPECT_EQ(folderList[2]["name"], "Jobs");
    EXPECT_EQ(folderList[3], json({{"folderId", q1}, {"parentId", work}, {"type", 12}, {"action", 3}}));

    // Keys of another epoch, past the end, or not keys at all: the whole list.
    const std::string end = since["data"]["syncKey"];
    folders([](FolderStore& s) {
        s.reset(kAnn);
        return 0;
    });
    for (const std::string& unknown : {end, std::string("1:999"), std::string("garbage")}) {
        json full = sync(unknown);
        EXPECT_EQ(full["data"]["syncType"], 0) << unknown;
        EXPECT_EQ(changes(full), (std::vector<std::pair<std::string, int>>{{"1", 1}, {"2", 1}, {work, 1}}))
            << unknown;
    }
}

TEST_F(FolderRoutes, AddGivesEachKindItsTypeAndRefusalsChangeNothing) {
    const struct {
        const char* kind;
        int type;
    } kinds[] = {{"1", FolderStore::kUserMailType}, {"2", FolderStore::kUserContactType}, {"", FolderStore::kCalendarType}};
    for (const auto& k : kinds) {
        const json answer = api("POST", "v1/folder/add", {{"folderType", k.kind}, {"folderName", "F"}, {"parentId", "0"}});
        ASSERT_EQ(answer["resultCode"], 200) << answer.dump();
        const auto stored = folders([&](FolderStore& s) { return s.folder(kAnn, answer["data"]["folderId"]); });
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored)["type"], k.type) << k.kind;
        EXPECT_EQ((*stored)["level"], 0);
    }

    folders([](FolderStore& s) {
        s.put(kAnn, {{"folderId", "p"}, {"name", "Parent"}});
        s.put(kAnn, {{"folderId", "c"}, {"name", "Child"}, {"parentId", "p"}});
        s.put(kAnn, {{"folderId", "full"}, {"name", "Full"}});
        s.setItemCount(kAnn, "full", 1);
        return 0;
    });
    service.state().with([](StateData& d) { return d.items.put(kAnn, "logged", "m1"); });
    folders([](FolderStore& s) { return s.put(kAnn, {{"folderId", "logged"}, {"name", "Logged"}}); });
    const std::string before = folders([](FolderStore& s) { return s.currentKey(kAnn); });

    const struct {
        const char* what;
        const char* path;
        json data;
        int code;
    } refusals[] = {
        {"unknown parent", "v1/folder/add", {{"folderType", "1"}, {"folderName", "X"}, {"parentId", "nope"}}, 404},
        {"empty name", "v1/folder/add", {{"folderType", "1"}, {"folderName", ""}, {"parentId", "0"}}, 400},
        {"unknown folder", "v1/folder/remove", {{"folderType", "1"}, {"folderId", "nope"}}, 404},
        {"folder with a child", "v1/folder/remove", {{"folderType", "1"}, {"folderId", "p"}}, 409},
        {"folder with items", "v1/folder/remove", {{"folderType", "1"}, {"folderId", "full"}}, 409},
        {"folder with logged items", "v1/folder/remove", {{"folderType", "1"}, {"folderId", "logged"}}, 409},
        {"rename unknown", "v1/folder/rename", {{"folderType", "1"}, {"newFolderName", "Y"}, {"folderId", "nope"}}, 404},
        {"rename to nothing", "v1/folder/rename", {{"folderType", "1"}, {"newFolderName", ""}, {"folderId", "p"}}, 400},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(api("POST", r.path, r.data)["resultCode"], r.code) << r.what;
    }
    EXPECT_EQ(folders([](FolderStore& s) { return s.currentKey(kAnn); }), before) << "no refusal is logged";
}

TEST_F(FolderRoutes, SpoiledAnswersTakeTheShapeAsked) {
    folders([](FolderStore& s) { return s.put(kAnn, {{"folderId", "1"}, {"type", 2}, {"name", "Inbox"}}); });
    const struct {
        FolderAnswerShape shape;
        std::function<void(const json&)> check;
    } cases[] = {
        {FolderAnswerShape::DataEmpty, [](const json& data) { EXPECT_EQ(data, json::object()); }},
        {FolderAnswerShape::DataNull, [](const json& data) { EXPECT_TRUE(data.is_null()); }},
        {FolderAnswerShape::NoSyncType,
         [](const json& data) {
             EXPECT_FALSE(data.contains("syncType"));
             EXPECT_EQ(data["folders"].size(), 1u);
         }},
        {FolderAnswerShape::SyncTypeText, [](const json& data) { EXPECT_EQ(data["syncType"], "0"); }},
        {FolderAnswerShape::DuplicateLastFolder,
         [](const json& data) {
             ASSERT_EQ(data["folders"].size(), 2u);
             EXPECT_EQ(data["folders"][0], data["folders"][1]);
         }},
    };
    for (const auto& c : cases) {
        folders([&](FolderStore& s) {
            s.shapeNext(c.shape);
            return 0;
        });
        c.check(sync("")["data"]);
        EXPECT_EQ(sync("")["data"]["syncType"], 0) << "one answer only";
    }

    folders([](FolderStore& s) {
        s.shapeNext(FolderAnswerShape::CreateWithoutFolderId);
        return 0;
    });
    const json created = api("POST", "v1/folder/add", {{"folderType", "1"}, {"folderName", "X"}, {"parentId", "0"}});
    EXPECT_EQ(created["resultCode"], 200);
    EXPECT_EQ(created["data"], json::object());
    EXPECT_EQ(folders([](FolderStore& s) { return s.folders(kAnn).size(); }), 2u) << "the service made it anyway";

    // A delete without "type" and a change of an action the client ignores.
    folders([](FolderStore& s) {
        s.remove(kAnn, "1", false);
        return s.appendChange(kAnn, {{"folderId", "9"}, {"action", 4}, {"parentId", "0"}});
    });
    const json all = sync("1:1");
    ASSERT_EQ(all["data"]["folders"].size(), 3u) << all.dump();
    EXPECT_EQ(all["data"]["folders"][1], json({{"folderId", "1"}, {"parentId", ""}, {"action", 3}}));
    EXPECT_EQ(all["data"]["folders"][2]["action"], 4);
}

TEST_F(FolderRoutes, ReorderMovesAFolderAmongItsSiblingsAndLogsEachChange) {
    folders([](FolderStore& s) {
        s.put(kAnn, {{"folderId", "a"}, {"name", "A"}, {"parentId", "0"}, {"order", 1}});
        s.put(kAnn, {{"folderId", "b"}, {"name", "B"}, {"parentId", "0"}, {"order", 2}});
        s.put(kAnn, {{"folderId", "c"}, {"name", "C"}, {"parentId", "0"}, {"order", 3}});
        return s.put(kAnn, {{"folderId", "p"}, {"name", "P"}, {"parentId", "0"}, {"level", 0}, {"order", 4}});
    });
    auto orderOf = [&](const std::string& id) {
        return folders([&](FolderStore& s) { return (*s.folder(kAnn, id))["order"].get<int>(); });
    };
    const std::string key = folders([](FolderStore& s) { return s.currentKey(kAnn); });

    EXPECT_EQ(reorder({{"folderId", "c"}, {"nextFolderId", "a"}})["resultCode"], "success");
    EXPECT_EQ((std::vector<int>{orderOf("c"), orderOf("a"), orderOf("b")}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changes(sync(key)), (std::vector<std::pair<std::string, int>>{{"c", 2}, {"a", 2}, {"b", 2}}));

    EXPECT_EQ(reorder({{"folderId", "a"}, {"newParentId", "p"}})["resultCode"], "success");
    const auto moved = folders([](FolderStore& s) { return *s.folder(kAnn, "a"); });
    EXPECT_EQ(moved["parentId"], "p");
    EXPECT_EQ(moved["level"], 1);
    EXPECT_EQ(moved["order"], 1);

    const json unknown = reorder({{"folderId", "nope"}});
    EXPECT_EQ(unknown["resultCode"], "404");
    EXPECT_EQ(reorder({{"folderId", "b"}, {"nextFolderId", "a"}})["resultCode"], "400") << "a is under p now";

    service.setOpenApiAnswer("navigate", "changeFolderOrder", {{"resultCode", "1001"}});
    EXPECT_EQ(reorder({{"folderId", "b"}})["resultCode"], "1001") << "a scripted answer wins";
}

TEST_F(FolderRoutes, TheSpaceSyncServesTheSpaceListAndEachSpacesOwnFolders) {
    service.state().with([](StateData& d) {
        d.items.listSpace(kAnn, 7, "NOTE");
        d.items.listSpace(kAnn, "9", "X");
        d.items.putSpaceFolder(kAnn, "7", "n1", {{"name", "Notes"}, {"itemsTotal", 3}});
        d.items.putInSpace(kAnn, "7", "item-1");
        return 0;
    });
    const json list = api("GET", "v2/items/sync", {{"sync", {{{"dataScope", 0}, {"windowSize", 20}}}}});
    ASSERT_EQ(list["resultCode"], 200) << list.dump();
    const json& spaces = list["data"]["sync"][0]["items"];
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_EQ(spaces[0]["id"], 7);
    EXPECT_EQ(spaces[0]["bizType"], "NOTE");
    EXPECT_EQ(spaces[1]["id"], "9");

    auto spaceFolders = [&](const std::string& space, const std::string& key) {
        json entry = {{"spaceId", space}, {"dataScope", 11}, {"windowSize", 20}};
        if (!key.empty()) entry["syncKey"] = key;
        return api("GET", "v2/items/sync", {{"sync", {entry}}})["data"]["sync"][0];
    };
    const json first = spaceFolders("7", "");
    ASSERT_EQ(first["items"].size(), 1u) << "the space's folders, not its items";
    EXPECT_EQ(first["items"][0]["id"], "n1");
    EXPECT_EQ(first["items"][0]["itemsTotal"], 3);
    service.state().with([](StateData& d) { return d.items.removeSpaceFolder(kAnn, "7", "n1"); });
    const json next = spaceFolders("7", first["syncKey"]);
    ASSERT_EQ(next["items"].size(), 1u);
    EXPECT_EQ(next["items"][0]["action"], 3);
    EXPECT_EQ(spaceFolders("8", "")["success"], false) << "no such space";
}

}  // namespace
}  // namespace quenrak::testservice::selftest
