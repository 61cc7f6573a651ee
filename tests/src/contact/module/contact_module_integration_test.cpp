// The contact module over a signed-in account and the local test service:
// its place in the SDK root, folder refreshes, the push entry, the add,
// update and delete of contacts, and the local look-ups and keyword query.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "gem/database.h"
#include "src/contact/module/contact_keyword_index.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/service/contact_persistent_service.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "tests/src/contact/contact_world.h"

namespace {

using contacttest::ContactWorld;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using synctest::kEmail;

// Counts the posts of one notification while it lives.
struct Posts {
    // Registers with the default center for as long as the object lives. Several sources can write
    // to one `order` list, which is how a test compares a notification's place with that of a
    // callback. The observer holds `this`, so the object must stay where it was made.
    Posts(const std::string& name, std::vector<std::string>* order = nullptr) {
        registration = wan::NotificationCenter::defaultCenter()->addObserver(
            name, [this, name, order](const std::shared_ptr<wan::Notification>& n) {
                ++count;
                // Keeps the content of the latest post. A post without a notification object is
                // counted but leaves the earlier content in place.
                if (n) info = n->userInfo;
                if (order) order->push_back(name);
            });
    }
    // The observer writes to the fields through `this`, so it has to be removed before they are
    // destroyed.
    ~Posts() { wan::NotificationCenter::defaultCenter()->removeObserver(registration); }
    std::atomic<int> count{0};
    json11::Json::object info;
    wan::NotificationCenter::RegistrationPtr registration;
};

// Each test gets its own world and the module that belongs to it. The helpers write to the
// database directly, so a test can set up local rows that the service has not heard of.
class ContactModuleTest : public ::testing::Test {
protected:
    ContactWorld world{false};
    // Declared after `world` on purpose of order: members are initialised from top to bottom, and
    // GetInstance answers null until the kit is loaded.
    std::shared_ptr<wan::ContactModule> module = wan::ContactModule::GetInstance();

    // Stores a contact and its further addresses in one write and returns the new rid. A failed
    // ASSERT leaves just the lambda, not this method, so the result is 0 if the contact itself
    // could not be inserted.
    uint64_t addLocal(const std::shared_ptr<wan::Folder>& folder, const std::string& name, const std::string& email,
                      const std::vector<std::string>& further = {}) {
        uint64_t rid = 0;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto contact = std::make_shared<wan::MutableContact>(world.database);
            contact->setName(name);
            contact->setEmail(email);
            contact->setFolderRID(folder->rid());
            ASSERT_TRUE(contact->insertObject(c));
            // The rid is read after the insert because the further addresses need it: each one
            // points back to its contact through belongToRID.
            rid = contact->rid();
            for (const auto& address : further) {
                auto field = std::make_shared<wan::MutableBadKeyValue>(world.database);
                // Flag 1 is what makes the field a further address. The search conditions below
                // compare fields of that flag alone.
                field->setFlag(1);
                field->setKey("email");
                field->setValue(address);
                field->setBelongToRID(rid);
                ASSERT_TRUE(field->insertObject(c));
            }
        });
        return rid;
    }
    // The key is changed on a mutable copy, so the folder passed in still has the old one. Callers
    // must go on with the returned folder, which is read again from the database.
    std::shared_ptr<wan::Folder> withSyncKey(const std::shared_ptr<wan::Folder>& folder, const std::string& key) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto copy = folder->mutableCopy();
            copy->setSyncKey(key);
            ASSERT_TRUE(copy->updateObject(c));
        });
        return world.reread(folder);
    }
    // The condition is put into the statement as it stands and the count comes back as text, so
    // "0" and "1" are what to compare with. The condition "1" counts the whole table.
    std::string count(const std::string& where) { return world.value("SELECT count(*) FROM Contact WHERE " + where); }
    // Runs a refresh to its end; answers the failure code (0 for success).
    int64_t refresh(const std::vector<std::shared_ptr<wan::Folder>>& folders) {
        // Stays -1 until one of the two callbacks has run, which keeps a refresh that did not end
        // apart from one that succeeded with 0.
        int64_t code = -1;
        std::atomic<int> ends{0};
        module->refreshContactInFolders(
            folders, world.account, [&] { code = 0, ++ends; },
            [&](const wan::ErrorPtr& e) { code = e->error_code(), ++ends; });
        EXPECT_TRUE(runMainUntil([&] { return ends > 0; }, std::chrono::seconds(30)));
        // Lets pending writes and main-thread work run out before the count is checked. A refresh
        // that reported twice would show up here as 2.
        flushWrites(world.database);
        drainMain();
        EXPECT_EQ(ends, 1);
        return code;
    }
};

// A plain TEST, not one of the fixture, since the fixture's world loads the kit and GetInstance
// would then answer the module.
TEST(ContactModuleLookup, IsNullBeforeTheKitLoads) { EXPECT_EQ(wan::ContactModule::GetInstance(), nullptr); }

TEST_F(ContactModuleTest, SitsInSlotElevenAndServesTheKitsSeams) {
    ASSERT_TRUE(module);
    EXPECT_EQ(module->GetObjectID(), 11);
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    addLocal(personal, "Ann", "ann@example.com");
    // Goes through the static seam instead of the module. The contact exists in the local database
    // alone, so the answer shows that the seam is connected to the module's local look-up.
    EXPECT_EQ(wan::ContactModuleSeams::FindContactWithEmailInFolders("ann@example.com", {personal}, false,
                                                                      world.account)
                  ->name(),
              "Ann");
}

