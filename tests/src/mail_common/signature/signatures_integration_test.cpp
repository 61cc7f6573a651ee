// The signature list of an account against the local test service: the
// default signature of a new account, a local signature's way up (its new
// images first, then the item), edits and deletes, full syncs that spare
// what the device has not sent yet, the defaults for new mails, the
// auto-select setting and the errors a sync answers.
#include <gtest/gtest.h>

#include "platform/linux/linux_key_chain.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/signature/signature.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail_common/signature/signature_world.h"

namespace {

using namespace signaturetest;
using namespace std::chrono_literals;

// The framework builds a new fixture, and so a new world, for each test: rows, service items and
// triggers of one test are not seen by the next.
class SignatureList : public ::testing::Test {
protected:
    SignatureWorld world;
};

// Gives the tests the concrete class behind the interface the list answers. The result is null for
// a null input or an object of another class, and several callers use it without a check.
std::shared_ptr<wan::Signature> signatureOf(const std::shared_ptr<zorvel_gen::Signature>& signature) {
    return std::dynamic_pointer_cast<wan::Signature>(signature);
}

// Builds an item as the service would hold it, with a body derived from the title: "Stays" gets
// "<p>Stays</p>". The date is in milliseconds and is read as 1700000000. There is no id here:
// `serve` answers the one the item gets.
json synced(const std::string& title, std::vector<std::string> tags = {}, json resources = json::array()) {
    return {{"signatureTitle", title}, {"tags", std::move(tags)}, {"date", 1700000000000LL},
            {"bodyHTML", "<p>" + title + "</p>"}, {"resourceList", std::move(resources)}};
}

TEST_F(SignatureList, ANewAccountsFirstLoadMakesTheDefaultSignature) {
    // The mail root hands out the list of this kit.
    auto user = world.world.root()->userCache()->GetUser(kEmail, false);
    ASSERT_TRUE(user);
    auto root = std::dynamic_pointer_cast<wan::MailRoot>(user->pool()->Get(wan::kUserSlotMailRoot));
    ASSERT_TRUE(root);
    auto signatures = std::dynamic_pointer_cast<wan::Signatures>(root->allSignatures());
    ASSERT_TRUE(signatures);
    // Asking the root again must answer the same object, not a second list.
    EXPECT_EQ(root->allSignatures(), signatures);

    bool ready = false;
    // Holds a plain pointer to a local of the test, which is why the test waits for the call
    // before it goes on.
    struct Ready final : zorvel_gen::BaseCallback {
        bool* flag;
        explicit Ready(bool* f) : flag(f) {}
        void call() override { *flag = true; }
    };
    signatures->Ready(std::make_shared<Ready>(&ready));
    ASSERT_TRUE(runMainUntil([&] { return ready; }));
    ASSERT_EQ(signatures->count(), 1);
    auto made = signatures->item(0);
    EXPECT_EQ(made->signatureTitle(), "default signature");
    EXPECT_TRUE(made->isLocal());
    EXPECT_TRUE(signatures->hasLocal());
    const std::string webmail = wan::PreviewService::BaseOf(kEmail, "webmail");
    // An empty address would let the comparison below pass with a link that leads nowhere.
    ASSERT_FALSE(webmail.empty());
    EXPECT_EQ(made->body(), "<a href=\"" + webmail +
                                "\" style=\"text-decoration:none; color: #3A91FC;\">from Quenrak Test test</a>");
    // `rowTitled` flushes pending writes before it reads, so the row is compared as stored and not
    // only as held in memory.
    auto stored = world.rowTitled("default signature");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, made->body());
    EXPECT_TRUE(stored->isLocal);

    // A second load finds it and makes no other.
    world.reload(signatures);
    EXPECT_EQ(signatures->count(), 1);
    EXPECT_EQ(world.rows().size(), 1u);
}

