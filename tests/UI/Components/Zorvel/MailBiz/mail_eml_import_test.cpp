/*
 * Drives the import of a mail file through a fake view and a fake environment, and checks what is
 * shown, in which order, and when the temporary mail is deleted. The environment's start function
 * only stores the two callbacks, so each test decides when and how the import answers, even after
 * the import object is gone. The import works by its lifetime: destroying it cancels a running
 * conversion or deletes the mail a finished one produced.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_eml_import.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "bridge/mail/mail_class_map.h"
#include "mail.h"

namespace mail_eml_import_test {

// Writes the calls of its three methods into one list, so a comparison checks their order too, for
// instance that the cover goes before the mail is shown.
class FakeView final : public kvm::MailEmlImportView {
public:
    void setCoverShown(bool shown) override { calls << (shown ? "cover" : "uncover"); }
    void showFailure(const QString& text) override { calls << "failure:" + text; }
    void showMail(const WANMail& mail) override { calls << "mail:" + mail.itemID(); }
    QStringList calls;
};

// Holds the callbacks of the last start, plus a count that reveals a second one. Both callbacks
// are empty until start has run.
struct PendingImport {
    std::function<void(const WANMail&)> done;
    std::function<void()> failed;
    int starts = 0;
};

WANMail importedMail(const std::string& id) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id);
    return WANMail(row);
}

// The lambdas keep references to both arguments, so these must outlive the import. No cancel
// function is set here; a test that counts cancellations adds its own.
kvm::MailEmlImportEnvironment environmentOf(PendingImport& pending, QStringList& deleted) {
    kvm::MailEmlImportEnvironment e;
    e.start = [&pending](std::function<void(const WANMail&)> done, std::function<void()> failed) {
        ++pending.starts;
        pending.done = std::move(done);
        pending.failed = std::move(failed);
    };
    e.deleteLocalMail = [&deleted](const WANMail& mail) { deleted << mail.itemID(); };
    return e;
}

TEST(MailEmlImportTest, TheCoverGoesWhenTheImportEndsEitherWay) {
    bridge::mail::loadMailClassMap();
    const QString failure = kvm::MailEmlImport::failureText();
    EXPECT_NE(failure, QStringLiteral("mail.eml.import.failed"));  // the string table has it
    struct Case {
        const char* what;
        std::function<void(PendingImport&)> answer;
        QStringList calls;
        QStringList deletedAfter;
    };
    // A null mail counts as a failure and shows the same text. Where the failure comes first, the
    // late mail changes neither the calls nor the list of deletions.
    const Case cases[] = {
        {"imported", [](PendingImport& p) { p.done(importedMail("tmp-1")); }, {"cover", "uncover", "mail:tmp-1"},
         {"tmp-1"}},
        {"failed", [](PendingImport& p) { p.failed(); }, {"cover", "uncover", "failure:" + failure}, {}},
        {"no mail", [](PendingImport& p) { p.done(WANMail()); }, {"cover", "uncover", "failure:" + failure}, {}},
        // A second answer is not taken.
        {"failed, then a mail",
         [](PendingImport& p) {
             p.failed();
             p.done(importedMail("late"));
         },
         {"cover", "uncover", "failure:" + failure},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeView view;
        PendingImport pending;
        QStringList deleted;
        {
            // The inner block ends the import's life before the last check, because deletion is
            // tied to its destruction.
            kvm::MailEmlImport import(view, environmentOf(pending, deleted));
            import.start();
            import.start();  // running: not started again
            EXPECT_EQ(pending.starts, 1);
            EXPECT_EQ(view.calls, QStringList{"cover"});
            EXPECT_TRUE(import.isRunning());
            c.answer(pending);
            EXPECT_EQ(view.calls, c.calls);
            EXPECT_FALSE(import.isRunning());
            // While the import lives, the shown mail must stay in the local store, so nothing is
            // deleted yet.
            EXPECT_TRUE(deleted.isEmpty());
        }
        EXPECT_EQ(deleted, c.deletedAfter);
    }
}

// The window can close while the core still converts: the import is
// cancelled, and a temporary mail that comes all the same is deleted at
// once, never shown.
TEST(MailEmlImportTest, AnImportWhoseOwnerWentIsCancelledAndItsLateMailDeleted) {
    struct Case {
        const char* what;
        std::function<void(PendingImport&)> answer;
        QStringList deleted;
    };
    // Only an answer that carries a mail leaves something to delete; a failure or a null mail does
    // not.
    const Case cases[] = {
        {"a late mail", [](PendingImport& p) { p.done(importedMail("tmp-2")); }, {"tmp-2"}},
        {"a late failure", [](PendingImport& p) { p.failed(); }, {}},
        {"a late empty answer", [](PendingImport& p) { p.done(WANMail()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeView view;
        PendingImport pending;
        QStringList deleted;
        int cancels = 0;
        {
            auto environment = environmentOf(pending, deleted);
            environment.cancel = [&cancels] { ++cancels; };
            // Destroyed at the end of this block while still running, which is what triggers the
            // single cancel.
            kvm::MailEmlImport import(view, std::move(environment));
            import.start();
        }
        EXPECT_EQ(cancels, 1);
        // The callbacks run after the import is gone, so they must not touch it or the view. The
        // call list still holds only the first "cover".
        c.answer(pending);
        EXPECT_EQ(view.calls, QStringList{"cover"});
        EXPECT_EQ(deleted, c.deleted);
    }
    // A finished import is not cancelled when it goes.
    FakeView view;
    PendingImport pending;
    QStringList deleted;
    int cancels = 0;
    {
        auto environment = environmentOf(pending, deleted);
        environment.cancel = [&cancels] { ++cancels; };
        kvm::MailEmlImport import(view, std::move(environment));
        import.start();
        pending.done(importedMail("tmp-3"));
    }
    // The answer came before the block ended, so destruction had nothing to cancel and only
    // deleted the mail it had shown.
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(deleted, QStringList{"tmp-3"});
}

}  // namespace mail_eml_import_test