TEST_F(ContactModuleTest, ANeverSyncedBlockedListLosesItsLocalContactsFirst) {
    // The four folders vary type and sync key one at a time: two blocked lists with the initial
    // key, a blocked list with another key, and a personal folder with the initial key. Just the
    // first two meet both conditions for being emptied.
    auto blockedA = withSyncKey(world.addContactFolder(102, "16a"), wan::ContactModule::kInitialSyncKey);
    auto blockedB = withSyncKey(world.addContactFolder(102, "16b"), wan::ContactModule::kInitialSyncKey);
    auto syncedBlocked = withSyncKey(world.addContactFolder(102, "16c"), "other");
    auto personal = withSyncKey(world.addContactFolder(100, "9"), wan::ContactModule::kInitialSyncKey);
    for (const auto& folder : {blockedA, blockedB, syncedBlocked, personal}) addLocal(folder, "x", "x@example.com");

    // The statements that change contacts, as the writer runs them.
    std::mutex lock;
    // SQLite takes a plain function and one context pointer for its trace, so the lock and the
    // list travel together as a pair of pointers. The lock is there because the statements may run
    // on a thread other than the test's.
    std::vector<std::string> writes;
    std::pair<std::mutex*, std::vector<std::string>*> heard{&lock, &writes};
    auto trace = [&](bool on) {
        // The trace is set from inside a write block, which gives the handle of the connection
        // that does the writing.
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            if (!on) {
                // An empty mask and a null callback end the trace. This must happen before `heard`
                // goes out of scope, because the connection keeps a pointer to it.
                sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
                return;
            }
            sqlite3_trace_v2(
                c->handle(), SQLITE_TRACE_STMT,
                [](unsigned, void* context, void* statement, void* text) {
                    // A trigger's steps are reported with its name as a comment.
                    if (text && std::string_view(static_cast<const char*>(text)).rfind("--", 0) == 0) return 0;
                    auto* sink = static_cast<std::pair<std::mutex*, std::vector<std::string>*>*>(context);
                    // sqlite3_sql gives the statement as it was prepared, with its question marks
                    // and not the bound values. The comparison below can therefore use fixed text,
                    // whatever rids the folders have.
                    const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                    if (sql.find("Contact") == std::string::npos) return 0;
                    // Keeps statements that begin with one of the three writing words, so reads
                    // that mention the table are left out.
                    if (sql.rfind("DELETE", 0) != 0 && sql.rfind("INSERT", 0) != 0 && sql.rfind("UPDATE", 0) != 0) {
                        return 0;
                    }
                    std::lock_guard<std::mutex> hold(*sink->first);
                    sink->second->push_back(sql);
                    return 0;
                },
                &heard);
        });
    };
    // Switched on after the local contacts were added. Otherwise the first write heard would be
    // one of their inserts.
    trace(true);
    EXPECT_EQ(refresh({blockedA, blockedB, syncedBlocked, personal}), 0);
    trace(false);
    ASSERT_FALSE(writes.empty());
    // Both blocked lists are emptied by one statement with two placeholders, ahead of every other
    // write to contacts. The next check makes sure that it ran once for the pair and not once for
    // each folder.
    EXPECT_EQ(writes[0], "DELETE FROM Contact WHERE folderRID = ? OR folderRID = ?");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), writes[0]), 1);
    EXPECT_EQ(count("folderRID IN (" + std::to_string(blockedA->rid()) + "," + std::to_string(blockedB->rid()) + ")"),
              "0");
    // The other two folders keep their local row, one because its key is not the initial one, the
    // other because it is not a blocked list.
    EXPECT_EQ(count("folderRID = " + std::to_string(syncedBlocked->rid())), "1");
    EXPECT_EQ(count("folderRID = " + std::to_string(personal->rid())), "1");
}

TEST_F(ContactModuleTest, ARefreshWithTheProfileFolderAnnouncesItOnce) {
    auto first = world.addContactFolder(103, "17a");
    auto second = world.addContactFolder(103, "17b");
    // Registered before the refresh, so no post can be missed. Two folders of type 103 take part,
    // and the count of 1 shows that the post belongs to the refresh and not to each folder.
    Posts refreshed(wan::ContactModule::kSelfFolderRefreshed);
    EXPECT_EQ(refresh({first, second}), 0);
    EXPECT_EQ(refreshed.count, 1);

    // A failed refresh announces nothing.
    world.service().script("api", "v1/items/sync", quenrak::testservice::faults::resultCode(500, "broken"));
    // The count is still 1 afterwards. That is a firm answer because refresh() drains the main
    // thread before it returns, so a late post would have been counted.
    EXPECT_NE(refresh({first}), 0);
    EXPECT_EQ(refreshed.count, 1);
}

// An answer the sync cannot read a results list from is a failure with a
// code, never the 0 that reads as success.
TEST_F(ContactModuleTest, ARefreshWhoseAnswerHasNoResultsListFailsWithACode) {
    auto personal = world.addContactFolder(100, "7a");
    // In the first case the answer has no "folders" at all, in the second "folders" is an object
    // where a list is expected. Both have to end with the same code.
    const struct {
        const char* what;
        nlohmann::json data;
    } cases[] = {
        {"no folders", nlohmann::json::object()},
        {"folders of another kind", {{"folders", nlohmann::json::object()}}},
    };
    for (const auto& c : cases) {
        // The answer is wrapped as a successful reply, so the failure has to come from reading its
        // content and not from a result code sent by the service.
        world.service().script("api", "v1/items/sync",
                               quenrak::testservice::faults::answer(quenrak::testservice::Reply::success(c.data)));
        EXPECT_EQ(refresh({personal}), wan::SyncServiceV1::kMalformedAnswerCode) << c.what;
    }
}

// A refresh of several folders ends once every folder has reported: a
// folder the service refuses fails it, before or after one that succeeds.
TEST_F(ContactModuleTest, ARefreshOfSeveralFoldersFailsWhenAnyFolderFails) {
    auto first = world.addContactFolder(100, "7a");
    auto second = world.addContactFolder(104, "7b");
    // With both folders on the service the refresh succeeds, which ties the failures below to the
    // folder that is taken away.
    EXPECT_EQ(refresh({first, second}), 0);
    // The refresh is given 7a and then 7b. Refusing "7b" first and "7a" second puts the failing
    // folder in the last and then in the first place.
    for (const auto& refused : {"7b", "7a"}) {
        SCOPED_TRACE(refused);
        // Takes the folder out of the service's store. The local row stays, so the refresh still
        // asks for it.
        world.items([&](quenrak::testservice::ItemStore& s) {
            s.removeFolder(synctest::kEmail, refused);
            return 0;
        });
        // The folders are read again because an earlier refresh may have changed their stored
        // rows, and the objects held here would not show that.
        EXPECT_EQ(refresh({world.reread(first), world.reread(second)}), wan::SyncServiceV1::kMalformedAnswerCode);
        // Put back so that the next round has exactly one refused folder.
        world.items([&](quenrak::testservice::ItemStore& s) {
            s.addFolder(synctest::kEmail, refused);
            return 0;
        });
    }
}