TEST_F(SignatureList, ALocalSignatureGoesUpImagesFirstThenIsEditedAndDeleted) {
    // The list is not loaded here, so no default signature is made and "Work" is the only row
    // until the delete at the end.
    auto signatures = world.makeSignatures(false);
    auto made = signatureOf(signatures->CreateSignature("Work"));
    made->setBody("<p>work</p>");
    made->setIsForNew(true);
    made->setIsForResponse(true);
    auto images = made->resources();
    ASSERT_EQ(images->AddFile(world.image("one.png", "first image"), true), 0);
    ASSERT_EQ(images->AddFile(world.image("two.png", "second image"), true), 0);
    ASSERT_EQ(images->AddFile(world.image("kept.png", "kept image"), true), 0);
    made->Save();
    // The rows have to be in the table before the UPDATE below, which would otherwise match
    // nothing and leave three images to upload.
    flushWrites(world.database);
    // The third image is one the service has already.
    world.exec("UPDATE Attachment SET attachmentID = 'att-kept' WHERE fileNameInServer = 'kept.png'");

    auto heard = world.sync(signatures);
    EXPECT_EQ(heard->code, 0) << heard->message;
    EXPECT_EQ(heard->count(), 1);
    // Two uploads for three images, in the order they were added: the one that already has an
    // attachment id is skipped.
    EXPECT_EQ(world.uploads(), (std::vector<std::string>{"first image", "second image"}));
    auto sent = world.received();
    ASSERT_EQ(sent.size(), 1u);
    // Action 2 is sent for a new signature and for an edited one alike; what tells them apart is
    // the item id, missing here and present in the second send.
    EXPECT_EQ(sent[0]["action"], 2);
    EXPECT_FALSE(sent[0].contains("itemId")) << sent[0].dump();
    EXPECT_EQ(sent[0]["folderId"], "8");
    EXPECT_EQ(sent[0]["signatureTitle"], "Work");
    EXPECT_EQ(sent[0]["bodyHTML"], "<p>work</p>");
    EXPECT_EQ(sent[0]["tags"], json::array({"TagsignatureIdForNew", "TagsignatureIdForResponse"}));
    // The item names all three images, the one that was not uploaded included.
    ASSERT_EQ(sent[0]["resourceList"].size(), 3u);

    auto row = world.rowTitled("Work");
    ASSERT_TRUE(row);
    // The row takes the id the service gave. It is updated in place, as the single row checked
    // below shows.
    EXPECT_EQ(row->itemId, "sig-1");
    EXPECT_FALSE(row->isLocal);
    EXPECT_FALSE(row->needSync);
    // Both tags together: 1 for new mails plus 2 for replies.
    EXPECT_EQ(row->tagType, 3);
    EXPECT_EQ(row->resources.size(), 3u);
    EXPECT_EQ(world.rows().size(), 1u);
    ASSERT_EQ(signatures->count(), 1);
    auto up = signatureOf(signatures->GetSignature("sig-1"));
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->isLocal());
    // With both tags on one signature, the two defaults are the same object.
    EXPECT_EQ(signatures->GetSignatureForNew(), up);
    EXPECT_EQ(signatures->GetSignatureForReply(), up);

    // An edit goes up again under the service's id; the images are there.
    up->setBody("<p>work, edited</p>");
    up->Save();
    flushWrites(world.database);
    // Saving an edit of a synced signature marks it for upload but does not make it local again:
    // the service already has an item for it.
    EXPECT_TRUE(up->needSync());
    heard = world.sync(signatures);
    EXPECT_EQ(heard->code, 0) << heard->message;
    // The count runs over the whole test, so 2 means that the edit uploaded no image again.
    // `received` adds up the same way, which is why the edit is entry 1 and the delete entry 2.
    EXPECT_EQ(world.uploads().size(), 2u);
    sent = world.received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["itemId"], "sig-1");
    EXPECT_EQ(sent[1]["action"], 2);
    EXPECT_EQ(sent[1]["bodyHTML"], "<p>work, edited</p>");
    row = world.rowTitled("Work");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->needSync);
    EXPECT_EQ(row->body, "<p>work, edited</p>");

    // Deleting a synced signature sends its id and the action only.
    auto deleted = std::make_shared<signaturetest::Heard>();
    signatures->DeleteSignature(signatures->GetSignature("sig-1"), deleted);
    ASSERT_TRUE(runMainUntil([&] { return deleted->count() > 0; }));
    EXPECT_EQ(deleted->code, 0) << deleted->message;
    sent = world.received();
    ASSERT_EQ(sent.size(), 3u);
    // Compares the whole object, so a title, body or tag sent along with the delete would fail
    // here.
    EXPECT_EQ(sent[2], (json{{"itemId", "sig-1"}, {"action", 3}}));
    EXPECT_FALSE(world.rowTitled("Work"));
    // The three image rows must go with their signature; rows left behind would belong to a parent
    // that no longer exists.
    EXPECT_EQ(world.resourceRowCount(), 0);
    EXPECT_FALSE(signatures->GetSignature("sig-1"));
    // With the table empty, the reload makes the default signature again.
    ASSERT_EQ(world.rows().size(), 1u);
    EXPECT_EQ(world.rows()[0].title, "default signature");
    // The new default signature exists only on the device at this point, so the service's folder
    // is empty.
    EXPECT_TRUE(world.serviceItems("8").empty());
}

