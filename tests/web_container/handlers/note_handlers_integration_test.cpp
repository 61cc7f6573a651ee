// The notes pages' handlers with the notes kit installed, against the
// local test service.
#include <mutex>

#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/note/note_world.h"
#include "web_container/handlers/note_handlers.h"

namespace {

namespace notefaults = quenrak::testservice::faults;

struct NoteAnswers {
    std::mutex mutex;
    std::vector<json11::Json> values;
    wan::AjaxAnswer record() {
        return [this](const json11::Json& value) {
            std::lock_guard<std::mutex> lock(mutex);
            values.push_back(value);
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return values.size();
    }
};

struct HandlerFixture {
    notetest::NoteWorld w;
    std::string work;

    HandlerFixture() {
        w.state([&](quenrak::testservice::StateData& d) {
            work = d.notes.addNotebook(d.items, notetest::kEmail, "Work");
            d.notes.putNote(notetest::kEmail, work, {{"subject", "old"}, {"modifiedTime", 1000000}});
            d.notes.putNote(notetest::kEmail, work,
                            {{"subject", "new"},
                             {"modifiedTime", 2000000},
                             {"resources", notetest::json::array({{{"id", "att-1"}, {"name", "a.png"}, {"size", 3}}})}});
        });
    }

    template <class Handler>
    json11::Json ask(const json11::Json& params) {
        auto handler = std::make_shared<Handler>(w.account);
        NoteAnswers answers;
        handler->InterpectAjax("", params, answers.record());
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return answers.count() > 0; }));
        quenrak::test::flushWrites(w.database);
        quenrak::test::drainMain();
        EXPECT_EQ(answers.count(), 1u);
        return answers.values.empty() ? json11::Json() : answers.values.front();
    }
};

TEST(NoteHandlers, TheNotebookListIsAnsweredAfterARefreshAlsoWithoutTheNetwork) {
    HandlerFixture f;
    auto first = f.ask<wan::GetNotebookListHandler>(json11::Json());
    EXPECT_EQ(first["resultCode"].string_value(), "success");
    ASSERT_EQ(first["data"].array_items().size(), 3u);
    std::set<std::string> names;
    for (const auto& notebook : first["data"].array_items()) {
        names.insert(notebook["name"].string_value());
        EXPECT_TRUE(notebook["rid"].is_number());
    }
    EXPECT_EQ(names, (std::set<std::string>{"#default", "#recycle", "Work"}));

    f.w.world.service.script("api", "v2/items/sync", notefaults::sticky(notefaults::drop()));
    auto offline = f.ask<wan::GetNotebookListHandler>(json11::Json());
    EXPECT_EQ(offline["resultCode"].string_value(), "success");
    EXPECT_EQ(offline["data"].array_items().size(), 3u);
}

TEST(NoteHandlers, TheNoteListFindsTheNotebookByNumberOrTextNewestFirst) {
    HandlerFixture f;
    f.w.refresh();
    const int64_t rid = f.w.notebook("Work")->GetFolderRID();
    for (const auto& id : {json11::Json(static_cast<long long>(rid)), json11::Json(std::to_string(rid))}) {
        auto answer = f.ask<wan::GetNoteListHandler>(json11::Json::object{{"localId", id}});
        EXPECT_EQ(answer["resultCode"].string_value(), "success") << id.dump();
        const auto& notes = answer["data"].array_items();
        ASSERT_EQ(notes.size(), 2u) << id.dump();
        EXPECT_EQ(notes[0]["subject"].string_value(), "new");
        EXPECT_EQ(notes[1]["subject"].string_value(), "old");
        EXPECT_TRUE(notes[0]["first_image_url"].is_string());
        EXPECT_TRUE(notes[1]["first_image_url"].is_null()) << "only a note with resources has one";
        EXPECT_EQ(notes[0]["folderRID"].longLong_value(), rid);
    }
    for (const auto& id : {json11::Json(123456), json11::Json("abc"), json11::Json()}) {
        auto answer = f.ask<wan::GetNoteListHandler>(json11::Json::object{{"localId", id}});
        EXPECT_EQ(answer.dump(), R"({"message": "notebook not found", "resultCode": "failure"})") << id.dump();
    }
}

TEST(NoteHandlers, OperateNoteDeletesThroughTheNotesServiceAndOperateNotebookAnswersOnce) {
    HandlerFixture f;
    f.w.refresh();
    auto listed = f.w.query(f.w.notebook("Work"));
    ASSERT_EQ(listed.size(), 0u) << "not synced yet";
    auto notebook = f.w.notebook("Work");
    f.w.answer([&](const auto& cb) { notebook->Sync(cb); });
    listed = f.w.query(notebook);
    ASSERT_EQ(listed.size(), 2u);
    const std::string localId = listed[0]->localId();

    auto refused = f.ask<wan::OperateNoteHandler>(json11::Json::object{{"action", 3}, {"localId", localId}});
    EXPECT_EQ(refused["message"].string_value(), "can't handle action");
    auto unknown = f.ask<wan::OperateNoteHandler>(json11::Json::object{{"action", "3"}, {"localId", "nope"}});
    EXPECT_EQ(unknown["message"].string_value(), "note not found");
    auto deleted = f.ask<wan::OperateNoteHandler>(json11::Json::object{{"action", "3"}, {"localId", localId}});
    EXPECT_EQ(deleted.dump(), R"({"resultCode": "success"})");
    EXPECT_EQ(f.w.value("SELECT folderRID FROM NoteModel WHERE localId = '" + localId + "'"),
              std::to_string(f.w.notebook("#recycle")->GetFolderRID()));

    auto notebookOperation = f.ask<wan::OperateNotebookHandler>(json11::Json());
    EXPECT_EQ(notebookOperation.dump(),
              R"({"message": "notebook operations not supported", "resultCode": "failure"})");
}

}  // namespace