TEST_F(ContactModuleTest, AOneFolderRefreshAnnouncesTheFolderBeforeSucceeding) {
    bool nullSucceeded = false;
    // The success callback has already run when the call returns, since the flag is checked
    // without running the main loop in between. There is nothing to cancel, so the handle is null.
    EXPECT_EQ(module->refreshContactInFolder(nullptr, world.account, [&] { nullSucceeded = true; }, nullptr), nullptr);
    EXPECT_TRUE(nullSucceeded) << "a null folder succeeds at once";

    auto personal = world.addContactFolder(100, "9");
    // The notification and the success callback write to the same list, so the list shows which
    // came first.
    std::vector<std::string> order;
    Posts folderNotice(wan::kContactFolderChangedNotification, &order);
    std::atomic<int> ends{0};
    // Both outcomes end the wait. A failed refresh adds no "success" to the list and so fails the
    // comparison, instead of waiting for the full 30 seconds.
    module->refreshContactInFolder(personal, world.account, [&] { order.push_back("success"), ++ends; },
                                   [&](const wan::ErrorPtr&) { ++ends; });
    ASSERT_TRUE(runMainUntil([&] { return ends > 0; }, std::chrono::seconds(30)));
    drainMain();
    EXPECT_EQ(order, (std::vector<std::string>{wan::kContactFolderChangedNotification, "success"}));
    // The notification carries the folder's id on the service, "9", as text, and not the local
    // rid.
    EXPECT_EQ(json11::Json(folderNotice.info[wan::kContactNotificationFolderIDKey]).string_value(), "9");
}

// A push entry is turned into the folders that need a sync. The entry's folderType "9" leads to
// the local folder that was added with the id "9", although its folderId is "0".
TEST_F(ContactModuleTest, APushOfThePersonalFolderGivesOneParent) {
    auto personal = world.addContactFolder(100, "9");
    const auto parents = module->GetSyncParentsOnReceivedChanges(
        {json11::Json::object{{"folderId", "0"}, {"folderType", "9"}, {"dataType", "2"}}}, kEmail);
    ASSERT_EQ(parents.size(), 1u);
    // The parents come back as a base type, so the cast is what shows that the entity is one for a
    // folder sync.
    auto entity = std::dynamic_pointer_cast<wan::FolderSyncEntity>(parents[0]);
    ASSERT_TRUE(entity && entity->folder());
    EXPECT_EQ(entity->folder()->rid(), personal->rid());
    // The status is set on the folder inside the returned entity. The local `personal` object was
    // made before the push and is used for its rid alone.
    EXPECT_EQ(entity->folder()->modificationStatus(), 2);
    EXPECT_TRUE(module
                    ->GetSyncParentsOnReceivedChanges(
                        {json11::Json::object{{"folderId", "0"}, {"folderType", "15"}, {"dataType", "2"}}}, kEmail)
                    .empty());
    EXPECT_EQ(module->GetPushTypes(), std::vector<int32_t>{800});
}

TEST_F(ContactModuleTest, ADefaultFolderAddIsStoredAtOnceAndOnTheServiceOnce) {
    // The name matters: the default folder is the one of type 100 called "ungrouped". With another
    // name the add fails, as the test of failing adds shows.
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    auto contact = std::make_shared<wan::MutableContact>();
    contact->setName("张三");
    contact->setEmail("zs@example.com");
    std::atomic<int> finished{0}, succeeded{0};
    bool finishedOnMain = false;
    std::string groupAtFinish;
    // Three callbacks are told apart here: the finish, when the contact is in the local database,
    // the success, when the service has it, and the failure, which must not come.
    module->addContact2DefaultFolderEx(
        contact, {}, world.account,
        [&] {
            finishedOnMain = wan::onMainThread();
            // Read inside the callback, so the row must already be stored at that moment, together
            // with its group. The name begins with 张, zhang in pinyin, which gives the group "Z".
            groupAtFinish = world.value("SELECT groupName FROM Contact WHERE email = 'zs@example.com'");
            ++finished;
        },
        [&] { ++succeeded; }, [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(); });
    ASSERT_TRUE(runMainUntil([&] { return succeeded > 0; }, std::chrono::seconds(30)));
    // The remaining writes and callbacks run out first, so a second finish would be seen in the
    // count below.
    flushWrites(world.database);
    drainMain();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(finishedOnMain);
    EXPECT_EQ(groupAtFinish, "Z");
    const auto onService = world.serviceContacts("9");
    ASSERT_EQ(onService.size(), 1u);
    EXPECT_EQ(onService.begin()->second.name, "张三");
    // The id the service gave the contact has been written back to the local row. A row left
    // without it would not match the key in the service's store.
    EXPECT_EQ(world.value("SELECT itemID FROM Contact WHERE email = 'zs@example.com'"), onService.begin()->first);
}

// A null folder makes add, update and delete answer a null handle and report the error through the
// failure callback, with code 1 and no message. The default-folder add has a message of its own.
TEST_F(ContactModuleTest, DefaultFolderAndMissingFolderAddsFailOnce) {
    std::vector<std::pair<int64_t, std::string>> heard;
    auto fail = [&](const wan::ErrorPtr& e) { heard.emplace_back(e->error_code(), e->error_msg()); };
    auto contact = std::make_shared<wan::MutableContact>();
    contact->setName("Ann");
    EXPECT_EQ(module->addContactEx(contact, {}, nullptr, world.account, nullptr, nullptr, fail), nullptr);
    EXPECT_EQ(module->updateContactEx(contact, {}, nullptr, world.account, nullptr, nullptr, fail), nullptr);
    EXPECT_EQ(module->deleteContactEx(contact, {}, nullptr, world.account, nullptr, nullptr, fail), nullptr);
    world.addContactFolder(100, "9", "Friends");  // no "ungrouped"
    module->addContact2DefaultFolder(contact, {}, world.account, nullptr, fail);
    // Waits for the four expected failures, and the drain after it gives a fifth one the chance to
    // appear. The comparison also fixes their order.
    ASSERT_TRUE(runMainUntil([&] { return heard.size() == 4; }, std::chrono::seconds(10)));
    drainMain();
    EXPECT_EQ(heard, (std::vector<std::pair<int64_t, std::string>>{
                         {1, ""}, {1, ""}, {1, ""}, {1, "no default contact folder"}}));
    // Counts the whole table: none of the failed calls has left a contact behind.
    EXPECT_EQ(count("1"), "0");
}

