// Contact-folder answers that cannot be read: entries that are not objects,
// without their id, with actions no kind knows or past 32 bits (2^32 + 3
// would read as a deletion), a missing sync key or a number in its place.
// Each, in a full resync and in a list of changes, is applied not at all:
// the folder's contacts and its stored key stay, the caller hears one
// failure, and the next good answer brings the service's changes.
#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/contact/contact_world.h"

namespace {

using namespace contacttest;
namespace faults = quenrak::testservice::faults;

// A whole "v1/items/sync" answer with one folder result, as text, so that
// numbers past what a JSON library keeps can be written.
testservice::FaultScript answerWith(const std::string& folderResult) {
    return faults::stickySyncAnswer("folders", folderResult);
}

TEST(ContactMalformedSync, AnAnswerWithAnEntryOrKeyThatCannotBeReadChangesNothingAndTheNextSyncRecovers) {
    ContactWorld world;
    const std::string folderId = testservice::MailboxSeed::kContactFolderId;
    auto personal = world.addContactFolder(100, folderId, "ungrouped");
    const auto ids = world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        return s.seed(items, kEmail, folderId, 40);
    });
    ASSERT_EQ(world.sync({personal})->code, 0);
    ASSERT_EQ(world.localContacts(personal->rid()).size(), 40u);
    // A change waits on the service for the sync that follows the faults.
    world.store([&](testservice::ContactStore& s, testservice::ItemStore& items) {
        s.change(items, kEmail, ids[0], {{"name", "Renamed"}});
        return 0;
    });

    const std::string good = R"({"action": 1, "itemId": ")" + ids[1] + R"(", "folderId": ")" + folderId +
                             R"(", "name": "n", "email": "n@x.test"})";
    const auto full = [&](const std::string& items) {
        return R"({"folderId": ")" + folderId + R"(", "syncKey": "k-next", "forceFullSync": true, "items": [)" +
               items + "]}";
    };
    const auto changes = [&](const std::string& items) {
        return R"({"folderId": ")" + folderId + R"(", "syncKey": "k-next", "items": [)" + items + "]}";
    };
    const std::string wrapDelete = R"({"action": 4294967299, "itemId": ")" + ids[2] + R"("})";
    struct Case {
        const char* what;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"full: an entry that is not an object", full(good + ", 7")},
        {"full: an entry without its id", full(good + R"(, {"action": 1, "name": "no id"})")},
        {"full: an id that is a number", full(good + R"(, {"action": 1, "itemId": 123456789012345678901234})")},
        {"full: an action past 32 bits", full(good + ", " + wrapDelete)},
        {"full: an action past 64 bits", full(good + R"(, {"action": 123456789012345678901234, "itemId": "x"})")},
        {"changes: an action past 32 bits", changes(wrapDelete)},
        {"changes: an entry that is a list", changes(good + ", []")},
        {"changes: no sync key", R"({"folderId": ")" + folderId + R"(", "items": [)" + good + "]}"},
        {"changes: a number as the sync key",
         R"({"folderId": ")" + folderId + R"(", "syncKey": 12345, "items": [)" + good + "]}"},
        {"full: no sync key", R"({"folderId": ")" + folderId + R"(", "forceFullSync": true, "items": []})"},
        {"full: items that are not a list",
         R"({"folderId": ")" + folderId + R"(", "syncKey": "k-next", "forceFullSync": true, "items": {"a": 1}})"},
    };
    const std::string storedKey = world.value("SELECT syncKey FROM Folder WHERE rid = " + std::to_string(personal->rid()));
    const auto before = world.localContacts(personal->rid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.world.service.script("api", "v1/items/sync", answerWith(c.answer));
        const auto heard = world.sync({personal});
        world.world.service.clearScripts("api", "v1/items/sync");
        EXPECT_EQ(heard->calls, 1);
        EXPECT_EQ(heard->code, wan::SyncServiceV1::kMalformedAnswerCode) << heard->message;
        EXPECT_EQ(world.localContacts(personal->rid()), before);
        EXPECT_EQ(world.value("SELECT syncKey FROM Folder WHERE rid = " + std::to_string(personal->rid())), storedKey);
    }

    // From the kept key the next good answer brings the change, and the
    // folder holds exactly the service's contacts.
    const auto heard = world.sync({personal});
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(world.localContacts(personal->rid()), world.serviceContacts(folderId));
    EXPECT_EQ(world.localContacts(personal->rid()).at(ids[0]).name, "Renamed");
}

}  // namespace
