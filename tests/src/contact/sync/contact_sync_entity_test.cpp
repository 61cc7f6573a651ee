// The contact item applied to the tables, folder answer by folder answer,
// the way the item sync drives its entities: what each item key sets, where
// personal-folder items land, the recent folder's limit, deletes, full
// resyncs that keep contacts made here, and the item the upload writes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "driver/rpc/json_serializer.h"
#include "src/contact/sync/contact_serializer.h"
#include "src/contact/sync/contact_sync_entity.h"
#include "tests/src/contact/contact_test_support.h"

namespace {

using contacttest::addContact;
using contacttest::addFolder;
using contacttest::ContactDatabase;
using json11::Json;

// One folder's answer, applied in one write job as the item sync applies it;
// the work held for after the commit runs once the job has ended.
void applyAnswer(ContactDatabase& db, uint64_t folderRID, const std::vector<Json>& items, bool fullSync = false) {
    // Kept outside the write job because the work is taken from the store inside it but may run
    // only once the job is over.
    std::vector<std::function<void()>> afterCommit;
    db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto store = std::make_shared<wan::SyncBizStoreContext>(c, db.context);
        store->setFolderRID(static_cast<int64_t>(folderRID));
        wan::ContactSyncEntityFactory factory;
        // An entity that carries no item; it only receives the call that begins a full resync.
        auto batch = factory.Create();
        for (size_t k = 0; k < items.size(); ++k) {
            auto entity = factory.Create();
            entity->SetIndex(static_cast<int32_t>(k));
            entity->ParseItem(items[k]);
            entity->OnItemBegin(store, k == 0);
            // The clearing comes before the first item is stored. Run any later, it would take
            // away rows this same answer had just written.
            if (k == 0 && fullSync) batch->OnFullSyncBegin(store);
            const int action = items[k]["action"].int_value();
            if (action == 1 || action == 2) {
                // The local table decides between the two paths, not the action: an action 1 for a
                // known id modifies its row, and an action 2 for an unknown id creates one.
                if (entity->ExistsLocally(store)) entity->OnModify(store); else entity->OnCreate(store);
            } else if (action == 3) {
                entity->OnDelete(store);
            } else {
                entity->OnAction(action, store);
            }
            entity->OnItemEnd(store, k + 1 == items.size());
        }
        // With no items the loop body never runs, so an empty full answer begins its resync here.
        // The emptied-folder check further down depends on this.
        if (items.empty() && fullSync) batch->OnFullSyncBegin(store);
        // ASSERT leaves only this lambda: after a failure the held work is not taken,
        // `afterCommit` stays empty and the loop below runs nothing, while the calling test goes
        // on with a recorded failure.
        ASSERT_FALSE(store->failed()) << store->failure();
        afterCommit = store->TakeAfterCommit();
    });
    for (auto& work : afterCommit) work();
}

// The two assignments come last, so `action` and `itemId` win over members of the same name.
Json item(const std::string& id, Json::object members = {}, int action = 1) {
    members["action"] = action;
    members["itemId"] = id;
    return Json(members);
}

// The columns are pasted into the statement as they are, so a caller can pass an expression such
// as `count(*)` or several columns joined with `||`. The id is put between quotes without
// escaping, so it must not contain a quote itself.
std::string row(ContactDatabase& db, const std::string& columns, const std::string& itemID) {
    return db.value("SELECT " + columns + " FROM Contact WHERE itemID = '" + itemID + "'");
}

// Member order matters: the folders are inserted by their initialisers, so `db` has to be
// declared, and thereby built, before them. GoogleTest makes a new fixture for each test, so each
// one starts with these four folders and no contacts.
class ContactSyncEntityTest : public ::testing::Test {
protected:
    ContactDatabase db;
    uint64_t personal = addFolder(db, 100, "9-1", "ungrouped");
    uint64_t second = addFolder(db, 104, "14-1");
    uint64_t recent = addFolder(db, 101, "15-1");
    uint64_t followed = addFolder(db, 105, "f-1");
    std::shared_ptr<wan::NotificationCenter> center = std::make_shared<wan::NotificationCenter>();
    // One entry for each contact-changed notification, as the JSON text of what it carried, in the
    // order of arrival.
    std::vector<std::string> changed;

    void SetUp() override {
        // The centre of an SDK started by an earlier test of the program
        // comes back afterwards.
        previous = wan::NotificationCenter::defaultCenter();
        wan::NotificationCenter::setDefaultCenter(center);
        // The observer holds a pointer to this fixture, so the centre must no longer be the
        // default one when the fixture is destroyed; TearDown takes care of that.
        center->addObserver(wan::ContactSyncEntity::kContactChanged,
                            [this](const std::shared_ptr<wan::Notification>& n) {
                                changed.push_back(Json(n->userInfo).dump());
                            });
    }
    void TearDown() override { wan::NotificationCenter::setDefaultCenter(previous); }
    std::shared_ptr<wan::NotificationCenter> previous;
};