TEST_F(ContactModuleTest, AnUpdateReplacesTheFieldsAndAnnouncesBeforeFinishing) {
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    const uint64_t rid = addLocal(personal, "Ann", "ann@example.com", {"a1@x", "a2@x", "a3@x"});
    // The stored contact is read first and then copied, so the copy carries the rid that tells the
    // update which row to change.
    auto contact = module->findContactWithRid(static_cast<int64_t>(rid), world.account)->mutableCopy();
    // With the name emptied, the display name has to fall back to the address. That is checked at
    // the end.
    contact->setName("");
    std::vector<std::shared_ptr<wan::MutableBadKeyValue>> fields;
    for (const char* address : {"b1@x", "b2@x"}) {
        // The new fields have neither a key nor a contact's rid. The update has to fill in
        // belongToRID itself, or the query by rid below would not find them.
        auto field = std::make_shared<wan::MutableBadKeyValue>();
        field->setFlag(1);
        field->setValue(address);
        fields.push_back(field);
    }
    std::vector<std::string> order;
    Posts changed(wan::ContactModule::kContactChanged, &order);
    std::atomic<int> finished{0};
    // The success and failure callbacks are null, which the update has to accept. The test follows
    // the finish alone.
    module->updateContactEx(contact, fields, personal, world.account, [&] { order.push_back("finished"), ++finished; },
                            nullptr, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return finished > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(order, (std::vector<std::string>{wan::ContactModule::kContactChanged, "finished"}));
    EXPECT_EQ(json11::Json(changed.info).dump(), R"({"data": [{"email": "ann@example.com"}]})");
    // Two values are left where there were three, so the old fields were removed and not just
    // overwritten one by one.
    EXPECT_EQ(world.value("SELECT group_concat(value) FROM BadKeyValue WHERE belongToRID = " + std::to_string(rid)),
              "b1@x,b2@x");
    EXPECT_EQ(world.value("SELECT displayName FROM Contact WHERE rid = " + std::to_string(rid)), "ann@example.com");
    // Lets the writes and callbacks that are still queued run out before the fixture is taken
    // down.
    flushWrites(world.database);
    drainMain();
}

TEST(ContactSearchConditions, ScopeBitsAndCompareOptions) {
    // Each of the five low bits adds one condition: 1 name, 2 pinYinName, 4 jianPinName, 8 email,
    // 16 further addresses. Higher bits add nothing, so 0xFF gives five. The order of the
    // conditions is fixed, with pinYinName ahead of name, and does not follow the bits.
    EXPECT_EQ(wan::ContactSearchConditions(0xFF, 1),
              (std::vector<std::string>{"LOWER(pinYinName) LIKE ?", "LOWER(name) LIKE ?", "LOWER(jianPinName) LIKE ?",
                                        "LOWER(email) LIKE ?",
                                        "rid IN (SELECT DISTINCT belongToRID FROM BadKeyValue WHERE flag = 1 AND "
                                        "LOWER(value) LIKE ?)"}));
    // One scope and option with the conditions they give, and the value that the keyword "Ab" is
    // turned into under that option.
    struct Case {
        int32_t scope, option;
        std::vector<std::string> conditions;
        std::string value;
    };
    // Options 0 and 2 compare with LIKE, 1 with LIKE on lowered text, 3 for equality on lowered
    // text and 4 for plain equality. The unknown option 9 behaves like 0. With LIKE the keyword is
    // put between percent signs, for equality it stays bare: "Ab" becomes "%ab%" under 1 and "ab"
    // under 3.
    const std::vector<Case> cases = {
        {8 | 1, 0, {"name LIKE ?", "email LIKE ?"}, "%Ab%"},
        {16, 4, {"rid IN (SELECT DISTINCT belongToRID FROM BadKeyValue WHERE flag = 1 AND value = ?)"}, "Ab"},
        {2, 3, {"LOWER(pinYinName) = ?"}, "ab"},
        {4, 2, {"jianPinName LIKE ?"}, "%Ab%"},
        {0, 1, {}, "%ab%"},
        {1, 9, {"name LIKE ?"}, "%Ab%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::ContactSearchConditions(c.scope, c.option), c.conditions) << c.scope << "/" << c.option;
        EXPECT_EQ(wan::ContactSearchValue("Ab", c.option), c.value) << c.option;
    }
    EXPECT_EQ(wan::ContactSearchValue("AB", 1), "%ab%");
}

TEST_F(ContactModuleTest, LocalQueriesFindByNameAddressAndFurtherAddress) {
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    auto recent = world.addContactFolder(101, "15");
    // "Cabinet" has "ab" in the middle, so it is found by a part of the name. "Abbot" would match
    // as well but lies in a folder of type 101, which the first search does not ask for.
    const uint64_t cabinet = addLocal(personal, "Cabinet", "cab@example.com", {"c1@x", "c2@x"});
    addLocal(recent, "Abbot", "abbot@example.com");

    std::vector<std::string> names;
    std::atomic<int> ends{0};
    module->searchLocalContacts(
        "AB", 0xFF, {100}, 0, 0, false, world.account,
        [&](const wan::ContactModule::Contacts& rows) {
            EXPECT_TRUE(wan::onMainThread());
            for (const auto& row : rows) names.push_back(row->name());
            ++ends;
        },
        nullptr);
    // No folder of type 104 exists here. The callback must still come, with an empty list, or the
    // wait for two ends would run into its limit.
    module->searchLocalContacts("x", 0xFF, {104}, 0, 0, false, world.account,
                                [&](const wan::ContactModule::Contacts& rows) {
                                    EXPECT_TRUE(rows.empty()) << "no folder of that type";
                                    ++ends;
                                },
                                nullptr);
    auto cancelled = module->searchLocalContacts("AB", 0xFF, {100}, 0, 0, false, world.account,
                                                 [&](const wan::ContactModule::Contacts&) { ADD_FAILURE(); }, nullptr);
    // Cancelled before the main loop has run. From then on the callback must stay away, even if
    // the query itself had already finished.
    cancelled->cancel();
    ASSERT_TRUE(runMainUntil([&] { return ends == 2; }, std::chrono::seconds(10)));
    // Gives the cancelled search's callback a last chance to show up before the names are
    // compared.
    drainMain();
    EXPECT_EQ(names, std::vector<std::string>{"Cabinet"});

    // In the flat form a contact gives one row for each address. Cabinet becomes three rows with
    // the same rid, the further addresses first and its own address last, while the plain list
    // just below has it once.
    const auto flat = module->findContactsWithFlatInFolders({personal}, true, world.account);
    std::vector<std::string> addresses;
    for (const auto& row : flat) {
        addresses.push_back(row->email());
        EXPECT_EQ(row->rid(), cabinet);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"c1@x", "c2@x", "cab@example.com"}));
    EXPECT_EQ(module->findContactsInFolder(personal, world.account).size(), 1u);

    // The flag before the account decides whether further addresses count. The same address "c2@x"
    // is not found without it and leads to Cabinet with it.
    EXPECT_EQ(module->findContactWithEmailInFolders("c2@x", {personal, recent}, false, world.account), nullptr);
    EXPECT_EQ(module->findContactWithEmailInFolders("c2@x", {personal, recent}, true, world.account)->rid(), cabinet);
    // A null folder finds nothing, even with an address that is stored.
    EXPECT_EQ(module->findContactWithEmailInFolder("c2@x", nullptr, true, world.account), nullptr);
    EXPECT_EQ(module->findExtendList(module->findContactWithRid(static_cast<int64_t>(cabinet), world.account),
                                     world.account)
                  .size(),
              2u);

    // This contact has an address and no rid or item id, so the address alone decides whether it
    // is already in the default folder.
    auto moved = std::make_shared<wan::MutableContact>();
    moved->setEmail("c1@x");
    EXPECT_TRUE(module->isContactExistedInDefaultFolder(moved, world.account)) << "a further address counts";
    // A contact without an address does not count as existing.
    EXPECT_FALSE(module->isContactExistedInDefaultFolder(std::make_shared<wan::MutableContact>(), world.account));
}

