// The signature editor and the signature list over a signed-in account with
// its mail root: the editor gets the local signature's body once its images
// are in the attachment list; a save writes the local row and its
// attachments as one change (all of it, or none when a statement fails)
// and the live list shows it without another call; without a local row the
// first signature is shown and a save makes the local one.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/proxy_model.h"
#include "attachment.h"
#include "compose_signature.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/signature_compose.h"
#include "src/mail_common/file/attachments_kit.h"
#include "src/mail_common/signature/signature.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"
#include "tests/presenters/presenter_world.h"

namespace presenterworld {
namespace {

using mailworld::MailWorld;

const std::string kSignaturePresentersAlice = "alice@quenrak.example";
constexpr const char* kLocalBody = "<p>Regards <img src=\"cid:logo\"></p>";

class EditorScreen final : public zorvel_gen::SignatureComposeInterface {
public:
    explicit EditorScreen(std::shared_ptr<zorvel_gen::SignatureComposeUI>* editor) : editor_(editor) {}
    // The body, and how many images the attachment list held by then.
    void OnLoadSignature(const std::string& body) override {
        const size_t images = *editor_ ? (*editor_)->attachmentsUi()->inlineAttachments().size() : 0;
        log.add("load " + body + " images=" + std::to_string(images));
    }
    Journal log;

private:
    std::shared_ptr<zorvel_gen::SignatureComposeUI>* editor_;
};

// The bodies of the listed signatures, in list order.
std::vector<std::string> bodies(const std::shared_ptr<acd::ProxyModel>& model) {
    std::vector<std::string> out;
    for (uint32_t s = 0; s < model->numberOfSections(); ++s) {
        for (uint32_t r = 0; r < model->numberOfRowsInSection(s); ++r) {
            auto item = std::dynamic_pointer_cast<wan::Signature>(model->objectAtACDIP(makeACDIP(s, r)).objectValue());
            out.push_back(item ? item->body() : "<not a signature>");
        }
    }
    return out;
}

class SignaturePresentersTest : public ::testing::Test {
protected:
    SignaturePresentersTest() {
        world.seed(kSignaturePresentersAlice);
        world.signIn(kSignaturePresentersAlice);
        EXPECT_EQ(world.setUpMailRoot(kSignaturePresentersAlice), 0);
        database = ServiceWorld::database(kSignaturePresentersAlice);
        account = quenrak::test::storedAccount(world.accounts.accountDatabase(), kSignaturePresentersAlice);
        EXPECT_TRUE(account);
        // Whatever the set-up stored is replaced by the rows of each test.
        MailWorld::Exec(database, "DELETE FROM ComposeSignature");
        MailWorld::Exec(database, "DELETE FROM Attachment WHERE parentType = 2");
        store("<p>Work</p>", "sig-1", "Work", false, false);
    }

    // Rows go in through their models, as every writer of the client stores
    // them (row ids from the database's counter).
    int64_t store(const std::string& body, const std::string& itemId, const std::string& title, bool local,
                  bool hasImages) {
        auto row = std::make_shared<wan::MutableComposeSignature>();
        row->setSignature(body);
        row->setItemID(itemId);
        row->setTitle(title);
        row->setIsLocal(local);
        row->setHasAttachments(hasImages);
        row->setTagType(local ? 0 : 1);
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            row->addToContext(database);
            EXPECT_TRUE(row->insertObject(c));
        });
        return static_cast<int64_t>(row->rid());
    }
    void addLocalWithImage() {
        const int64_t rid = store(kLocalBody, "local_signature", "Local", true, true);
        auto image = std::make_shared<wan::MutableAttachment>();
        image->setParentRID(rid);
        image->setParentType(2);
        image->setContentID("logo");
        image->setFileNameInServer("logo.png");
        image->setByteLength(3);
        image->setIsInline(true);
        image->setDownloadStatus(2);
        image->setLocalURL("/tmp/logo.png");
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            image->addToContext(database);
            EXPECT_TRUE(image->insertObject(c));
        });
    }
    std::string value(const std::string& sql) { return MailWorld::ValueOf(database, sql); }
    // Loads the signature into a new editor and waits for the screen.
    void load() {
        editor = zorvel_gen::SignatureComposeUI::CreateInstance(account);
        ASSERT_TRUE(editor);
        editor->AddInterface(screen);
        editor->LoadSignature();
        ASSERT_TRUE(runMainUntil([&] { return screen->log.count("load ") > 0; }));
        drainMain();
    }
    void save(const std::string& body) {
        editor->UpdateSignature(body);
        ServiceWorld::settle(kSignaturePresentersAlice);
    }

    // The attachments kit: the file module and each mail root's signature
    // list.
    ServiceWorld world{[] { wan::InstallAttachmentsKit(); }};
    std::shared_ptr<gem::Context> database;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<zorvel_gen::SignatureComposeUI> editor;
    std::shared_ptr<EditorScreen> screen = std::make_shared<EditorScreen>(&editor);
};

