// The notes pages' handlers with the notes kit installed, against the
// local test service.
#include <sqlite3.h>

#include <mutex>

#include <gtest/gtest.h>

#include "attachment.h"
#include "tests/service/fault_script.h"
#include "tests/src/note/note_world.h"
#include "web_container/handler/ajax_text_answer.h"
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

// Rows whose texts a JSON writer gets wrong most easily, stored next to the
// synced notes (one of which has resources) so that the notes written
// from their rows and those written from their note objects interleave.
struct AwkwardNote {
    std::string subject;
    std::string body;
    std::string creator;
    int64_t createDate;
    int64_t modifyDate;
    bool withResource;
};

// The whole literal, its NUL bytes included.
template <size_t N>
std::string withNul(const char (&text)[N]) {
    return std::string(text, N - 1);
}

const AwkwardNote kAwkwardNotes[] = {
    {"quote \" and backslash \\ and slash /", "<p class=\"x\">C:\\dir\\</p>", "O'Brien", 1, 3000, false},
    {withNul("controls \b\f\n\r\t \x01\x1f and nul \0 end"), "\x7f del stays", "", 0, 2500, true},
    {"non-ASCII: \xc3\xa9 \xe4\xb8\xad \xf0\x9f\x93\x9d", "\xe2\x80\xa8 line \xe2\x80\xa9 para \xe2\x80\xa6 ellipsis",
     "Zo\xc3\xab", 4294967296LL * 3, 1500, false},
    // A cut separator at the end, a byte that is no UTF-8 at all, and
    // escapes on both sides of each 8-byte stretch.
    {"ends in \xe2\x80", "\xff\xfe bad bytes", "\"", -5, 1200, true},
    {"", "", "", 0, 500, false},
    {"12345678\"12345678\\1234567\n", "\n1234567\t12345678\x02", "a\\", 7, -1999, false},
};

void storeAwkwardNotes(notetest::NoteWorld& w, int64_t folderRID) {
    w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        int i = 0;
        for (const auto& note : kAwkwardNotes) {
            auto row = std::make_shared<wan::MutableNoteModel>(w.database);
            row->setItemId(note.subject.empty() ? "" : "item-" + std::to_string(i));
            row->setLinkId("link-\"" + std::to_string(i));
            row->setLocalId("local-" + std::to_string(i++));
            row->setSubject(note.subject);
            row->setBodyHtml(note.body);
            row->setSummary(note.body.substr(0, 5));
            row->setCreatorName(note.creator);
            row->setCreatorEmail(note.creator + "@example.com");
            row->setModifierEmail(note.creator);
            row->setMofidierName(note.subject);
            row->setCreateDate(note.createDate);
            row->setModifyDate(note.modifyDate);
            row->setFolderRID(static_cast<uint64_t>(folderRID));
            if (note.withResource) {
                auto resource = std::make_shared<wan::MutableAttachment>();
                resource->setFileNameInServer("p\"ic.png");
                resource->setContentID("cid-" + std::to_string(i));
                resource->setAttachmentID("att-" + std::to_string(i));
                row->setResourceList({resource, nullptr});
            }
            ASSERT_TRUE(row->insertObject(c));
        }
    });
}

TEST(NoteHandlers, TheNoteListTextIsWhatItsNotesValuesWriteForAwkwardTexts) {
    HandlerFixture f;
    f.w.refresh();
    auto notebook = f.w.notebook("Work");
    f.w.answer([&](const auto& cb) { notebook->Sync(cb); });
    storeAwkwardNotes(f.w, notebook->GetFolderRID());

    const auto listed = f.w.query(notebook);
    ASSERT_EQ(listed.size(), std::size(kAwkwardNotes) + 2);
    json11::Json::array values;
    size_t withResources = 0;
    for (const auto& note : listed) {
        auto own = std::dynamic_pointer_cast<wan::Note>(note);
        ASSERT_TRUE(own);
        values.push_back(wan::NoteToJson(note));
        std::string written;
        own->WriteJson(written);
        EXPECT_EQ(written, values.back().dump()) << note->subject();
        if (values.back()["first_image_url"].is_string()) ++withResources;
    }
    EXPECT_EQ(withResources, 3u) << "the synced note and two stored ones have resources";

    std::string text;
    bool done = false;
    notebook->QueryNotesJson("", [&](std::string notes) {
        text = std::move(notes);
        done = true;
    });
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return done; }));
    EXPECT_EQ(text, json11::Json(values).dump());

    // A page's answer function takes the text as it was written.
    std::vector<std::string> pages;
    auto handler = std::make_shared<wan::GetNoteListHandler>(f.w.account);
    handler->InterpectAjax("", json11::Json::object{{"localId", static_cast<long long>(notebook->GetFolderRID())}},
                           wan::AjaxTextAnswer{[&](const std::string& answer) { pages.push_back(answer); }});
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return !pages.empty(); }));
    quenrak::test::flushWrites(f.w.database);
    quenrak::test::drainMain();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], json11::Json(json11::Json::object{{"resultCode", "success"}, {"data", values}}).dump());
}

// The notebook's read is kept compiled between lists: every list still
// sees the rows committed before it.
TEST(NoteHandlers, EachNoteListShowsTheNotesStoredBeforeIt) {
    HandlerFixture f;
    f.w.refresh();
    auto notebook = f.w.notebook("Work");
    f.w.answer([&](const auto& cb) { notebook->Sync(cb); });
    const auto listed = [&] {
        std::string text;
        bool done = false;
        notebook->QueryNotesJson("", [&](std::string notes) {
            text = std::move(notes);
            done = true;
        });
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return done; }));
        return text;
    };
    const auto fromObjects = [&] {
        json11::Json::array values;
        for (const auto& note : f.w.query(notebook)) values.push_back(wan::NoteToJson(note));
        return json11::Json(values).dump();
    };
    const auto subjectsOf = [](const std::string& text) {
        std::string error;
        std::vector<std::string> subjects;
        const json11::Json notes = json11::Json::parse(text, error);
        for (const auto& note : notes.array_items()) {
            subjects.push_back(note["subject"].string_value());
        }
        return subjects;
    };

    EXPECT_EQ(subjectsOf(listed()), (std::vector<std::string>{"new", "old"}));
    storeAwkwardNotes(f.w, notebook->GetFolderRID());
    const std::string grown = listed();
    EXPECT_EQ(subjectsOf(grown).size(), std::size(kAwkwardNotes) + 2);
    EXPECT_EQ(grown, fromObjects());

    f.w.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        ASSERT_EQ(sqlite3_exec(c->handle(), "DELETE FROM NoteModel WHERE subject IN ('old', '')", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    });
    const std::string shrunk = listed();
    EXPECT_EQ(subjectsOf(shrunk).size(), std::size(kAwkwardNotes));
    EXPECT_EQ(shrunk, fromObjects());
}

TEST(NoteHandlers, AnEmptyNotebookListsNoNotes) {
    HandlerFixture f;
    f.w.refresh();
    auto notebook = f.w.notebook("#default");
    ASSERT_TRUE(notebook);
    std::string text;
    bool done = false;
    notebook->QueryNotesJson("", [&](std::string notes) {
        text = std::move(notes);
        done = true;
    });
    ASSERT_TRUE(quenrak::test::runMainUntil([&] { return done; }));
    EXPECT_EQ(text, "[]");
    auto answer = f.ask<wan::GetNoteListHandler>(
        json11::Json::object{{"localId", static_cast<long long>(notebook->GetFolderRID())}});
    EXPECT_EQ(answer.dump(), R"({"data": [], "resultCode": "success"})");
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
