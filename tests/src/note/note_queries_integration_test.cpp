// The notes service's queries: new notes, a note by local id, the live
// list of a notebook, and a refresh that finds no note space.
#include <gtest/gtest.h>

#include "acd/filter_sort_sql_model.h"
#include "attachment.h"
#include "src/mail_common/zorvel_gen/attachments.h"
#include "tests/src/note/note_world.h"

namespace {

using notetest::kEmail;
using notetest::NoteWorld;
using quenrak::test::runMainUntil;

// Exercises the note service over a NoteWorld, most often after a refresh that brings in the
// notebooks. Notes are created in memory and their rows are changed directly where a test needs
// another author or a resource; other tests save them first and then query. Answers and list
// updates arrive through the main loop, so the tests run it until the answer is there or the queue
// is drained. The last two tests take the note space away in different places and expect different
// failure codes.
TEST(NoteQueries, ANewNoteStartsInTheDefaultNotebookAndIsSavedIntoTheGivenOne) {
    NoteWorld w;
    w.refresh();
    auto byDefault = w.notebook("#default");
    auto recycle = w.notebook("#recycle");
    auto plain = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(nullptr));
    EXPECT_EQ(plain->notebook(), byDefault);
    // A note that was not saved has no item id yet, but it has a local id from the start, and
    // later queries can use that.
    EXPECT_TRUE(plain->itemId().empty());
    EXPECT_EQ(plain->row()->creatorEmail(), kEmail);
    EXPECT_EQ(plain->createTime(), 0);
    EXPECT_FALSE(plain->localId().empty());

    auto given = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(recycle));
    EXPECT_EQ(given->notebook(), recycle);
    // notebook() and the row's folderRID differ here: the note reports the notebook it was given
    // while its row still points at the default one.
    EXPECT_EQ(given->row()->folderRID(), static_cast<uint64_t>(byDefault->GetFolderRID()));
    EXPECT_NE(given->localId(), plain->localId());
    const auto object = notetest::json::parse(given->Convert2Json());
    EXPECT_TRUE(object.contains("rid"));
    // Without an image the member is left out entirely, not written as an empty string.
    EXPECT_FALSE(object.contains("first_image_url"));
}

TEST(NoteQueries, ANoteNamesItsAuthorsAndItsResourcesTheNotebooksSpace) {
    NoteWorld w;
    w.refresh();
    auto notebook = w.notebook("#default");
    ASSERT_TRUE(notebook);
    ASSERT_FALSE(notebook->GetSpaceID().empty());

    // A new note: the signed-in user wrote it and changed it last.
    auto mine = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(notebook));
    EXPECT_EQ(mine->creator()->email(), kEmail);
    EXPECT_TRUE(mine->creator()->fromUser());
    EXPECT_EQ(mine->modifier()->email(), kEmail);

    // A note another person wrote keeps its author; its last change is the
    // author's while none other is recorded, then the recorded one's.
    auto theirs = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(notebook));
    // Writing to the row directly stands for a note that came from someone else, since
    // CreateNote() fills in the signed-in user.
    theirs->row()->setCreatorEmail("x@example.com");
    theirs->row()->setCreatorName("Xia");
    EXPECT_EQ(theirs->creator()->email(), "x@example.com");
    EXPECT_EQ(theirs->creator()->name(), "Xia");
    EXPECT_FALSE(theirs->creator()->fromUser());
    // No modifier is recorded yet, so this is the creator's address; after the next two setters
    // the recorded one takes over.
    EXPECT_EQ(theirs->modifier()->email(), "x@example.com");
    theirs->row()->setModifierEmail("Nora@Example.com");
    theirs->row()->setMofidierName("Nora");
    EXPECT_EQ(theirs->modifier()->name(), "Nora");
    EXPECT_TRUE(theirs->modifier()->fromUser()) << "the user's own address in other letter case";

    // A stored resource's address names the notebook's space.
    theirs->row()->setItemId("n-1");
    auto resource = std::make_shared<wan::MutableAttachment>();
    resource->setAttachmentID("a-1");
    resource->setFileNameInServer("p.png");
    theirs->row()->setResourceList({resource});
    auto items = theirs->resources();
    ASSERT_EQ(items->count(), 1);
    const std::string url = items->item(0)->downloadUrl();
    std::string decoded;
    // Undoes percent encoding: "%22" becomes a quote, i moves on by 2 and the loop adds 1. A %
    // without two characters after it is copied as it is, and a plus sign is not turned into a
    // space.
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            decoded += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += url[i];
        }
    }
    // The text searched for has a space after the colon, so the JSON inside the address must be
    // written with that spacing.
    EXPECT_NE(decoded.find("\"spaceid\": \"" + notebook->GetSpaceID() + "\""), std::string::npos) << decoded;
}

