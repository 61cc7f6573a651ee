// The module's login set-up and signature operations against the local test
// service: a login makes the five local folders once, brings the service's
// signatures, and writes the default web-mail link only while the account
// has no signature text; the local signature is one row whose files are
// replaced; every list and look-up answers once.
#include <atomic>

#include <gtest/gtest.h>

#include "compose_signature.h"
#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/account/account_observers.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;

// The `ModuleWorld` member is built before the constructor body runs, so the body can already
// change its database. The body removes the five local folder rows, which means that any such row
// a test finds was written by a login.
class MailModuleLogin : public ::testing::Test {
protected:
    MailModuleLogin() {
        // The signature items of the item sync, as the attachments kit
        // registers them in the application.
        static auto* signatureEntities = new wan::SignatureSyncEntityFactory();
        // The factory is a function-local static that is made once per process and not deleted
        // here, so each test registers the same pointer again and it stays valid after the fixture
        // is gone.
        wan::ISyncEntityFactory::Register("signature", signatureEntities);
        auto context = wan::SDKContext::sharedInstance();
        // The context is shared by the whole process, so both values are kept and put back by the
        // destructor. Otherwise the later tests of the same run would see "Linux-x86_64" and
        // "Quenrak".
        savedModel = context->GetConfigValue(7);
        savedName = context->GetConfigValue(8);
        context->SetConfigValue(7, "Linux-x86_64");
        context->SetConfigValue(8, "Quenrak");
        // As a database the mail kit has not prepared yet.
        w.world.exec("DELETE FROM Folder WHERE isLocalFolder = 1 AND type IN (1, 2, 7, 9, 11)");
    }
    ~MailModuleLogin() override {
        wan::SDKContext::sharedInstance()->SetConfigValue(7, savedModel);
        wan::SDKContext::sharedInstance()->SetConfigValue(8, savedName);
    }

    // Writes straight into the service's state. The account's own table stays as it was until a
    // login syncs the item, so a test must call this before `login()`.
    void serveSignature(const std::string& title, const std::string& html) {
        w.world.state([&](quenrak::testservice::StateData& d) {
            return d.signatures.put(d.items, mailworld::kEmail,
                                    {{"signatureTitle", title}, {"bodyHTML", html}, {"date", 1700000000000}});
        });
    }
    // Logs in and waits until the refresh and the writes after it are done.
    void login() {
        // Counts the requests before the login, so that the wait below looks only at new ones. In
        // a test that logs in twice, the first login's sync request would otherwise end the second
        // wait at once.
        const size_t before = w.world.world.service.requests().size();
        w.module->loginObserver()->OnLoginSuccess(w.world.account);
        // A request in the list shows that the sync reached the service, not that its answer is
        // stored, which is why the settling loop has to follow.
        EXPECT_TRUE(runMainUntil([&] {
            for (size_t i = before; i < w.world.world.service.requests().size(); ++i) {
                if (w.world.world.service.requests()[i].path == "v1/items/sync") return true;
            }
            return false;
        }));
        // The refresh stores its items, then the default step reads and
        // writes: wait until the table stops changing.
        std::string last;
        // Ends after three reads in a row that equal the one before. If the text turns to X, the
        // reads X, X, X, X give settled 0, 1, 2, 3; a change in between starts the count again.
        // Flushing and draining come before each read so that queued work can show up in it.
        for (int settled = 0; settled < 3;) {
            quenrak::test::flushWrites(w.world.database);
            quenrak::test::drainMain();
            const std::string now = w.world.value("SELECT group_concat(title || signature) FROM ComposeSignature");
            settled = now == last ? settled + 1 : 0;
            last = now;
            // The condition is never true, so this simply runs the main queue for about 20
            // milliseconds and gives pending answers time to arrive. The result is of no interest.
            if (settled < 3) runMainUntil([] { return false; }, std::chrono::milliseconds(20));
        }
    }
    std::string localSignature() { return w.world.value("SELECT signature FROM ComposeSignature WHERE isLocal = 1"); }

    ModuleWorld w;
    std::string savedModel, savedName;
};