// The rows, in order, that the plain statement of lowered LIKE comparisons
// finds in the folders of `types` (the table read in row order, as the
// query always read it).
std::vector<uint64_t> loweredLike(const std::shared_ptr<gem::Context>& database, const std::string& keyword,
                                  int32_t scope, const std::vector<int32_t>& types) {
    std::vector<uint64_t> rids;
    // The conditions come from the module's own function, so this statement is as right as that
    // function is. Its results are fixed by the test of scope bits and compare options.
    const auto conditions = wan::ContactSearchConditions(scope, 1);
    std::string sql = "SELECT rid FROM Contact NOT INDEXED WHERE folderRID IN (SELECT rid FROM Folder WHERE type IN (";
    for (size_t i = 0; i < types.size(); ++i) sql += i ? ", ?" : "?";
    sql += "))";
    // The first condition opens the bracket and the others are joined with OR. Scope 1 with one
    // type gives "type IN (?)) AND (LOWER(name) LIKE ?)". Without the bracket the OR would let in
    // rows from other folders. With no conditions no bracket is opened, so none is closed.
    for (size_t i = 0; i < conditions.size(); ++i) sql += (i ? " OR " : " AND (") + conditions[i];
    if (!conditions.empty()) sql += ")";
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, sql, false);
        ASSERT_TRUE(q);
        // The values are bound in the order of the question marks: first the types, then the
        // keyword once for each condition.
        for (int32_t type : types) q->bind(type);
        for (size_t i = 0; i < conditions.size(); ++i) q->bind(wan::ContactSearchValue(keyword, 1));
        while (q->next()) rids.push_back(static_cast<uint64_t>(q->int64ValueAtIndex(0)));
    });
    return rids;
}

// Has the search's copy of the searched fields made for the tables' state
// now, as a search that had to query does once it has answered (there in
// the background); the searches after it, up to the next write, use it.
void makeKeywordCopy(const std::shared_ptr<gem::Context>& database) {
    database->executeReadAndWait(
        [](const std::shared_ptr<gem::ReadConnection>& c) { wan::contact_keyword_index::Refresh(c); });
}