TEST_F(SignatureList, AFullSyncKeepsWhatTheDeviceHasNotSentAndDropsTheRest) {
    const json resource = {{"id", "att-a"}, {"name", "a.png"}, {"size", 3}};
    const std::string gone = world.serve(synced("Gone", {}, json::array({resource})));
    world.serve(synced("Stays"));
    // Runs the refresh without a list, so nothing is sent up and only the table changes.
    ASSERT_EQ(world.refresh(), 0);
    ASSERT_TRUE(world.rowTitled("Gone"));
    ASSERT_EQ(world.rowTitled("Gone")->resources, std::vector<std::string>{"a.png"});

    auto signatures = world.makeSignatures(false);
    // The refresh wrote to the table only; the list must be read again before "Stays" can be
    // fetched from it.
    world.reload(signatures);
    auto local = signatureOf(signatures->CreateSignature("Unsent"));
    ASSERT_EQ(local->resources()->AddFile(world.image("local.png", "local image"), true), 0);
    local->Save();
    // A synced signature edited here waits for its upload as well.
    auto edited = signatureOf(signatures->GetSignature(world.rowTitled("Stays")->itemId));
    ASSERT_TRUE(edited);
    edited->setBody("<p>edited here</p>");
    edited->Save();
    // Both the unsent row and the edit must be stored before the refresh, which decides by what
    // the table holds.
    flushWrites(world.database);

    world.removeOnService(gone);
    // The new epoch makes the next answer a full one. It lists "Stays" but neither "Gone" nor
    // "Unsent", so absence alone must not be enough to drop a row: the local one has to be spared.
    world.forceFullSync(true);
    ASSERT_EQ(world.refresh(), 0);

    EXPECT_FALSE(world.rowTitled("Gone"));
    auto unsent = world.rowTitled("Unsent");
    ASSERT_TRUE(unsent);
    EXPECT_TRUE(unsent->isLocal);
    EXPECT_EQ(unsent->resources, std::vector<std::string>{"local.png"});
    auto stays = world.rowTitled("Stays");
    ASSERT_TRUE(stays);
    EXPECT_TRUE(stays->needSync);
    // The service still holds "<p>Stays</p>"; the unsent edit must win over it, or the user's text
    // would be lost.
    EXPECT_EQ(stays->body, "<p>edited here</p>");
    EXPECT_EQ(world.rows().size(), 2u);
    // Only local.png is left: the image row of "Gone" was removed together with its signature.
    EXPECT_EQ(world.resourceRowCount(), 1);

    // The collection's sync then sends both.
    auto heard = world.sync(signatures);
    EXPECT_EQ(heard->code, 0) << heard->message;
    // These are the first sends of the test: one for the new signature and one for the edited one.
    // The refreshes before them sent nothing.
    EXPECT_EQ(world.received().size(), 2u);
    for (const auto& row : world.rows()) {
        EXPECT_FALSE(row.isLocal) << row.title;
        EXPECT_FALSE(row.needSync) << row.title;
    }
}