// Covers a first login on a database without local folders and a second one on the finished state.
TEST_F(MailModuleLogin, ALoginMakesTheLocalFoldersOnceAndBringsTheServiceSignatures) {
    serveSignature("Work", "<p>Regards</p>");
    login();
    // Ordering by rid makes the comparison cover the order in which the rows were stored as well
    // as their fields. Only type 11 has `hasMore` set.
    const auto folders = w.world.rows(
        "SELECT type, folderID, name, path, ancestorType, isLocalFolder, hasMore FROM Folder WHERE type IN "
        "(1, 2, 7, 9, 11) ORDER BY rid");
    const std::vector<std::vector<std::string>> expected = {
        {"1", "localIDForRecentReadFolder", "localNameForRecentReadFolder", "localNameForRecentReadFolder/", "1", "1", "0"},
        {"2", "localIDForFlagFolder", "localNameForFlagFolder", "localNameForFlagFolder/", "2", "1", "0"},
        {"7", "localIDForOutbox", "localNameForOutbox", "localNameForOutbox/", "7", "1", "0"},
        {"9", "localIDForMailInComposing", "localNameForMailInComposing", "localNameForMailInComposing/", "9", "1", "0"},
        {"11", "localIDForGlobalUnread", "localNameForGlobalUnread", "localNameForGlobalUnread/", "11", "1", "1"},
    };
    EXPECT_EQ(folders, expected);
    EXPECT_EQ(w.world.value("SELECT signature FROM ComposeSignature WHERE title = 'Work'"), "<p>Regards</p>");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM ComposeSignature WHERE isLocal = 1"), "0")
        << "the service's signature has text: no default";

    // A second login changes nothing.
    w.world.exec("UPDATE Folder SET name = 'renamed' WHERE type = 7");
    // The changed name works as a marker: had the login deleted and remade the row, or written
    // over it, the count would still be 5 but the name would be "localNameForOutbox" again.
    login();
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Folder WHERE type IN (1, 2, 7, 9, 11)"), "5");
    EXPECT_EQ(w.world.value("SELECT name FROM Folder WHERE type = 7"), "renamed");
}

// Goes through the states of the local text in turn: no row, a row with empty text, and a row with
// text of its own.
TEST_F(MailModuleLogin, TheDefaultLinkIsWrittenOnlyWhileTheSignatureIsEmpty) {
    login();
    // The link target is taken from the service's own table of base URLs, so the expectation
    // follows whatever address the service uses.
    const std::string webmail = w.world.world.service.baseUrls().at("webmail");
    EXPECT_EQ(localSignature(), "<a href=\"" + webmail + "\">from Quenrak Linux</a>");

    // An empty text gets the default again; any text is kept.
    w.module->updateSignature(w.world.account, "", {});
    // The row exists by now, so this login shows that the empty text decides, not the absence of a
    // row.
    login();
    EXPECT_EQ(localSignature(), "<a href=\"" + webmail + "\">from Quenrak Linux</a>");
    w.module->updateSignature(w.world.account, "Mine", {});
    login();
    EXPECT_EQ(localSignature(), "Mine");

    struct Case {
        const char* model;
        const char* text;
    };
    // The model is cut at its dash: "abc-def" gives "abc", just as "Linux-x86_64" gave "Linux"
    // above. With nothing before the dash, as in "-lead", or with no dash at all, the whole model
    // is used.
    for (const Case c : {Case{"abc-def", "from Quenrak abc"}, Case{"-lead", "from Quenrak -lead"},
                         Case{"plain", "from Quenrak plain"}}) {
        wan::SDKContext::sharedInstance()->SetConfigValue(7, c.model);
        // Searching for the text between ">" and "<" checks the whole link text: "from Quenrak
        // abc-def" would not match "from Quenrak abc<".
        EXPECT_NE(wan::MailModule::DefaultSignature(wan::SDKContext::sharedInstance(), w.world.account)
                      .find(std::string(">") + c.text + "<"),
                  std::string::npos)
            << c.model;
    }
}