// The keyword query finds the rows that the plain statement of lowered
// LIKE comparisons finds, in its order, over stored values that compare in
// odd ways: case, a blob, a number, a NUL inside the text, bytes that are
// not UTF-8, characters beyond ASCII, LIKE's wildcards and quotes in the
// keyword, empty texts, NULLs, and further addresses of each kind.
TEST_F(ContactModuleTest, KeywordQueryFindsWhatLoweredLikeFinds) {
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    auto recent = world.addContactFolder(101, "15");
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // A statement of SQLite's own is used here because the test has to choose how each value
        // is stored, as text, blob, number or NULL.
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(c->handle(),
                                     "INSERT INTO Contact (rid, name, pinYinName, jianPinName, email, folderRID) "
                                     "VALUES (?, ?, ?, ?, ?, ?)",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        // Each value is bound as text unless it starts with "blob:" or "int:".
        auto bind = [&](int at, const std::string& v) {
            if (v.rfind("blob:", 0) == 0) {
                sqlite3_bind_blob(s, at, v.data() + 5, static_cast<int>(v.size() - 5), SQLITE_TRANSIENT);
            } else if (v.rfind("int:", 0) == 0) {
                sqlite3_bind_int64(s, at, std::stoll(v.substr(4)));
            } else if (v != "null") {
                sqlite3_bind_text(s, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            }
        };
        // The columns are name, pinYinName, jianPinName and email, and the first row gets rid
        // 900001. The text with a NUL needs its length given, or it would end at "xx". The literal
        // after it is split because "\xe5ab" would be read as one long hex escape.
        const std::vector<std::vector<std::string>> rows = {
            {"Cabinet", "null", "null", "cab@example.com"},
            {"null", "CABLE", "null", "null"},
            {"null", "null", "l\xc7\x90 ab", "null"},
            {"null", "null", "null", "blob:AB@blob"},
            {"int:1234", "null", "null", "null"},
            {std::string("xx\0ab", 5), "null", "null", "null"},
            {"\xe5" "ab\xff", "null", "null", "null"},
            {"A_B%", "null", "null", "null"},
            {"\xe5\xbc\xa0\xe4\xb8\x89", "null", "null", "null"},
            {"null", "null", "null", "null"},
            {"null", "null", "null", "null"},
            {"O'Brien \"Ab\"", "null", "null", "null"},
            {"", "", "null", "null"},
            {"ab\xc3\x89", "null", "null", "\xc3\xa9@AB.example"},
        };
        int64_t rid = 900000;
        for (const auto& row : rows) {
            sqlite3_bind_int64(s, 1, ++rid);
            for (int i = 0; i < 4; ++i) bind(2 + i, row[static_cast<size_t>(i)]);
            sqlite3_bind_int64(s, 6, static_cast<int64_t>(personal->rid()));
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
            // The reset makes the statement ready for the next row but keeps the bound values.
            // Without clearing them, a "null" column would take over the value of the row before.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
        sqlite3_finalize(s);
        // Row 900010 gets a real further address. Row 900011 gets "ab" under flag 2, which must
        // not be found, and an empty address under flag 1, which the empty keyword does find. The
        // last entry points to a contact that does not exist.
        const std::string further =
            "INSERT INTO BadKeyValue (rid, flag, key, value, belongToRID) VALUES "
            "(950001, 1, 'email', 'Boss@AB.example', 900010), (950002, 2, 'phone', 'ab', 900011), "
            "(950003, 1, 'email', '', 900011), (950004, 1, 'email', 'x@y', 900099)";
        ASSERT_EQ(sqlite3_exec(c->handle(), further.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    });
    const uint64_t abbot = addLocal(recent, "Abbot", "abbot@example.com");
    // Comes after the last write, because a write makes an earlier copy out of date. The searches
    // below can then be answered from the copy.
    makeKeywordCopy(world.database);

    // Runs one search to its end and returns the rids in the order in which they were delivered,
    // so the order can be compared too.
    auto search = [&](const std::string& keyword, int32_t scope, const std::vector<int32_t>& types) {
        std::vector<uint64_t> rids;
        bool done = false;
        module->searchLocalContacts(
            keyword, scope, types, 0, 0, false, world.account,
            [&](const wan::ContactModule::Contacts& rows) {
                for (const auto& row : rows) rids.push_back(row->rid());
                done = true;
            },
            nullptr);
        EXPECT_TRUE(runMainUntil([&] { return done; }, std::chrono::seconds(10)));
        return rids;
    };
    struct Case {
        std::string keyword;
        int32_t scope;
        // The expected rids written out by hand. Together with the plain statement they give two
        // checks: a mistake shared by the search and the statement would still show here.
        std::set<uint64_t> found;
    };
    // For "AB" row 900006 is left out, since its "ab" comes after the NUL. In "b%" the percent
    // sign acts as a wildcard, so each row with a "b" is found, and "a_b" needs one character
    // between the two letters, which "A_B%" has. LOWER changes ASCII letters alone, so "ab" with a
    // capital É finds row 900014 and "ab" with a small é finds nothing.
    const std::vector<Case> cases = {
        {"AB", 0xFF, {900001, 900002, 900003, 900004, 900007, 900010, 900012, 900014}},
        {"ab", 1, {900001, 900007, 900012, 900014}},
        {"ab@", 8, {900001, 900004}},
        {"23", 0xFF, {900005}},
        {"b%", 0xFF, {900001, 900002, 900003, 900004, 900007, 900008, 900010, 900012, 900014}},
        {"a_b", 0xFF, {900008}},
        {"\xe5\xbc\xa0", 0xFF, {900009}},
        {"\xc7\x90", 4, {900003}},
        {"boss@ab", 16, {900010}},
        {"boss@ab", 15, {}},
        // The empty keyword takes every row with a field of the scope that is
        // not NULL, an empty text or an empty further address too.
        {"",
         0xFF,
         {900001, 900002, 900003, 900004, 900005, 900006, 900007, 900008, 900009, 900010, 900011, 900012, 900013,
          900014}},
        {"", 16, {900010, 900011}},
        {"ABLE", 2, {900002}},
        {"zz", 0xFF, {}},
        {"ab", 0,
         {900001, 900002, 900003, 900004, 900005, 900006, 900007, 900008, 900009, 900010, 900011, 900012, 900013,
          900014}},
        {"o'b", 0xFF, {900012}},
        {"\"ab\"", 1, {900012}},
        {"'", 0xFF, {900012}},
        {"ab\xc3\x89", 1, {900014}},
        {"ab\xc3\xa9", 1, {}},
        {"\xc3\xa9@ab", 8, {900014}},
        {"ab\"; DROP TABLE Contact; --", 0xFF, {}},
        {"x@y", 16, {}},
    };
    const std::vector<int32_t> personalOnly{100};
    for (const auto& c : cases) {
        const auto found = search(c.keyword, c.scope, personalOnly);
        const auto expected = loweredLike(world.database, c.keyword, c.scope, personalOnly);
        // Without a field to compare, the folder's rows come in the order of
        // its index, as they always have.
        if (c.scope & 0x1F) {
            // 0x1F covers the five scope bits that stand for a field. Here the order must agree as
            // well, since two vectors are compared.
            EXPECT_EQ(found, expected) << c.keyword << " / " << c.scope;
        } else {
            EXPECT_EQ(std::set<uint64_t>(found.begin(), found.end()), std::set<uint64_t>(expected.begin(), expected.end()));
        }
        EXPECT_EQ(std::set<uint64_t>(found.begin(), found.end()), c.found) << c.keyword << " / " << c.scope;
    }

    // Two folders: the rows of both in the table's order.
    const std::vector<int32_t> both{101, 100};
    // The types are given as 101 and then 100, while the rows must come in the table's order and
    // not folder type by folder type.
    for (const std::string keyword : {"ab", "AB", "b", "", "@", "zz"}) {
        const auto found = search(keyword, 0xFF, both);
        EXPECT_EQ(found, loweredLike(world.database, keyword, 0xFF, both)) << keyword;
        // Abbot matches every keyword of the list except "zz". Counting it shows that the second
        // folder is searched and that no row is delivered twice.
        EXPECT_EQ(std::count(found.begin(), found.end(), abbot), keyword == "zz" ? 0 : 1) << keyword;
    }
    drainMain();
}

// After each write that changes what the search compares, whichever
// statement makes it, the next search finds what the lowered LIKE finds:
// none answers from the state before.
TEST_F(ContactModuleTest, KeywordQuerySeesEveryWriteToWhatItCompares) {
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    auto group = world.addContactFolder(104, "14", "b");
    auto recent = world.addContactFolder(101, "15");
    const uint64_t ada = addLocal(personal, "Ada Li", "ada@example.com");
    const uint64_t bo = addLocal(group, "Bo", "bo@example.com", {"bo.li@x"});
    // This contact matches "li" but lies in the folder of type 101, which the searches below leave
    // out.
    addLocal(recent, "Lin", "lin@example.com");
    EXPECT_TRUE(world.database->executeReadAndWait([](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, "SELECT count(*) FROM ContactSearchStamp", false);
        ASSERT_TRUE(q && q->next());
        // The stamp table holds exactly one row. Checked first, so that the steps below run on a
        // database that has the stamp set up.
        EXPECT_EQ(q->int64ValueAtIndex(0), 1) << "the database keeps the search stamp";
    }));

    auto search = [&](const std::string& keyword) {
        std::vector<uint64_t> rids;
        bool done = false;
        module->searchLocalContacts(
            keyword, 0xFF, {100, 104}, 0, 0, false, world.account,
            [&](const wan::ContactModule::Contacts& rows) {
                for (const auto& row : rows) rids.push_back(row->rid());
                done = true;
            },
            nullptr);
        EXPECT_TRUE(runMainUntil([&] { return done; }, std::chrono::seconds(10)));
        return rids;
    };
    // Runs the statement directly on the connection, past the module and its objects. The search
    // can learn of such a write from the database alone.
    auto exec = [&](const std::string& sql) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        });
    };
    const std::string adaRid = std::to_string(ada);
    const std::string boRid = std::to_string(bo);
    // A write with the name that is shown when a check after it fails.
    struct Step {
        std::string what;
        std::function<void()> write;
    };
    // The steps build on each other and their order matters. Ada is moved out of the searched
    // folders and comes back with the replace under the same rid, now called "Li Again". Bo's
    // address is changed, loses its flag and is added anew before Bo is deleted. At the end the
    // group folder goes, and Lily with it.
    const std::vector<Step> steps = {
        {"nothing yet", [] {}},
        {"a new contact", [&] { addLocal(group, "Lily", "lily@example.com"); }},
        {"a name changed", [&] { exec("UPDATE Contact SET name = 'Ada Park' WHERE rid = " + adaRid); }},
        {"an address in capitals", [&] { exec("UPDATE Contact SET email = 'ADA.LI@X' WHERE rid = " + adaRid); }},
        {"a pinyin name", [&] { exec("UPDATE Contact SET pinYinName = 'LI' WHERE rid = " + boRid); }},
        {"a contact moved out", [&] {
             exec("UPDATE Contact SET folderRID = " + std::to_string(recent->rid()) + " WHERE rid = " + adaRid);
         }},
        {"a further address changed", [&] { exec("UPDATE BadKeyValue SET value = 'li@q' WHERE belongToRID = " + boRid); }},
        {"a further address no longer one", [&] { exec("UPDATE BadKeyValue SET flag = 2 WHERE belongToRID = " + boRid); }},
        {"a further address added", [&] {
             exec("INSERT INTO BadKeyValue (flag, key, value, belongToRID) VALUES (1, 'email', 'LI@Z', " + boRid + ")");
         }},
        {"a contact deleted", [&] {
             world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                 ASSERT_TRUE(wan::Contact::objectWithRID(bo, c)->mutableCopy()->deleteObject(c));
             });
         }},
        {"a contact replaced", [&] {
             exec("INSERT OR REPLACE INTO Contact (rid, name, folderRID) VALUES (" + adaRid + ", 'Li Again', " +
                  std::to_string(personal->rid()) + ")");
         }},
        {"a folder deleted", [&] { exec("DELETE FROM Folder WHERE rid = " + std::to_string(group->rid())); }},
    };
    // Right after the write the search queries, then with the copy made
    // anew it reads that.
    for (const auto& step : steps) {
        step.write();
        // At this point the copy dates from before the write. An answer taken from it would differ
        // from the plain statement wherever the write changed the result.
        EXPECT_EQ(search("li"), loweredLike(world.database, "li", 0xFF, {100, 104})) << step.what;
        makeKeywordCopy(world.database);
        // The second round runs with a fresh copy. It tries the keyword in small and capital
        // letters and also empty, which takes each row that has a field to compare.
        for (const std::string keyword : {"li", "LI", ""}) {
            EXPECT_EQ(search(keyword), loweredLike(world.database, keyword, 0xFF, {100, 104}))
                << step.what << " / " << keyword;
        }
    }
    // Once all the steps are done, Ada's replaced row is the one match left: Bo was deleted and
    // Lily's folder is gone.
    EXPECT_EQ(search("li"), std::vector<uint64_t>{ada});

    // A database whose stamp lost a trigger (a build that could not bring it
    // up to date) is searched by the query, which sees every write too.
    // Set up again, it has its copy made anew: the write it missed counts.
    exec("DROP TRIGGER contact_search_stamp_update");
    // With the trigger dropped, this update leaves the stamp as it was. The copy made earlier
    // still has "Li Again", so an answer from it would wrongly contain Ada.
    exec("UPDATE Contact SET name = 'Ada Park' WHERE rid = " + adaRid);
    EXPECT_TRUE(search("li").empty());
    makeKeywordCopy(world.database);
    // Setting up the tables again brings the trigger back. The search after it must still be
    // empty, which shows that the copy from before the drop is not taken for a current one.
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        EXPECT_TRUE(wan::ContactPersistentService::SetupAllTables(world.database, c));
    });
    makeKeywordCopy(world.database);
    EXPECT_TRUE(search("li").empty());
    // With the trigger in place the stamp follows updates again, so the new name is found without
    // the copy being made by hand.
    exec("UPDATE Contact SET name = 'Li Again' WHERE rid = " + adaRid);
    EXPECT_EQ(search("li"), std::vector<uint64_t>{ada});
    drainMain();
}

