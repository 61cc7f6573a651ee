// Notebook answers that cannot be read: actions past 32 bits (2^32 + 3
// would read as a deletion) or past 64, actions no note has, entries that
// are not objects, a missing sync key or a number in its place. Each is applied not at all: the notes stay,
// the caller hears one failure, and the next good answer carries on.
#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/note/note_world.h"

namespace {

using notetest::json;
using notetest::kEmail;
using notetest::NoteWorld;
namespace testservice = quenrak::testservice;
namespace faults = testservice::faults;

// Feeds a notebook that holds nine notes one malformed answer after another and checks that the
// stored rows stay as they were. Each answer is scripted just before its sync and cleared right
// after it. One note is changed on the service before the first bad answer, so the last,
// unscripted sync has a real change to fetch and shows that the notebook still works.
testservice::FaultScript answerWith(const std::string& spaceResult) {
    return faults::stickySyncAnswer("sync", spaceResult);
}

TEST(NoteMalformedSync, AnAnswerThatCannotBeReadDeletesNoNoteAndTheNextSyncRecovers) {
    NoteWorld w;
    std::string work;
    w.state([&](testservice::StateData& d) { work = d.notes.addNotebook(d.items, kEmail, "Work"); });
    w.refresh();
    std::vector<json> notes;
    for (int i = 0; i < 9; ++i) {
        w.state([&](testservice::StateData& d) {
            // The returned notes are kept because the cases below need real ids; subjects run from
            // n0 to n8.
            notes.push_back(d.notes.putNote(kEmail, work, {{"subject", "n" + std::to_string(i)}}));
        });
    }
    const auto sync = [&] {
        auto notebook = w.notebook("Work");
        return w.answer([&](const auto& cb) { notebook->Sync(cb); });
    };
    ASSERT_EQ(sync()->code, 0);
    // Ordering by itemId makes two snapshots comparable row by row.
    const auto held = [&] { return w.rows("SELECT itemId, linkId, subject, modifyDate FROM NoteModel ORDER BY itemId"); };
    ASSERT_EQ(held().size(), 9u);
    w.state([&](testservice::StateData& d) {
        // The copy keeps the note's id, so this changes the ninth note and adds no tenth.
        json changed = notes[8];
        changed.erase("action");
        changed["subject"] = "changed";
        d.notes.putNote(kEmail, work, changed);
    });

    // The key argument brings its own trailing comma, so passing "" drops the member and leaves
    // valid JSON. That case then fails for the missing key, not for broken syntax.
    const auto result = [](const std::string& items, const std::string& key = R"("syncKey": "k-next", )") {
        return "{" + key + R"("loadMoreId": "", "more": false, "success": true, "items": [)" + items + "]}";
    };
    std::string wrapDeletes;
    for (int i = 0; i < 5; ++i) {
        // 4294967299 is 2^32 + 3 and becomes 3 when cut to 32 bits. The ids belong to five stored
        // notes, so a deletion by mistake would leave four rows.
        wrapDeletes += (i ? ", " : "") + std::string(R"({"action": 4294967299, "id": ")") +
                       notes[i]["id"].get<std::string>() + R"("})";
    }
    // Valid on its own and placed before the bad entry, so an answer applied up to its first error
    // would show as an extra row.
    const std::string good = R"({"action": 1, "id": "new", "linkId": "L-new", "folderId": ")" + work +
                             R"(", "subject": "new"})";
    struct Case {
        const char* what;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"actions past 32 bits", result(wrapDeletes)},
        {"an action past 64 bits", result(good + R"(, {"action": 123456789012345678901234, "id": "x"})")},
        {"an action no note has", result(good + R"(, {"action": 4, "id": "x"})")},
        {"an entry that is not an object", result(good + R"(, "note")")},
        {"no sync key", result(good, "")},
        {"a number as the sync key", result(good, R"("syncKey": 4294967299, )")},
        {"items that are not a list", R"({"syncKey": "k-next", "success": true, "items": "none"})"},
    };
    const auto before = held();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.world.service.script("api", "v2/items/sync", answerWith(c.answer));
        const auto heard = sync();
        w.world.service.clearScripts("api", "v2/items/sync");
        EXPECT_EQ(heard->calls.load(), 1);
        EXPECT_NE(heard->code, 0);
        EXPECT_EQ(held(), before);
    }

    const auto heard = sync();
    EXPECT_EQ(heard->code, 0);
    // Still nine: the "new" note of the bad answers was not stored, and the changed note replaced
    // its old row.
    EXPECT_EQ(held().size(), 9u);
    EXPECT_EQ(w.value("SELECT subject FROM NoteModel WHERE linkId = '" + notes[8]["linkId"].get<std::string>() + "'"),
              "changed");
}

}  // namespace
