// The space sync entity: what it reads from a space of the space list, the
// parent answers it gives the version-2 sync, and how a pass's key reaches
// the Space row and the pass's context.
#include <gtest/gtest.h>

#include "src/mail_common/folder/space_sync_entity.h"
#include "src/mail_common/sync/sync_params.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace {

using mailcommontest::UserDatabase;

TEST(SpaceSyncEntity, ReadsTheSpaceIdAsTextFromANumberOrAText) {
    const struct {
        json11::Json id;
        const char* expected;
    } cases[] = {
        {json11::Json(42), "42"},
        {json11::Json(static_cast<int64_t>(9007199254740993LL)), "9007199254740993"},
        {json11::Json("x7"), "x7"},
        {json11::Json(true), "before"},
        {json11::Json(), "before"},
    };
    for (const auto& c : cases) {
        wan::SpaceSyncEntity entity;
        entity.Parse(json11::Json::object{{"id", "before"}});
        entity.Parse(json11::Json::object{{"id", c.id}, {"bizType", "NOTE"}});
        EXPECT_EQ(entity.spaceId(), c.expected) << c.id.dump();
        EXPECT_EQ(entity.bizType(), "NOTE");
    }
}

TEST(SpaceSyncEntity, StoresEachPassKeyInTheSpaceRowAndPointsThePassAtTheSpace) {
    UserDatabase db;
    db.exec("INSERT INTO Space (rid, spaceID, bizType, folderSyncKey) VALUES (50, '7', 'A/NOTE', 'k0')");
    std::shared_ptr<wan::Space> space;
    db.read([&](const auto& c) { space = wan::FindSpaceWithBizType(c, "A/NOTE"); });
    ASSERT_TRUE(space);

    wan::SpaceSyncEntity entity;
    entity.InitWithSpace(space);
    auto other = std::make_shared<wan::MutableSpace>();
    other->setSpaceID("8");
    other->setFolderSyncKey("other");
    entity.InitWithSpace(other);  // the first key of scope 11 stays
    EXPECT_EQ(entity.SpaceId(), "8");
    EXPECT_EQ(entity.SyncKey(11), "k0");
    EXPECT_EQ(entity.SyncKey(0), "");
    EXPECT_EQ(entity.ReservedKey(), "");
    EXPECT_EQ(entity.ScopeId(), "");
    EXPECT_EQ(entity.ReservedValue(), 0);

    auto pass = [&](const std::string& key) {
        auto param = std::make_shared<wan::SyncV2Param>(entity.SpaceId(), 11, "", "folder");
        param->SetSyncKey(key);
        int64_t rid = -1;
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto context = std::make_shared<wan::SyncBizStoreContext>(c, db.context);
            entity.OnSyncPointV2Update(param, context);
            EXPECT_FALSE(context->failed());
            rid = context->folderRID();
        });
        return rid;
    };

    // Space "8" has no row: one is made with only its id; the key stays held.
    const int64_t made = pass("k1");
    EXPECT_EQ(db.value("SELECT rid FROM Space WHERE spaceID = '8'"), std::to_string(made));
    EXPECT_EQ(db.value("SELECT ifnull(bizType, '') || '|' || ifnull(folderSyncKey, '') FROM Space WHERE spaceID = '8'"),
              "|");
    EXPECT_EQ(entity.SyncKey(11), "k1");

    // Now the row exists: the key is stored, and a pass without a key
    // writes the held one again.
    EXPECT_EQ(pass("k2"), made);
    EXPECT_EQ(db.value("SELECT folderSyncKey FROM Space WHERE spaceID = '8'"), "k2");
    EXPECT_EQ(pass(""), made);
    EXPECT_EQ(db.value("SELECT folderSyncKey FROM Space WHERE spaceID = '8'"), "k2");
    EXPECT_EQ(db.value("SELECT folderSyncKey FROM Space WHERE rid = 50"), "k0") << "another space is untouched";
}

}  // namespace
