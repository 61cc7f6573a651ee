// A notebook or note made without a core object (default-made, or over a
// note that is gone) is safe to use: every operation answers its empty
// value, a status operation answers one failure (-1, "null object",
// "bridge") on the GUI thread, and a query of notes one empty list.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>

#include "bridge/note/wan_note.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_null_notes {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runTable;

// The missing object's one failure.
void failsOnce(const char* operation, const std::function<void(bridge::StatusBlock)>& call) {
    quenrak::test::expectOneFailure(operation, call, -1, QStringLiteral("null object"));
}

class NullNotes : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    void TearDown() override { drainQt(); }
    QObject receiver;
};

TEST_F(NullNotes, EveryNotebookOperationAnswersEmptyOrOneFailure) {
    WANNotebook notebook;
    QObject* r = &receiver;
    runTable(WANNotebook::operationNames(),
             {
                 {"name", [&] { EXPECT_EQ(notebook.name(), QString("")); }},
                 {"entryId", [&] { EXPECT_FALSE(notebook.entryId().isNull()); }},
                 {"isSystem", [&] { EXPECT_FALSE(notebook.isSystem()); }},
                 {"isDefault", [&] { EXPECT_FALSE(notebook.isDefault()); }},
                 {"isRecyle", [&] { EXPECT_FALSE(notebook.isRecyle()); }},
                 {"notebookId", [&] { EXPECT_TRUE(notebook.notebookId().isEmpty()); }},
                 {"Convert2Json", [&] { EXPECT_TRUE(notebook.Convert2Json().isEmpty()); }},
                 {"Rename", [&] { failsOnce("Rename", [&](auto done) { notebook.Rename("New", r, done); }); }},
                 {"Sync", [&] { failsOnce("Sync", [&](auto done) { notebook.Sync(r, done); }); }},
                 {"Delete", [&] { failsOnce("Delete", [&](auto done) { notebook.Delete(r, done); }); }},
                 {"QueryNotes",
                  [&] {
                      int lists = 0;
                      qsizetype notes = -1;
                      notebook.QueryNotes(r, WANNotesCallbackImp::create([&](const QList<WANNote>& got) {
                                              ++lists;
                                              notes = got.size();
                                          }));
                      ASSERT_TRUE(quenrak::test::runQtUntil([&] { return lists > 0; }));
                      drainQt();
                      EXPECT_EQ(lists, 1);
                      EXPECT_EQ(notes, 0);
                  }},
             });
}

TEST_F(NullNotes, EveryNoteOperationAnswersEmptyOrOneFailure) {
    WANNote note;
    QObject* r = &receiver;
    runTable(WANNote::operationNames(),
             {
                 {"setNotebook", [&] { note.setNotebook(WANNotebook()); }},
                 {"notebook", [&] { EXPECT_TRUE(note.notebook().isNull()); }},
                 {"itemId", [&] { EXPECT_FALSE(note.itemId().isNull()); }},
                 {"localId", [&] { EXPECT_TRUE(note.localId().isEmpty()); }},
                 {"setSubject",
                  [&] {
                      note.setSubject("Plans");
                      EXPECT_TRUE(note.subject().isEmpty());
                  }},
                 {"subject", [&] { EXPECT_FALSE(note.subject().isNull()); }},
                 {"brief", [&] { EXPECT_TRUE(note.brief().isEmpty()); }},
                 {"setBody",
                  [&] {
                      note.setBody("<p>x</p>");
                      EXPECT_TRUE(note.body().isEmpty());
                  }},
                 {"body", [&] { EXPECT_FALSE(note.body().isNull()); }},
                 {"resources", [&] { EXPECT_EQ(note.resources(), nullptr); }},
                 {"createTime", [&] { EXPECT_EQ(note.createTime(), 0); }},
                 {"creator", [&] { EXPECT_TRUE(note.creator().isNull()); }},
                 {"modifyTime", [&] { EXPECT_EQ(note.modifyTime(), 0); }},
                 {"modifier", [&] { EXPECT_TRUE(note.modifier().isNull()); }},
                 {"Convert2Json", [&] { EXPECT_TRUE(note.Convert2Json().isEmpty()); }},
                 {"LoadDetail", [&] { failsOnce("LoadDetail", [&](auto done) { note.LoadDetail(r, done); }); }},
                 {"Save", [&] { failsOnce("Save", [&](auto done) { note.Save(r, done); }); }},
                 {"Delete", [&] { failsOnce("Delete", [&](auto done) { note.Delete(r, done); }); }},
             });
}

}  // namespace bridge_null_notes
