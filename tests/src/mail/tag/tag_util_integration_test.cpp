// Tag look-ups, relation rows and favourites on an account's user database.
#include <gtest/gtest.h>

#include "src/mail/tag/tag_util.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using Rows = std::vector<std::vector<std::string>>;

class TagUtilTest : public ::testing::Test {
protected:
    template <class F>
    void write(F&& f) {
        auto result = world.database->executeReadWriteAndWait(f);
        ASSERT_TRUE(result.committed()) << result.message;
    }

    MailWorld world;
};

TEST_F(TagUtilTest, ARelationPairIsAddedOnce) {
    using Add = bool (*)(const std::shared_ptr<gem::ReadWriteConnection>&, int64_t, const std::string&, bool*);
    struct Case {
        const char* table;
        const char* ridColumn;
        Add add;
    };
    const Case cases[] = {{"MailTagRelation", "mailRid", &wan::TagUtil::addTagToMail},
                          {"SessionTagRelation", "sessionRid", &wan::TagUtil::addTagToSession}};
    for (const auto& c : cases) {
        std::vector<bool> added;
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
            for (const char* value : {"t'1", "t'1", "t2"}) {
                bool one = true;
                EXPECT_TRUE(c.add(connection, 7, value, &one)) << c.table;
                added.push_back(one);
            }
        });
        EXPECT_EQ(added, (std::vector<bool>{true, false, true})) << c.table;
        EXPECT_EQ(world.rows(std::string("SELECT tagValue, ") + c.ridColumn + " FROM " + c.table +
                             " ORDER BY tagValue"),
                  (Rows{{"t'1", "7"}, {"t2", "7"}}))
            << c.table;
    }
}

TEST_F(TagUtilTest, RemovingRelationsTakesOnlyThatValueFromBothTables) {
    write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const char* value : {"it's", "other"}) {
            wan::TagUtil::addTagToMail(c, 1, value);
            wan::TagUtil::addTagToSession(c, 2, value);
        }
        EXPECT_TRUE(wan::TagUtil::removeTagRelations(c, "it's"));
    });
    EXPECT_EQ(world.rows("SELECT tagValue FROM MailTagRelation"), (Rows{{"other"}}));
    EXPECT_EQ(world.rows("SELECT tagValue FROM SessionTagRelation"), (Rows{{"other"}}));
}

TEST_F(TagUtilTest, FavouritesUpdateAStoredTagOrInsertOneHoldingOnlyTheValue) {
    world.exec("INSERT INTO Tag (rid, tagValue, tagName, tagColor, isFavorited, orderAtFavorite, tagType) "
               "VALUES (900, 'work', 'Work', '#f00', 0, -1, 0)");
    std::vector<bool> inserted;
    write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        inserted.push_back(wan::TagUtil::setFavorite(c, "work", true, 4));
        inserted.push_back(wan::TagUtil::setFavorite(c, "new", false, 9));
        inserted.push_back(wan::TagUtil::setFavoriteOnRow(c, wan::TagUtil::tagWithValue(c, "new"), true, 2));
    });
    EXPECT_EQ(inserted, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(world.rows("SELECT tagValue, tagName, tagColor, isFavorited, orderAtFavorite FROM Tag "
                         "WHERE tagValue IN ('work', 'new') ORDER BY tagValue"),
              (Rows{{"new", "", "", "1", "2"}, {"work", "Work", "#f00", "1", "4"}}));

    write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { wan::TagUtil::setFavorite(c, "work", false, 4); });
    EXPECT_EQ(world.rows("SELECT isFavorited, orderAtFavorite FROM Tag WHERE tagValue = 'work'"),
              (Rows{{"0", "-1"}}));
}

TEST_F(TagUtilTest, TheContextLookUpSeesWritesQueuedBeforeIt) {
    world.database->executeReadWrite([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto row = std::make_shared<wan::MutableTag>(c->getContext());
        row->setTagValue("late");
        row->setTagName("Late");
        row->insertObject(c);
    });
    auto found = wan::TagUtil::tagWithValue(world.database, "late");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->tagName(), "Late");
    EXPECT_FALSE(wan::TagUtil::tagWithValue(world.database, "missing"));
    EXPECT_FALSE(wan::TagUtil::tagWithValue(std::shared_ptr<gem::Context>(), "late"));
}

}  // namespace