TEST_F(SignaturePresentersTest, TheLocalSignatureReachesTheEditorAfterItsImagesLoad) {
    addLocalWithImage();
    load();
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{std::string("load ") + kLocalBody + " images=1"});
    EXPECT_FALSE(screen->log.offMain());
    EXPECT_EQ(editor->signatureBody(), kLocalBody);

    // A screen that comes after loading hears the body at once.
    std::shared_ptr<zorvel_gen::SignatureComposeUI> none;
    auto later = std::make_shared<EditorScreen>(&none);
    editor->AddInterface(later);
    EXPECT_EQ(later->log.all(), std::vector<std::string>{std::string("load ") + kLocalBody + " images=0"});
}

TEST_F(SignaturePresentersTest, ASaveWritesTheLocalRowWithItsAttachmentsAndTheLiveListShowsIt) {
    addLocalWithImage();
    auto sdk = zorvel_gen::OpenSDK::GetSDK();
    ASSERT_TRUE(sdk);
    auto manager = zorvel_gen::SignatureManager::CreateInstance(sdk->GetUserFromEmail(kSignaturePresentersAlice));
    ASSERT_TRUE(manager);
    auto list = manager->signatureListProxyModel();
    ASSERT_TRUE(list);
    EXPECT_EQ(manager->signatureListProxyModel(), list) << "one list per manager";
    ASSERT_TRUE(runMainUntil([&] { return bodies(list).size() == 2; })) << joined(bodies(list));

    load();
    const std::vector<std::string> saved = {"<p>New <img src=\"cid:logo\"></p>", "<p>Newer <img src=\"cid:logo\"></p>"};
    for (const auto& body : saved) {
        save(body);
        ASSERT_TRUE(runMainUntil([&] {
            const auto shown = bodies(list);
            return std::find(shown.begin(), shown.end(), body) != shown.end();
        })) << joined(bodies(list));
        EXPECT_EQ(bodies(list).size(), 2u) << "the local row is changed, not added";
        EXPECT_EQ(value("SELECT COUNT(*) FROM ComposeSignature WHERE isLocal = 1"), "1");
        EXPECT_EQ(value("SELECT signature || '|' || hasAttachments FROM ComposeSignature WHERE isLocal = 1"),
                  body + "|1");
        EXPECT_EQ(value("SELECT COUNT(*) || '|' || MIN(downloadStatus) || '|' || MIN(contentID) FROM Attachment a "
                        "JOIN ComposeSignature s ON s.rid = a.parentRID WHERE a.parentType = 2 AND s.isLocal = 1"),
                  "1|2|logo");
        EXPECT_EQ(value("SELECT COUNT(*) FROM Attachment WHERE parentType = 2"), "1") << "the former rows are gone";
    }
    EXPECT_EQ(value("SELECT signature FROM ComposeSignature WHERE itemID = 'sig-1'"), "<p>Work</p>");
}

TEST_F(SignaturePresentersTest, ASaveWhoseAttachmentWriteFailsChangesNothing) {
    addLocalWithImage();
    load();
    MailWorld::Exec(database,
                    "CREATE TRIGGER refuse_signature_files BEFORE INSERT ON Attachment WHEN NEW.parentType = 2 "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    screen->log.clear();
    save("<p>Half</p>");
    MailWorld::Exec(database, "DROP TRIGGER refuse_signature_files");

    EXPECT_EQ(value("SELECT signature FROM ComposeSignature WHERE isLocal = 1"), kLocalBody);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Attachment WHERE parentType = 2"), "1") << "the image row is kept";
    // The editor hears that the stored signature is still the old one.
    ASSERT_TRUE(runMainUntil([&] { return screen->log.count("load ") > 0; }));
    drainMain();
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{std::string("load ") + kLocalBody + " images=1"});
}

TEST_F(SignaturePresentersTest, WithoutALocalSignatureTheFirstIsShownAndASaveMakesTheLocalOne) {
    load();
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{"load <p>Work</p> images=0"});

    screen->log.clear();
    save("<p>Mine</p>");
    EXPECT_EQ(value("SELECT signature || '|' || title || '|' || itemID || '|' || user_id || '|' || hasAttachments "
                    "FROM ComposeSignature WHERE isLocal = 1"),
              "<p>Mine</p>|Local|local_signature|" + account->userID() + "|0");
    EXPECT_EQ(value("SELECT signature FROM ComposeSignature WHERE itemID = 'sig-1'"), "<p>Work</p>");
    // The save answers once, with the local signature it made, which the
    // editor now edits.
    ASSERT_TRUE(runMainUntil([&] { return screen->log.count("load ") > 0; }));
    drainMain();
    EXPECT_EQ(screen->log.all(), std::vector<std::string>{"load <p>Mine</p> images=0"});
    EXPECT_EQ(editor->signatureBody(), "<p>Mine</p>");
}

TEST_F(SignaturePresentersTest, ASaveWithoutAnAccountDatabaseStillAnswersOnce) {
    auto lost = quenrak::test::makeAccount("nobody@quenrak.example");
    auto orphan = zorvel_gen::SignatureComposeUI::CreateInstance(lost);
    ASSERT_TRUE(orphan);
    std::shared_ptr<zorvel_gen::SignatureComposeUI> none;
    auto heard = std::make_shared<EditorScreen>(&none);
    orphan->AddInterface(heard);
    orphan->UpdateSignature("<p>x</p>");
    drainMain();
    EXPECT_EQ(heard->log.all(), std::vector<std::string>{"load  images=0"});
}

}  // namespace
}  // namespace presenterworld