TEST_F(SignatureList, ChangingTheSignatureForNewMailsWorksOnAnObjectFromBeforeAReload) {
    world.serve(synced("First", {"TagsignatureIdForNew"}));
    world.serve(synced("Second"));
    ASSERT_EQ(world.refresh(), 0);
    auto signatures = world.makeSignatures(false);
    world.reload(signatures);
    ASSERT_EQ(signatures->count(), 2);
    auto before = signatures->GetSignature(world.rowTitled("Second")->itemId);
    ASSERT_TRUE(before);
    world.reload(signatures);
    // A reload builds new objects, so `before` is no longer in the list. The change below must
    // therefore find its signature by something other than the object's identity.
    ASSERT_NE(signatures->GetSignature(before->itemId()), before);

    signatures->ChangeSignatureForNew(before);
    // The change is stored asynchronously, so the test keeps the main loop running until the row
    // shows it.
    ASSERT_TRUE(runMainUntil([&] { return world.rowTitled("Second")->tagType == wan::Signature::kForNew; }));
    world.reload(signatures);
    int forNew = 0;
    // Counts over the whole list, since "First" must lose its tag when "Second" gets one; two
    // marked signatures would leave the default unclear.
    for (int32_t i = 0; i < signatures->count(); ++i) forNew += signatures->item(i)->isForNew() ? 1 : 0;
    EXPECT_EQ(forNew, 1);
    ASSERT_TRUE(signatures->GetSignatureForNew());
    EXPECT_EQ(signatures->GetSignatureForNew()->signatureTitle(), "Second");
    // Both changed rows wait for the next sync.
    EXPECT_TRUE(world.rowTitled("First")->needSync);
    EXPECT_TRUE(world.rowTitled("Second")->needSync);
    EXPECT_EQ(world.rowTitled("First")->tagType, 0);
}

TEST_F(SignatureList, AutoSelectSurvivesARestart) {
    auto signatures = world.makeSignatures(true);
    EXPECT_FALSE(signatures->autoSelect());
    signatures->setAutoSelect(true);
    // A new key chain over the same files, as the next start makes it.
    auto keys = wan::PlatformImpHolder::sharedInstance()->key_chain.load();
    auto reopened = std::make_shared<zorvel::platform::FileKeyChain>(world.world.folder.file("keys"));
    wan::PlatformImpHolder::sharedInstance()->key_chain.store(reopened);
    // The list is new as well, so the value can only have come from the stored files and not from
    // the memory of the first list.
    EXPECT_TRUE(world.makeSignatures(true)->autoSelect());
    world.makeSignatures(true)->setAutoSelect(false);
    // Switching off stores the text "0"; the key is not removed.
    EXPECT_EQ(reopened->get(wan::Signatures::kAutoSelectKey), "0");
    EXPECT_FALSE(world.makeSignatures(true)->autoSelect());
    wan::PlatformImpHolder::sharedInstance()->key_chain.store(keys);
    drainMain();
}

TEST_F(SignatureList, ASyncAnswersTheFirstFailureAndAReleasedListAnswers213) {
    // A refresh the service refuses.
    auto signatures = world.makeSignatures(false);
    world.service().script("api", "v1/items/sync", testservice::faults::status(500));
    auto heard = world.sync(signatures);
    EXPECT_NE(heard->code, 0);
    // A failure is answered once, like a success.
    EXPECT_EQ(heard->count(), 1);

    // An upload the service refuses: the item is not sent, the row stays
    // local, the sync answers the upload's error.
    auto local = signatureOf(signatures->CreateSignature("Local"));
    ASSERT_EQ(local->resources()->AddFile(world.image("x.png", "x"), true), 0);
    local->Save();
    flushWrites(world.database);
    world.service().script("content", "v1/attachment", testservice::faults::status(500));
    heard = world.sync(signatures);
    EXPECT_NE(heard->code, 0);
    // The status in the message shows that the answer comes from the refused request and is not
    // some general error.
    EXPECT_NE(heard->message.find("500"), std::string::npos) << heard->message;
    // (A refused refresh still reloads, which sends the new account's
    // default signature; the local one stays unsent.)
    for (const auto& item : world.received()) EXPECT_NE(item.value("signatureTitle", ""), "Local") << item.dump();
    // Still local, so the signature has not been taken for one the service holds.
    EXPECT_TRUE(world.rowTitled("Local")->isLocal);

    // An upload the service took whose location could not be stored here:
    // the item is not sent without it, and the sync says so.
    world.service().clearScripts("content", "v1/attachment");
    auto unstored = signatureOf(signatures->CreateSignature("Unstored"));
    ASSERT_EQ(unstored->resources()->AddFile(world.image("y.png", "y"), true), 0);
    unstored->Save();
    flushWrites(world.database);
    // Refuses only updates that name this column; other writes to the table go on. ABORT undoes
    // the statement and hands the error to its caller.
    world.exec("CREATE TRIGGER refuse BEFORE UPDATE OF tempLocationAtServer ON Attachment BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END");
    heard = world.sync(signatures);
    // Dropped before the checks, so that the later parts of the test work on a table that takes
    // every write.
    world.exec("DROP TRIGGER refuse");
    EXPECT_NE(heard->code, 0);
    for (const auto& item : world.received()) EXPECT_NE(item.value("signatureTitle", ""), "Unstored") << item.dump();
    EXPECT_TRUE(world.rowTitled("Unstored")->isLocal);

    // The list released while its sync runs.
    world.service().script("api", "v1/items/sync", testservice::faults::delay(200ms));
    auto late = std::make_shared<signaturetest::Heard>();
    signatures->Sync(late);
    // Drops the test's only reference while the delayed answer is still on its way. The callback
    // must be called all the same, or a caller would wait forever.
    signatures.reset();
    ASSERT_TRUE(runMainUntil([&] { return late->count() > 0; }));
    drainMain();
    // Checked after the main queue is drained, so a second answer would be counted.
    EXPECT_EQ(late->count(), 1);
    EXPECT_EQ(late->code, 213) << late->message;

    // A delete of a synced signature, the list released meanwhile.
    world.serve(synced("Synced"));
    ASSERT_EQ(world.refresh(), 0);
    signatures = world.makeSignatures(false);
    world.reload(signatures);
    auto target = signatures->GetSignature(world.rowTitled("Synced")->itemId);
    ASSERT_TRUE(target);
    // Deletes go through the update request, so this is the one to delay.
    world.service().script("api", "v1/items/update", testservice::faults::delay(200ms));
    auto deleted = std::make_shared<signaturetest::Heard>();
    signatures->DeleteSignature(target, deleted);
    // The list goes away before the service answers. `target` and `deleted` are held by the test
    // and outlive it.
    signatures.reset();
    ASSERT_TRUE(runMainUntil([&] { return deleted->count() > 0; }));
    EXPECT_EQ(deleted->code, 213) << deleted->message;
}

