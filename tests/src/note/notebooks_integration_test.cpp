// Notebooks against the local test service: the refresh, add, rename and
// delete, and the replies of the notebook requests.
#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/note/note_world.h"

namespace {

using notetest::json;
using notetest::kEmail;
using notetest::NoteWorld;
namespace faults = quenrak::testservice::faults;

TEST(Notebooks, ARefreshFindsTheDefaultAndRecycleNotebooksOfTheNoteSpace) {
    NoteWorld w;
    auto service = w.notes();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->GetNotebooks().empty());
    EXPECT_EQ(service->GetDefaultNotebook(), nullptr);

    auto heard = w.refresh();
    EXPECT_EQ(heard->code, 0);
    EXPECT_EQ(heard->calls.load(), 1);
    ASSERT_EQ(service->GetNotebooks().size(), 2u);
    auto byDefault = std::dynamic_pointer_cast<wan::NotebookImpl>(service->GetDefaultNotebook());
    auto recycle = std::dynamic_pointer_cast<wan::NotebookImpl>(service->GetRecycleNotebook());
    ASSERT_TRUE(byDefault && recycle);
    EXPECT_TRUE(byDefault->isDefault() && byDefault->isSystem() && !byDefault->isRecyle());
    EXPECT_TRUE(recycle->isRecyle() && !recycle->isDefault());
    EXPECT_EQ(byDefault->notebookId(), "nb-default");
    EXPECT_EQ(service->GetSpaceId("NOTE"), "note-space-" + std::string(kEmail));
    EXPECT_EQ(service->GetNotebookByRid(byDefault->GetFolderRID()), byDefault);
    EXPECT_EQ(service->GetNotebookByRid(0), nullptr);
    EXPECT_EQ(byDefault->entryId(), std::to_string(byDefault->GetFolderRID()));

    // Every column of the row and "rid", in key order.
    const auto object = json::parse(byDefault->Convert2Json());
    EXPECT_EQ(object.size(), 35u);
    EXPECT_EQ(object["rid"], byDefault->GetFolderRID());
    EXPECT_EQ(object["name"], "#default");
}

TEST(Notebooks, AddRenameAndDeleteSendTheirItemsAndShowAfterTheNextRefresh) {
    NoteWorld w;
    w.refresh();
    auto added = w.answer([&](const auto& cb) { w.notes()->AddNotebook("Recipes", cb); });
    EXPECT_EQ(added->code, 0);
    EXPECT_EQ(w.notebook("Recipes"), nullptr) << "adding writes nothing";
    w.refresh();
    auto recipes = w.notebook("Recipes");
    ASSERT_NE(recipes, nullptr);
    EXPECT_FALSE(recipes->isSystem());

    auto renamed = w.answer([&](const auto& cb) { recipes->Rename("Cooking", cb); });
    EXPECT_EQ(renamed->code, 0);
    EXPECT_EQ(recipes->name(), "Recipes") << "the object keeps its snapshot";
    EXPECT_EQ(w.value("SELECT name FROM Folder WHERE folderID = '" + recipes->notebookId() + "'"), "Cooking");

    // A refused rename leaves the row as the service still has it.
    // Its code goes through the error table (420 is stored as 7).
    w.state([](quenrak::testservice::StateData& d) { d.notes.refuseNext(50, 420, "name taken"); });
    auto refused = w.answer([&](const auto& cb) { recipes->Rename("Taken", cb); });
    EXPECT_EQ(refused->code, 7);
    EXPECT_EQ(refused->message, "notebook rename failed name taken");
    EXPECT_EQ(w.value("SELECT name FROM Folder WHERE folderID = '" + recipes->notebookId() + "'"), "Cooking");

    auto deleted = w.answer([&](const auto& cb) { recipes->Delete(cb); });
    EXPECT_EQ(deleted->code, 0);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Folder WHERE folderID = '" + recipes->notebookId() + "'"), "0");

    const auto items = w.updateItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (json{{"action", 50}, {"folderName", "Recipes"}}));
    EXPECT_EQ(items[1], (json{{"action", 50}, {"folderName", "Cooking"}, {"id", recipes->notebookId()}}));
    EXPECT_EQ(items[3], (json{{"action", 52}, {"folderName", recipes->notebookId()}}));
    w.refresh();
    EXPECT_EQ(w.notebook("Cooking"), nullptr);
}

// The service took the rename or the delete, but the notebook's row could
// not be written here: the call fails instead of reporting a change the
// row does not show.
TEST(Notebooks, ARenameOrDeleteWhoseRowWasNotWrittenFails) {
    NoteWorld w;
    w.refresh();
    ASSERT_EQ(w.answer([&](const auto& cb) { w.notes()->AddNotebook("Recipes", cb); })->code, 0);
    w.refresh();
    auto recipes = w.notebook("Recipes");
    ASSERT_NE(recipes, nullptr);
    const std::string row = "SELECT name FROM Folder WHERE folderID = '" + recipes->notebookId() + "'";
    struct Case {
        const char* what;
        const char* refusal;
        bool rename;
    };
    const std::vector<Case> cases = {
        {"rename", "BEFORE UPDATE ON Folder", true},
        {"delete", "BEFORE DELETE ON Folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.exec(std::string("CREATE TRIGGER refuse ") + c.refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        auto heard = c.rename ? w.answer([&](const auto& cb) { recipes->Rename("Cooking", cb); })
                              : w.answer([&](const auto& cb) { recipes->Delete(cb); });
        w.exec("DROP TRIGGER refuse");
        EXPECT_EQ(heard->calls.load(), 1);
        EXPECT_NE(heard->code, 0);
        EXPECT_EQ(w.value(row), "Recipes");
    }
}

TEST(Notebooks, RepliesOfTheNotebookRequestsAreReadAsTheyCome) {
    NoteWorld w;
    w.refresh();
    // Codes go through the error table: 5 is stored as 300, -1 as 4.
    struct Case {
        const char* what;
        json data;
        int64_t code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a bare success", {{"update", {{{"items", {{{"success", true}}}}}}}}, 0, ""},
        {"success with a code", {{"update", {{{"items", {{{"success", true}, {"errorCode", 5}}}}}}}}, 300, ""},
        {"no data", json::object(), 4, "notebook add failed "},
        {"empty items", {{"update", {{{"items", json::array()}}}}}, 4, "notebook add failed "},
        {"a code as text",
         {{"update", {{{"items", {{{"success", true}, {"errorCode", "9"}}}}}}}},
         0,
         ""},
        {"a second item changes nothing",
         {{"update", {{{"items", {{{"success", true}}, {{"success", false}, {"errorCode", 3}}}}}}}},
         0,
         ""},
    };
    for (const auto& c : cases) {
        w.world.service.script("api", "v2/items/update",
                               faults::answer(quenrak::testservice::Reply::success(c.data)));
        auto heard = w.answer([&](const auto& cb) { w.notes()->AddNotebook("X", cb); });
        EXPECT_EQ(heard->code, c.code) << c.what;
        if (c.code == 4) EXPECT_EQ(heard->message, c.message) << c.what;
        EXPECT_EQ(heard->calls.load(), 1) << c.what;
    }
    // A refused request passes its code on.
    w.world.service.script("api", "v2/items/update",
                           faults::answer(quenrak::testservice::Reply::result(403, "forbidden")));
    auto refused = w.answer([&](const auto& cb) { w.notes()->AddNotebook("X", cb); });
    EXPECT_EQ(refused->code, 300);
    EXPECT_EQ(refused->message, "forbidden");
}

}  // namespace