TEST_F(ContactSyncEntityTest, EachItemKeySetsItsColumn) {
    struct Case {
        const char* id;
        Json::object members;
        const char* columns;
        const char* expected;
    };
    // The types 1 and 7 are both stored as 2, while 0 and a missing type become 1. A pinyin sent
    // by the service wins over one made from the name: "p" is named "x" but gets "given" and so
    // the group G. A first name sent as the number 5 is read as empty, which leaves "|Li".
    const std::vector<Case> cases = {
        {"t1", {{"type", 1}}, "type", "2"},
        {"t7", {{"type", 7}}, "type", "2"},
        {"t0", {{"type", 0}}, "type", "1"},
        {"tn", {}, "type", "1"},
        // No name: the address is shown, no pinyin, the "#" group.
        {"e", {{"name", ""}, {"email", "x@example.com"}}, "displayName || '|' || pinYinName || '|' || groupName",
         "x@example.com||#"},
        // A Latin name is its own pinyin; its first letter the group.
        {"l", {{"name", "bob"}}, "displayName || '|' || pinYinName || '|' || jianPinName || '|' || groupName",
         "bob|bob|bob|B"},
        // Its letters keep their case: the shared converter's forms as they
        // stand.
        {"L", {{"name", "Zoe Li"}}, "pinYinName || '|' || groupName", "Zoe Li|Z"},
        {"d", {{"name", "7even"}}, "groupName", "#"},
        {"c", {{"name", "\xE5\xBC\xA0\xE4\xB8\x89"}}, "pinYinName || '|' || groupName", "ZhangSan|Z"},
        {"p", {{"name", "x"}, {"nameInPinyin", "given"}, {"nameInJianpin", "g"}}, "pinYinName || jianPinName || groupName",
         "givengG"},
        {"f", {{"firstName", 5}, {"lastName", "Li"}}, "firstName || '|' || lastName", "|Li"},
        {"m", {{"mobile", "138"}, {"remark", "r"}, {"avatarAddr", "av"}, {"departmentId", "d9"}},
         "mobile || remark || avatarID || departmentId", "138ravd9"},
    };
    std::vector<Json> items;
    for (const auto& c : cases) {
        auto members = c.members;
        // A personal folder stores an item only under a folder it can find by this id, so each
        // case has to name one.
        members["folderId"] = "9-1";
        items.push_back(item(c.id, members));
    }
    // All cases go in as one answer, so their ids must differ; each is then read back by its own
    // id.
    applyAnswer(db, personal, items);
    for (const auto& c : cases) EXPECT_EQ(row(db, c.columns, c.id), c.expected) << c.id;
}

TEST_F(ContactSyncEntityTest, ListKeysAndExtensionFieldsReplaceOnlyWhenPresent) {
    // The doubled alias "x" is sent on purpose: aliases are kept as a set, so x, x, y is read back
    // below as x and y.
    applyAnswer(db, personal,
                {item("a", {{"folderId", "9-1"},
                            {"aliases", Json::array{"x", "x", "y"}},
                            {"popAccounts", Json::array{Json::object{{"popAccount", "p"}}}},
                            {"extend", Json::array{Json::object{{"flag", 1}, {"name", "email"}, {"value", "b@x"}},
                                                   Json::object{{"flag", 5}, {"name", "title"}, {"value", "Lead"}}}}})});
    const std::string rid = row(db, "rid", "a");
    // Flag, key and value run together without a separator: flag 1, key "email" and value "b@x"
    // give "1emailb@x".
    EXPECT_EQ(db.value("SELECT group_concat(flag || key || value, ',') FROM BadKeyValue WHERE belongToRID = " + rid),
              "1emailb@x,5titleLead");
    // A change without "extend" keeps the fields; smtp accounts leave the pop list.
    applyAnswer(db, personal,
                {item("a", {{"folderId", "9-1"}, {"smtpAccounts", Json::array{Json::object{{"smtpAccount", "s"}}}}},
                      2)});
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue WHERE belongToRID = " + rid), "2");
    // The contact is looked up by the rid read before the second answer, so this also shows that a
    // change in a personal folder updates the row in place.
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto contact = wan::Contact::objectWithRID(std::stoull(rid), c);
        EXPECT_EQ(contact->aliases(), (std::set<std::string>{"x", "y"}));
        EXPECT_EQ(contact->popAccounts(), (std::vector<std::string>{"p"}));
        EXPECT_EQ(contact->smtpAccounts(), (std::vector<std::string>{"s"}));
    });
    // A list that is present but empty is not the same as a missing one: it replaces the two
    // stored fields with none, while the contact itself stays.
    applyAnswer(db, personal, {item("a", {{"folderId", "9-1"}, {"extend", Json::array{}}}, 2)});
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue"), "0");
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact"), "1");
}