// Saves the signature three times, with two files, one file and none, and checks that nothing of
// an earlier save remains.
TEST_F(MailModuleLogin, TheLocalSignatureIsOneRowWithItsFilesReplaced) {
    // Sets only the name and the parent type. The parent's rid is left unset, so the query by
    // `parentRID` below passes only if saving ties the file to the signature row.
    auto file = [](const std::string& name) {
        auto a = std::make_shared<wan::MutableAttachment>();
        a->setFileNameInServer(name);
        a->setParentType(2);
        return a;
    };
    w.module->updateSignature(w.world.account, "One", {file("a.png"), file("b.png")});
    // Writes are queued, so each update is flushed before the table is read or the next update is
    // made.
    quenrak::test::flushWrites(w.world.database);
    w.module->updateSignature(w.world.account, "Two", {file("c.png")});
    quenrak::test::flushWrites(w.world.database);
    EXPECT_EQ(w.world.rows("SELECT title, itemID, signature, hasAttachments FROM ComposeSignature WHERE isLocal = 1"),
              (std::vector<std::vector<std::string>>{{"Local", "local_signature", "Two", "1"}}));
    const std::string rid = w.world.value("SELECT rid FROM ComposeSignature WHERE isLocal = 1");
    EXPECT_EQ(w.world.rows("SELECT fileNameInServer FROM Attachment WHERE parentType = 2 AND parentRID = " + rid),
              (std::vector<std::vector<std::string>>{{"c.png"}}));
    // An empty file list means "no files", not "leave the files alone": the flag goes to 0 and
    // c.png is removed. The count below ignores `parentRID`, so a file left under another parent
    // row would be noticed too.
    w.module->updateSignature(w.world.account, "Three", {});
    quenrak::test::flushWrites(w.world.database);
    EXPECT_EQ(w.world.value("SELECT hasAttachments FROM ComposeSignature WHERE isLocal = 1"), "0");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Attachment WHERE parentType = 2"), "0");
}

TEST_F(MailModuleLogin, SignatureLookUpsAnswerOnceEvenWithoutARow) {
    std::atomic<int> calls{0};
    // Starts at a value the look-up cannot give here, so the 0 checked below must come from the
    // callback.
    size_t found = 99;
    w.module->getSignatures(w.world.account, true, [&](const std::vector<std::shared_ptr<wan::ComposeSignature>>& rows) {
        found = rows.size();
        calls++;
    });
    ASSERT_TRUE(runMainUntil([&] { return calls > 0; }));
    EXPECT_EQ(found, 0u);

    std::atomic<int> byId{0};
    // Starts as a real object for the same reason: only a callback that passes null can make the
    // last check hold.
    std::shared_ptr<wan::ComposeSignature> row = std::make_shared<wan::MutableComposeSignature>();
    w.module->getSignaturesById(w.world.account, "nope", [&](const std::shared_ptr<wan::ComposeSignature>& r) {
        row = r;
        byId++;
    });
    ASSERT_TRUE(runMainUntil([&] { return byId > 0; }));
    EXPECT_EQ(row, nullptr);

    // Another protocol never asks the service: the table, at once.
    w.module->updateSignature(w.world.account, "Local text", {});
    quenrak::test::flushWrites(w.world.database);
    // The copy keeps the account's email and differs only in its protocol, so it reads the same
    // stored row.
    auto other = w.world.account->mutableCopy();
    other->setEmailProtocolType(1);
    const size_t requests = w.world.world.service.requests().size();
    std::atomic<int> all{0};
    w.module->getSignatures(other, false, [&](const std::vector<std::shared_ptr<wan::ComposeSignature>>& rows) {
        found = rows.size();
        all++;
    });
    ASSERT_TRUE(runMainUntil([&] { return all > 0; }));
    // The wait above stops at the first answer. Draining the main queue lets a second one arrive,
    // which would make the count 2.
    quenrak::test::drainMain();
    EXPECT_EQ(all, 1);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(w.world.world.service.requests().size(), requests);
    // This read returns the row directly, without a callback, and gives null when there is none,
    // hence the check before its text is used.
    ASSERT_NE(w.module->readSignature(w.world.account), nullptr);
    EXPECT_EQ(w.module->readSignature(w.world.account)->signature(), "Local text");
}

}  // namespace