TEST(NoteQueries, ANoteIsFoundByItsLocalIdAndAnUnknownOneGivesAnEmptyListOnMain) {
    NoteWorld w;
    w.refresh();
    auto note = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(nullptr));
    note->setSubject("found");
    // The save has to be answered before the query, or the lookup could run before the note is
    // stored.
    EXPECT_EQ(w.answer([&](const auto& cb) { note->Save(cb); })->code, 0);

    for (const auto& [localId, expected] :
         std::vector<std::pair<std::string, size_t>>{{note->localId(), 1}, {"unknown", 0}}) {
        auto heard = std::make_shared<notetest::NotesHeard>();
        w.notes()->QueryNoteWithLocalId(localId, heard);
        // An unknown id must answer as well. Without a callback for it, this wait would run out
        // instead of finding an empty list.
        EXPECT_TRUE(runMainUntil([&] { return heard->calls.load() > 0; }));
        ASSERT_EQ(heard->notes.size(), expected) << localId;
        if (expected) EXPECT_EQ(heard->notes[0]->subject(), "found");
    }
    // A null callback is allowed; draining the main queue lets anything this query posted run
    // before the world goes away.
    w.notes()->QueryNoteWithLocalId(note->localId(), nullptr);
    quenrak::test::drainMain();
}

TEST(NoteQueries, TheLiveListOfANotebookHoldsItsNotes) {
    NoteWorld w;
    w.refresh();
    for (const char* subject : {"one", "two"}) {
        auto note = std::dynamic_pointer_cast<wan::Note>(w.notes()->CreateNote(nullptr));
        note->setSubject(subject);
        EXPECT_EQ(w.answer([&](const auto& cb) { note->Save(cb); })->code, 0);
    }
    auto model = w.notes()->NoteSQLModelInNotebook(w.notebook("#default"));
    ASSERT_NE(model, nullptr);
    // The list fills after it is created, so the count is waited for and not read at once.
    EXPECT_TRUE(runMainUntil([&] { return model->numberOfObjects() == 2; }));
    auto other = w.notes()->NoteSQLModelInNotebook(w.notebook("#recycle"));
    // A wait for zero would pass immediately, so the queued work is run first and the count read
    // afterwards.
    quenrak::test::drainMain();
    EXPECT_EQ(other->numberOfObjects(), 0u);
}

TEST(NoteQueries, ARefreshThatFindsNoNoteSpaceAnswersOnce) {
    NoteWorld w;
    w.exec("DELETE FROM Space");

    // The spaces go on both sides. With the local row alone deleted, the refresh could fetch the
    // space again from the service.
    w.state([](quenrak::testservice::StateData& d) { d.items = quenrak::testservice::ItemStore(); });
    auto heard = w.refresh();
    EXPECT_EQ(heard->calls.load(), 1);
    EXPECT_EQ(heard->code, 200) << "the folder sync finds no note space";
    EXPECT_TRUE(w.notes()->GetNotebooks().empty());
}

TEST(NoteQueries, AFolderSyncThatLeavesNoNoteSpaceStoredAnswersNoNotesSpaceOnce) {
    NoteWorld w;
    // The space the folder sync stores does not stay.
    w.exec("CREATE TRIGGER note_test_no_space AFTER INSERT ON Space BEGIN DELETE FROM Space; END;");
    // Unlike in the test above, the service still has its space and the trigger removes it as soon
    // as it is stored. The failure therefore carries the note service's own code and message, not
    // the 200 of the folder sync.
    auto heard = w.refresh();
    EXPECT_EQ(heard->calls.load(), 1);
    EXPECT_EQ(heard->code, wan::NoteService::kNoSpaceCode);
    EXPECT_EQ(heard->message, wan::NoteService::kNoSpaceMessage);
    EXPECT_TRUE(w.notes()->GetNotebooks().empty());
}

}  // namespace
