// The sync of a notebook's notes from the service.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/capture_logger.h"
#include "tests/src/note/note_world.h"

namespace {

using notetest::json;
using notetest::kEmail;
using notetest::NoteWorld;

struct SyncFixture {
    NoteWorld w;
    std::string work;

    SyncFixture() {
        w.state([&](quenrak::testservice::StateData& d) { work = d.notes.addNotebook(d.items, kEmail, "Work"); });
        w.refresh();
    }
    std::shared_ptr<notetest::Heard> sync() {
        auto notebook = w.notebook("Work");
        return w.answer([&](const auto& cb) { notebook->Sync(cb); });
    }
    json put(json note) {
        return w.state([&](quenrak::testservice::StateData& d) { return d.notes.putNote(kEmail, work, note); });
    }
    std::string column(const std::string& column, const std::string& linkId) {
        return w.value("SELECT " + column + " FROM NoteModel WHERE linkId = '" + linkId + "'");
    }
};

TEST(NoteSync, CreatesChangesMatchedByLinkIdAndDeletesArriveInTheNotebook) {
    SyncFixture f;
    const auto a = f.put({{"subject", "a"}, {"createTime", 1700000000123LL}, {"modifiedTime", 1700000001999LL},
                          {"creator", {{"aliasEmail", "x@example.com"}, {"displayName", "X"}}}});
    const auto b = f.put({{"subject", "b"}, {"modifiedTime", 1700000002500LL}});
    const auto c = f.put({{"subject", "c"}, {"bodyHtml", "<p>c</p>"}});
    auto heard = f.sync();
    EXPECT_EQ(heard->code, 0) << heard->message;
    const std::string rid = std::to_string(f.w.notebook("Work")->GetFolderRID());
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE folderRID = " + rid), "3");
    EXPECT_EQ(f.column("createDate", a["linkId"]), "1700000000");
    EXPECT_EQ(f.column("modifyDate", a["linkId"]), "1700000001");
    EXPECT_EQ(f.column("creatorName", a["linkId"]), "X");
    EXPECT_EQ(f.column("createDate", b["linkId"]), "1700000002") << "the change time stands in for it";
    EXPECT_EQ(f.column("itemId", c["linkId"]), c["id"]);
    const std::string localId = f.column("localId", b["linkId"]);
    // Each new note gets a local id of its own: a random (version 4) UUID.
    const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(localId, uuid4)) << localId;
    EXPECT_EQ(f.w.value("SELECT COUNT(DISTINCT localId) FROM NoteModel"), "3");

    // One change, one deletion.
    json changed = b;
    changed.erase("action");
    changed["subject"] = "b2";
    f.put(changed);
    f.w.state([&](quenrak::testservice::StateData& d) { d.notes.removeNote(kEmail, f.work, c["id"]); });
    quenrak::test::ScopedCaptureLogger log;
    EXPECT_EQ(f.sync()->code, 0);
    EXPECT_EQ(f.column("subject", b["linkId"]), "b2");
    EXPECT_EQ(f.column("localId", b["linkId"]), localId) << "the same row";
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel"), "2");
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("<Sync> Delete Note itemId = " + c["id"].get<std::string>()));

    // The notes are listed newest first.
    const auto listed = f.w.query(f.w.notebook("Work"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->subject(), "b2");
    EXPECT_EQ(listed[1]->subject(), "a");
}

TEST(NoteSync, TimesAreStoredAsTheirSecondAndATimePast64BitsSkipsOnlyItsNote) {
    SyncFixture f;
    const auto fraction = f.put({{"subject", "fraction"},
                                 {"createTime", json::parse("1700000000123.7")},
                                 {"modifiedTime", json::parse("-1500.5")}});
    const auto large = f.put({{"subject", "large"}, {"createTime", json::parse("9007199254740993")}});
    const auto huge = f.put({{"subject", "huge"}, {"modifiedTime", json::parse("123456789012345678901234")}});
    const auto plain = f.put({{"subject", "plain"}, {"modifiedTime", 1700000002500LL}});
    auto heard = f.sync();
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(f.column("createDate", fraction["linkId"]), "1700000000");
    EXPECT_EQ(f.column("modifyDate", fraction["linkId"]), "-1");
    EXPECT_EQ(f.column("createDate", large["linkId"]), "9007199254740");
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE linkId = '" + huge["linkId"].get<std::string>() + "'"),
              "0");
    EXPECT_EQ(f.column("modifyDate", plain["linkId"]), "1700000002");
}