// In a personal folder the item's "folderId" names its folder: a contact
// known by id anywhere moves there, and a changed display name is told once,
// after the commit.
TEST_F(ContactSyncEntityTest, PersonalFolderItemsLandInTheFolderTheyName) {
    applyAnswer(db, personal, {item("m", {{"folderId", "9-1"}, {"name", "Ann"}, {"email", "ann@example.com"}})});
    // "m" moves from 9-1 to 14-1 with its display name unchanged, so nothing is announced. "lost"
    // names an unknown folder: it is skipped without failing the answer, otherwise the check in
    // applyAnswer would report it and "m" would not be trusted to have landed.
    applyAnswer(db, second, {item("m", {{"folderId", "14-1"}, {"name", "Ann"}}, 2),
                             item("lost", {{"folderId", "no-such-folder"}})});
    EXPECT_EQ(row(db, "folderRID", "m"), std::to_string(second));
    EXPECT_EQ(row(db, "count(*)", "lost"), "0");
    EXPECT_TRUE(changed.empty());
    // The answer belongs to the second folder, yet the item names 9-1 and lands there. It has no
    // email, so the address in the notification is the one stored by the first answer and kept
    // through both changes.
    applyAnswer(db, second, {item("m", {{"folderId", "9-1"}, {"name", "Anna"}}, 2)});
    EXPECT_EQ(row(db, "folderRID || displayName", "m"), std::to_string(personal) + "Anna");
    EXPECT_EQ(changed, (std::vector<std::string>{R"({"data": [{"email": "ann@example.com"}]})"}));
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact"), "1");
}

TEST_F(ContactSyncEntityTest, TheRecentFolderKeepsItsFiftyNewestRows) {
    std::vector<Json> items;
    // These items have no "folderId": in the recent folder they belong to the folder being synced.
    // Of r0 to r59 the first ten give way, which leaves r10 to r59.
    for (int n = 0; n < 60; ++n) items.push_back(item("r" + std::to_string(n), {{"email", "r@x"}}));
    applyAnswer(db, recent, items);
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact WHERE folderRID = " + std::to_string(recent)), "50");
    // The ids are compared as text, where "r0" sorts before "r10". Getting "r10" therefore means
    // that r0 is gone and r10 is still there.
    EXPECT_EQ(db.value("SELECT min(itemID) FROM Contact WHERE itemID IN ('r0','r9','r10')"), "r10");
    // An item already there comes in afresh, under a new rid.
    const std::string before = row(db, "rid", "r30");
    // Unlike in a personal folder, a known item is not changed in place, even with action 2: the
    // old row goes and a new one is written, so a rid remembered for a recent contact does not
    // outlive its next change.
    applyAnswer(db, recent, {item("r30", {{"email", "again@x"}}, 2)});
    EXPECT_NE(row(db, "rid", "r30"), before);
    EXPECT_EQ(row(db, "count(*)", "r30"), "1");
}

TEST_F(ContactSyncEntityTest, DeletesTakeTheRowOfTheSyncedFolderOnly) {
    // The number after the address is how many extension fields the contact gets. One field here
    // and two on "gone" make the last check telling: a single field left means that the deleted
    // contact took its two along.
    const uint64_t kept = addContact(db, personal, "k@x", 1, "other-folder");
    addContact(db, followed, "f@x", 2, "gone");
    // "other-folder" exists, but in the personal folder, so a delete in the followed folder passes
    // it by. The delete with an empty id removes nothing and does not fail the answer.
    applyAnswer(db, followed, {item("other-folder", {}, 3), item("gone", {}, 3), item("", {}, 3)});
    EXPECT_EQ(db.value("SELECT group_concat(rid) FROM Contact"), std::to_string(kept));
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue"), "1");
}

// Items of the followed folder are applied like the others.
TEST_F(ContactSyncEntityTest, FollowedFolderItemsAreApplied) {
    // The item names no folder and still lands, since outside the personal folders the synced
    // folder itself is the target.
    applyAnswer(db, followed, {item("fo", {{"name", "F"}})});
    EXPECT_EQ(row(db, "folderRID", "fo"), std::to_string(followed));
}