// A long answer is read by two connections at once. It is still every
// matching row, once, in the table's order, each with the values stored.
TEST_F(ContactModuleTest, ALongAnswerReadOnTwoConnectionsIsEveryRowInOrder) {
    auto personal = world.addContactFolder(100, "9", "ungrouped");
    auto group = world.addContactFolder(104, "14", "b");
    auto recent = world.addContactFolder(101, "15");
    const std::shared_ptr<wan::Folder> folders[] = {personal, group, recent};
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Names alternate between "Ng" and "Li" and folders go round in threes. A search for "li"
        // in the first two folders takes the odd numbers that do not leave 2 when divided by 3,
        // two out of every six, which makes 1000 of the 3000.
        for (int i = 0; i < 3000; ++i) {
            auto contact = std::make_shared<wan::MutableContact>(world.database);
            const std::string n = std::to_string(i);
            contact->setName((i % 2 ? "Li " : "Ng ") + n);
            contact->setEmail("c" + n + "@example.com");
            contact->setDisplayName("shown " + n);
            contact->setMobile("+100" + n);
            contact->setType(i % 3);
            contact->setFolderRID(folders[i % 3]->rid());
            ASSERT_TRUE(contact->insertObject(c));
        }
    });
    // Done after the inserts, so that the copy covers all the rows.
    makeKeywordCopy(world.database);
    // Every connection of a full pool made, so that the search has an idle
    // one besides its own.
    auto database = world.database->database();
    ASSERT_TRUE(database);
    database->setPoolLimit(3);
    while (database->readConnections().size() < 3) ASSERT_TRUE(world.database->readConn());

    // Each connection counts the reads of rows by their ids it runs.
    std::vector<std::pair<std::shared_ptr<gem::ReadConnection>, std::shared_ptr<std::atomic<int>>>> reads;
    for (const auto& connection : database->readConnections()) {
        // SQLite keeps the bare pointer to the counter. As each counter has its own allocation,
        // its address stays the same while the vector grows, and `reads` keeps it alive until the
        // traces are switched off.
        auto count = std::make_shared<std::atomic<int>>(0);
        // Run as a read of that connection, so the trace is set while no other read is using the
        // handle.
        connection->executeReadAndWait([&] {
            sqlite3_trace_v2(
                connection->handle(), SQLITE_TRACE_STMT,
                [](unsigned, void* counter, void* stmt, void*) {
                    // Recognises the statement that reads rows by their ids by its use of
                    // json_each. Other statements on the connection are not counted.
                    if (std::string_view(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).find("json_each") !=
                        std::string_view::npos) {
                        ++*static_cast<std::atomic<int>*>(counter);
                    }
                    return 0;
                },
                count.get());
        });
        reads.emplace_back(connection, count);
    }

    std::vector<std::string> found;
    bool done = false;
    module->searchLocalContacts(
        "LI", 0xFF, {100, 104}, 0, 0, true, world.account,
        [&](const wan::ContactModule::Contacts& rows) {
            for (const auto& row : rows) {
                // Puts the row's id and six of its values into one line, so a value that ended up
                // with the wrong row is noticed as well as a missing row.
                found.push_back(std::to_string(row->rid()) + " " + row->name() + " " + row->email() + " " +
                                row->displayName() + " " + row->mobile() + " " + std::to_string(row->type()) + " " +
                                std::to_string(row->folderRID()));
            }
            done = true;
        },
        nullptr);
    ASSERT_TRUE(runMainUntil([&] { return done; }, std::chrono::seconds(10)));
    std::vector<std::string> expected;
    // The expected lines come from one plain statement on one connection, ordered by rid. SQLite's
    // LIKE ignores the case of ASCII letters, so 'li %' matches "Li 1".
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c,
                                        "SELECT rid || ' ' || name || ' ' || email || ' ' || displayName || ' ' || "
                                        "mobile || ' ' || type || ' ' || folderRID FROM Contact WHERE name LIKE 'li %' "
                                        "AND folderRID IN (?, ?) ORDER BY rid",
                                        false);
        ASSERT_TRUE(q);
        q->bind(personal->rid());
        q->bind(group->rid());
        while (q->next()) expected.push_back(q->stringValueAtIndex(0));
    });
    // The number is fixed first, so two empty lists could not pass as equal. The comparison after
    // it would also fail if the two parts were joined in the wrong order or overlapped.
    ASSERT_EQ(expected.size(), 1000u);
    EXPECT_EQ(found, expected);

    // Both halves were read where they should be: two connections ran the
    // statement that reads rows by their ids.
    int readers = 0;
    for (const auto& [connection, count] : reads) {
        // The capture names `connection` itself because C++17 does not let a lambda capture a
        // structured binding directly. The traces must end here, before the counters they point to
        // are destroyed.
        connection->executeReadAndWait([&, connection = connection] {
            sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr);
        });
        // Adds 1 for each connection that ran the statement at least once. How the rows were
        // shared out between them is left open.
        readers += count->load() > 0;
    }
    // Three connections were open, and exactly two must have taken part.
    EXPECT_EQ(readers, 2);
    drainMain();
}

