// The preferences' signature pane over a signed-in account: signatures that
// sync writes to the account's table (added, retitled, deleted) show in the
// pane's list while it is open, and the signature being edited stays chosen.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QStringList>
#include <memory>
#include <string>

#include "Biz/App/preferences_signature_pane.h"
#include "UI/Mail/Compose/signature_editor_view.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/start.h"
#include "compose_signature.h"
#include "src/mail_common/file/attachments_kit.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/presenters/presenter_world.h"

namespace biz_signature_pane_test {

using mailworld::MailWorld;
using presenterworld::ServiceWorld;
using quenrak::test::runBizUntil;

const std::string kPaneUser = "paula@quenrak.example";

class SignaturePaneTest : public ::testing::Test {
protected:
    SignaturePaneTest() {
        quenrak::test::webApp();
        world.seed(kPaneUser);
        world.signIn(kPaneUser);
        EXPECT_EQ(world.setUpMailRoot(kPaneUser), 0);
        database = ServiceWorld::database(kPaneUser);
        MailWorld::Exec(database, "DELETE FROM ComposeSignature");
        store("<p>Work</p>", "sig-1", "Work");
        WANACDLoader::loadClassMap();
        bridge::mail::loadMailClassMap();
        bridge::Start();
    }
    ~SignaturePaneTest() override {
        delete pane.widget;
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        bridge::Stop();
        ServiceWorld::settle(kPaneUser);
    }

    // A row as sync stores it: through its model, with the database's row id.
    void store(const std::string& body, const std::string& itemId, const std::string& title) {
        auto row = std::make_shared<wan::MutableComposeSignature>();
        row->setSignature(body);
        row->setItemID(itemId);
        row->setTitle(title);
        row->setTagType(1);
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            row->addToContext(database);
            EXPECT_TRUE(row->insertObject(c));
        });
    }

    QListWidget* list() const { return pane.widget->findChild<QListWidget*>(); }
    QStringList titles() const {
        QStringList out;
        if (auto* shown = list()) {
            for (int row = 0; row < shown->count(); ++row) out << shown->item(row)->data(Qt::AccessibleTextRole).toString();
        }
        return out;
    }
    bool shows(const QStringList& wanted) {
        return runBizUntil([&] { return titles() == wanted; }, 20000);
    }

    ServiceWorld world{[] { wan::InstallAttachmentsKit(); }};
    std::shared_ptr<gem::Context> database;
    biz::SignaturePane pane;
};

TEST_F(SignaturePaneTest, SignaturesThatSyncWritesShowWithoutReopeningAndTheChosenOneStaysChosen) {
    pane = biz::makeSignaturePane(QString::fromStdString(kPaneUser));
    ASSERT_TRUE(pane.widget);
    pane.widget->resize(900, 600);
    pane.widget->show();
    ASSERT_TRUE(list()) << "the pane shows no signature list";
    ASSERT_TRUE(shows({"Work"})) << titles().join(u',').toStdString();
    // The pane's opening sync with the service reads the list again; what
    // is chosen before it ends is not kept (that is the editor's own reload).
    runBizUntil([] { return false; }, 1500);
    list()->setCurrentRow(0);
    auto* editor = pane.widget->findChild<compose::SignatureEditorView*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(runBizUntil([&] { return editor->controller().current() != nullptr; }, 20000));
    const compose::SignatureItem* edited = editor->controller().current().get();

    store("<p>Home</p>", "sig-2", "Home");
    EXPECT_TRUE(shows({"Work", "Home"})) << "an added row: " << titles().join(u',').toStdString();
    EXPECT_EQ(list()->currentRow(), 0) << "the signature being edited is no longer chosen";
    // It is edited on the object the list now holds.
    EXPECT_TRUE(runBizUntil([&] { return editor->controller().current().get() != edited; }, 20000));
    EXPECT_EQ(editor->controller().current()->title(), "Work");

    MailWorld::Exec(database, "UPDATE ComposeSignature SET title = 'At home' WHERE itemID = 'sig-2'");
    EXPECT_TRUE(shows({"Work", "At home"})) << "a retitled row: " << titles().join(u',').toStdString();

    MailWorld::Exec(database, "DELETE FROM ComposeSignature WHERE itemID = 'sig-1'");
    EXPECT_TRUE(shows({"At home"})) << "a deleted row: " << titles().join(u',').toStdString();
}

}  // namespace biz_signature_pane_test