// A full resync drops what the service knows with its fields, and keeps a
// contact made here that waits for its id.
TEST_F(ContactSyncEntityTest, AFullResyncKeepsContactsWaitingForTheirId) {
    // Three contacts with service ids and two fields each, then one with an empty id, which marks
    // it as made here, and one in another folder that the resync must not touch.
    for (int n = 0; n < 3; ++n) addContact(db, personal, "s" + std::to_string(n) + "@x", 2, "s" + std::to_string(n));
    const uint64_t local = addContact(db, personal, "local@x", 1, "");
    const uint64_t elsewhere = addContact(db, second, "e@x", 1, "e");
    applyAnswer(db, personal, {item("s1", {{"folderId", "9-1"}, {"name", "S1"}})}, true);
    // Listed by rid, the local contact comes first with its empty id, then "e", then "s1" under a
    // new, higher rid. "s1:0" shows that it was dropped and created again: a change in place
    // without "extend" would have kept its two fields.
    EXPECT_EQ(db.value("SELECT group_concat(itemID || ':' || (SELECT count(*) FROM BadKeyValue WHERE belongToRID = "
                       "Contact.rid), ',') FROM (SELECT * FROM Contact ORDER BY rid) Contact"),
              ":1,e:1,s1:0");
    EXPECT_EQ(db.value("SELECT count(*) FROM BadKeyValue WHERE belongToRID NOT IN (SELECT rid FROM Contact)"), "0");
    EXPECT_NE(local, elsewhere);
    // An emptied folder on the service empties it here.
    applyAnswer(db, personal, {}, true);
    // The one row left is the contact with the empty id; "s1", which the answer before had
    // brought, is gone.
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact WHERE folderRID = " + std::to_string(personal)), "1");
}

TEST_F(ContactSyncEntityTest, TheSerializerWritesEveryKey) {
    // An empty contact still yields each key, with empty text or an empty list as its value.
    // Folder type 7 has no counterpart and is written as -1, whereas 100 becomes 9 and 104 becomes
    // 14 below. The keys come out in alphabetical order because json11 keeps an object in a sorted
    // map.
    EXPECT_EQ(wan::JSONSerializer::ToJson(std::make_shared<wan::ContactSerializer>(
                                              std::make_shared<wan::MutableContact>(), std::vector<std::shared_ptr<wan::BadKeyValue>>{},
                                              "", 7, 3))
                  .dump(),
              R"({"action": 3, "avatarAddr": "", "email": "", "extend": [], "firstName": "", "folderId": "", )"
              R"("folderType": -1, "itemId": "", "lastName": "", "middleName": "", "mobile": "", "name": "", )"
              R"("nameInJianpin": "", "nameInPinyin": "", "remark": ""})");
    auto contact = std::make_shared<wan::MutableContact>();
    contact->setName("Ann");
    contact->setItemID("i1");
    contact->setPinYinName("ann");
    auto field = std::make_shared<wan::MutableBadKeyValue>();
    field->setFlag(1);
    field->setKey("email");
    field->setValue("b@x");
    const Json written = wan::JSONSerializer::ToJson(
        std::make_shared<wan::ContactSerializer>(contact, std::vector<std::shared_ptr<wan::BadKeyValue>>{field}, "9-1", 100, 1));
    EXPECT_EQ(written["folderType"].int_value(), 9);
    EXPECT_EQ(written["folderId"].string_value(), "9-1");
    EXPECT_EQ(written["nameInPinyin"].string_value(), "ann");
    // The stored field's key is written as "name", the same member that "extend" is read from, so
    // a field keeps its shape in both directions.
    EXPECT_EQ(written["extend"].dump(), R"([{"flag": 1, "name": "email", "value": "b@x"}])");
    EXPECT_EQ(wan::JSONSerializer::ToJson(std::make_shared<wan::ContactSerializer>(
                                              contact, std::vector<std::shared_ptr<wan::BadKeyValue>>{}, "x", 104, 2))
                  ["folderType"].int_value(),
              14);
}

TEST_F(ContactSyncEntityTest, ASearchResultIsBuiltAndNotStored) {
    wan::ContactSyncEntity entity;
    entity.ParseItem(item("s", {{"name", "Zoe"}, {"type", 1}}));
    // Takes the database context and not a write job's connection. The contact is given a rid
    // although it has no row, so a rid other than 0 does not prove that a contact is stored.
    entity.ParseSearchResult(db.context);
    ASSERT_TRUE(entity.searchResult());
    EXPECT_NE(entity.searchResult()->rid(), 0u);
    EXPECT_EQ(entity.searchResult()->groupName(), "Z");
    EXPECT_EQ(entity.searchResult()->type(), 2);
    EXPECT_EQ(db.value("SELECT count(*) FROM Contact"), "0");
}

}  // namespace