TEST_F(SignatureList, ARefreshWhoseImageRowsAreRefusedFails) {
    // The condition limits the refusal to image rows of one parent type. The signature's own row
    // can be written, so a failure of the refresh can only come from the image.
    world.exec("CREATE TRIGGER refuse BEFORE INSERT ON Attachment WHEN NEW.parentType = 2 BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END");
    world.serve(synced("Pictured", {}, json::array({json{{"id", "att-a"}, {"name", "a.png"}, {"size", 3}}})));
    EXPECT_NE(world.refresh(), 0) << "the signature would show a broken image";
}

TEST_F(SignatureList, AnUploadWhoseIdCannotBeRecordedIsNotReportedAsSynced) {
    auto signatures = world.makeSignatures(false);
    auto local = signatureOf(signatures->CreateSignature("Local"));
    local->Save();
    flushWrites(world.database);
    // Only the write of the item id is refused, and only for "Local". The upload itself succeeds,
    // which leaves the service with an item whose id the device could not record.
    world.exec("CREATE TRIGGER refuse BEFORE UPDATE OF itemID ON ComposeSignature WHEN OLD.title = 'Local' BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END");
    auto heard = world.sync(signatures);
    EXPECT_EQ(heard->count(), 1);
    EXPECT_NE(heard->code, 0) << "the service holds the item, the row does not know it";
    // Without a recorded id the object must go on counting as local, in step with its row.
    EXPECT_TRUE(local->isLocal());
}

TEST_F(SignatureList, ASignatureWhoseFirstSaveWasRefusedIsStoredByTheNext) {
    auto signatures = world.makeSignatures(false);
    // The condition on the title spares other signatures, such as a default one.
    world.exec("CREATE TRIGGER refuse BEFORE INSERT ON ComposeSignature WHEN NEW.title = 'Later' BEGIN "
               "SELECT RAISE(ABORT, 'disk full'); END");
    auto made = signatureOf(signatures->CreateSignature("Later"));
    ASSERT_EQ(made->resources()->AddFile(world.image("l.png", "image"), true), 0);
    made->Save();
    flushWrites(world.database);
    EXPECT_FALSE(world.rowTitled("Later"));
    // The signature and its images have to be stored together or not at all.
    EXPECT_EQ(world.resourceRowCount(), 0) << "the refused row's images went with it";

    world.exec("DROP TRIGGER refuse");
    made->setBody("<p>later</p>");
    // The object must not take the refused save for a done one: this save has to insert the row,
    // since an update would find nothing to change.
    made->Save();
    flushWrites(world.database);
    auto row = world.rowTitled("Later");
    ASSERT_TRUE(row) << "the signature was never stored";
    EXPECT_EQ(row->body, "<p>later</p>");
    // The image was added once, before the refused save, so the second save must store it again
    // from what the object still holds.
    EXPECT_EQ(row->resources, std::vector<std::string>{"l.png"});
}