TEST(NoteSync, AnItemWithoutALinkIdLeavesALocalNoteTheServiceDoesNotKnowAlone) {
    SyncFixture f;
    const std::string rid = std::to_string(f.w.notebook("Work")->GetFolderRID());
    f.w.exec("INSERT INTO NoteModel (rid, itemId, linkId, localId, subject, folderRID) VALUES (900000, '', '', "
             "'local-1', 'mine', " + rid + ")");
    f.w.state([&](quenrak::testservice::StateData& d) {
        d.notes.appendRaw(kEmail, f.work, {{"action", 1}, {"id", "x1"}, {"folderId", f.work}, {"subject", "theirs"}});
        d.notes.appendRaw(kEmail, f.work,
                          {{"action", 1}, {"id", "x2"}, {"linkId", ""}, {"folderId", f.work}, {"subject", "theirs"}});
        d.notes.appendRaw(kEmail, f.work, {{"action", 3}, {"id", ""}, {"folderId", f.work}});
    });
    EXPECT_EQ(f.sync()->code, 0);
    EXPECT_EQ(f.w.rows("SELECT localId, subject FROM NoteModel"),
              (std::vector<std::vector<std::string>>{{"local-1", "mine"}}));
}

// Each item of an answer finds the rows as the items before it left them.
TEST(NoteSync, ItemsOfOneAnswerSeeWhatTheItemsBeforeThemWroteAndDeleted) {
    SyncFixture f;
    const std::string rid = std::to_string(f.w.notebook("Work")->GetFolderRID());
    for (const char* row : {"(900001, 'd1', 'L-dup', 'low')", "(900002, 'd2', 'L-dup', 'high')",
                            "(900010, 'gone', 'L-gone', 'g')", "(900011, 'gone-b', 'L-gone', 'g-b')",
                            "(900020, 'once', 'L-once', 'o')", "(900030, 'odd', 'L-\"\u00fc\\', 'x')"}) {
        f.w.exec("INSERT INTO NoteModel (rid, itemId, linkId, subject) VALUES " + std::string(row));
    }
    f.w.exec("UPDATE NoteModel SET localId = 'local-' || rid, folderRID = " + rid);
    const auto upsert = [&](int action, const char* id, const char* linkId, const char* subject) {
        return json{{"action", action}, {"id", id}, {"linkId", linkId}, {"folderId", f.work}, {"subject", subject}};
    };
    f.w.state([&](quenrak::testservice::StateData& d) {
        for (const json& item : {upsert(1, "n1", "L-new", "first"), upsert(2, "n1", "L-new", "second"),
                                 upsert(2, "d1", "L-dup", "changed"), json{{"action", 3}, {"id", "gone"}},
                                 upsert(2, "gone-b", "L-gone", "back"), json{{"action", 3}, {"id", "once"}},
                                 upsert(1, "once2", "L-once", "again"), upsert(2, "odd", "L-\"\u00fc\\", "odd2")}) {
            d.notes.appendRaw(kEmail, f.work, item);
        }
    });
    EXPECT_EQ(f.sync()->code, 0);
    using Rows = std::vector<std::vector<std::string>>;
    const auto rows = [&](const std::string& linkId) {
        return f.w.rows("SELECT itemId, subject FROM NoteModel WHERE linkId = '" + linkId + "' ORDER BY rid");
    };
    EXPECT_EQ(rows("L-new"), (Rows{{"n1", "second"}})) << "the second item changed the row the first made";
    EXPECT_EQ(rows("L-dup"), (Rows{{"d1", "changed"}, {"d2", "high"}})) << "the first row of a linkId";
    EXPECT_EQ(rows("L-gone"), (Rows{{"gone-b", "back"}})) << "the row left after the deletion";
    EXPECT_EQ(rows("L-once"), (Rows{{"once2", "again"}}));
    EXPECT_NE(f.column("rid", "L-once"), "900020") << "a new row for a linkId whose row was deleted";
    EXPECT_EQ(rows("L-\"\u00fc\\"), (Rows{{"odd", "odd2"}})) << "a linkId with quotes, escapes and non-ASCII";
    EXPECT_EQ(f.w.value("SELECT COUNT(*) FROM NoteModel WHERE rid = 900011 AND localId = 'local-900011'"), "1");
}

TEST(NoteSync, ANotebookWhoseFolderRowIsGoneAnswersNotFound) {
    SyncFixture f;
    auto notebook = f.w.notebook("Work");
    f.w.exec("DELETE FROM Folder WHERE rid = " + std::to_string(notebook->GetFolderRID()));
    f.w.world.service.clearRequests();
    auto heard = f.w.answer([&](const auto& cb) { notebook->Sync(cb); });
    EXPECT_EQ(heard->code, 300);
    EXPECT_EQ(heard->message, "notebook not found");
    EXPECT_TRUE(f.w.world.service.requestsTo("api", "v2/items/sync").empty());
}

}  // namespace