TEST_F(ContactModuleTest, AttendeeSearchGivesOneNewContactPerAddress) {
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // Two attendees share the address "li@x", one has no name, and Bob does not match "LI" in
        // his name or his address.
        for (const auto& [name, email] : std::vector<std::pair<std::string, std::string>>{
                 {"Li Lei", "li@x"}, {"Li L.", "li@x"}, {"", "lily@x"}, {"Bob", "bob@x"}}) {
            auto attendee = std::make_shared<wan::MutableAttendee>(world.database);
            attendee->setName(name);
            attendee->setEmail(email);
            ASSERT_TRUE(attendee->insertObject(c));
        }
    });
    std::vector<std::string> shown;
    // The contacts are made up from attendees and not stored, hence the rid 0. For the shared
    // address the first name, "Li Lei", is kept, and the attendee without a name is shown by the
    // address.
    for (const auto& contact : module->findContactsInAttendees("LI", world.account)) {
        shown.push_back(contact->displayName());
        EXPECT_EQ(contact->rid(), 0u);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Li Lei", "lily@x"}));
    // Option 4 compares exactly, so "Bob" is found and "bob" is not. Option 3 lowers the text
    // first and finds him with "bob". These are the same options as in the contact search.
    EXPECT_EQ(module->findContactsInAttendeesWithCompareOption("Bob", 4, 0, world.account).size(), 1u);
    EXPECT_TRUE(module->findContactsInAttendeesWithCompareOption("bob", 4, 0, world.account).empty());
    EXPECT_EQ(module->findContactsInAttendeesWithCompareOption("bob", 3, 0, world.account).size(), 1u);
}

}  // namespace