TEST_F(SignatureList, ADeleteWhoseRowsStayAnswersTheFailure) {
    // A local signature (never sent) and a synced one whose service item is
    // gone: both are deleted here only, and the table refuses.
    world.serve(synced("Synced"));
    ASSERT_EQ(world.refresh(), 0);
    auto signatures = world.makeSignatures(false);
    world.reload(signatures);
    auto local = signatureOf(signatures->CreateSignature("Local"));
    local->Save();
    flushWrites(world.database);
    // Has no condition, so every delete from this table is refused for the rest of the test.
    world.exec("CREATE TRIGGER refuse BEFORE DELETE ON ComposeSignature BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const struct {
        const char* title;
        std::shared_ptr<zorvel_gen::Signature> signature;
    } cases[] = {
        {"Local", local},
        {"Synced", signatures->GetSignature(world.rowTitled("Synced")->itemId)},
    };
    for (const auto& c : cases) {
        // The second signature comes from a lookup that may answer null, which would make the
        // delete below meaningless.
        ASSERT_TRUE(c.signature) << c.title;
        auto deleted = std::make_shared<signaturetest::Heard>();
        signatures->DeleteSignature(c.signature, deleted);
        ASSERT_TRUE(runMainUntil([&] { return deleted->count() > 0; })) << c.title;
        drainMain();
        EXPECT_EQ(deleted->count(), 1) << c.title;
        // The caller must hear that the delete did not take hold, or it would show as gone a
        // signature that is back after the next load.
        EXPECT_NE(deleted->code, 0) << c.title;
        EXPECT_TRUE(world.rowTitled(c.title)) << c.title;
    }
}

// A refused refresh still reloads the list: what another refresh of the
// folder stored meanwhile (the mail module's, after sign-in) is in it, so
// that a new mail gets the signature marked for it.
TEST_F(SignatureList, ARefusedSyncStillReloadsWhatIsStored) {
    auto signatures = world.makeSignatures(false);
    // Loads the list before "Marked" exists, so that it is out of date once the refresh has stored
    // the new row.
    world.reload(signatures);
    world.serve(synced("Marked"));
    ASSERT_EQ(world.refresh(), 0);
    ASSERT_TRUE(world.rowTitled("Marked"));
    const std::string id = world.rowTitled("Marked")->itemId;
    // Writing the table does not change a loaded list. This check makes the last one meaningful:
    // the signature can only appear there through a reload.
    EXPECT_FALSE(signatures->GetSignature(id));
    world.service().script("api", "v1/items/sync", testservice::faults::status(500));
    auto heard = world.sync(signatures);
    EXPECT_NE(heard->code, 0);
    EXPECT_EQ(heard->count(), 1);
    // The sync failed, yet the signature is found: the reload ran in spite of the refusal.
    EXPECT_TRUE(signatures->GetSignature(id));
}

TEST_F(SignatureList, EveryCallbackWaitingForTheListHearsItOnce) {
    struct Counting final : zorvel_gen::BaseCallback {
        int calls = 0;
        void call() override { ++calls; }
    };
    auto signatures = world.makeSignatures(false);
    auto first = std::make_shared<Counting>();
    auto second = std::make_shared<Counting>();
    // Asked before `Init`, so these callbacks have to be kept until the load is done.
    signatures->Ready(first);
    signatures->Ready(second);
    // A null callback is accepted and must not keep the others from being called.
    signatures->Ready(nullptr);
    signatures->Init();
    ASSERT_TRUE(runMainUntil([&] { return first->calls > 0 && second->calls > 0; }));
    // A later reload does not call them again; a late caller hears at once.
    world.reload(signatures);
    // Each callback is let go after its first call, so a reload finds nobody waiting.
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    auto late = std::make_shared<Counting>();
    signatures->Ready(late);
    // The main loop does not run between the request and this check, so the call must be made
    // inside `Ready` itself.
    EXPECT_EQ(late->calls, 1);
}

}  // namespace
