// The signature's inline images: what the business layer reads for an
// account and hands on (the signature's inline attachments, parent type 2,
// resolved without a host mail), when it stops, and the account's table
// in the inline-image registry: one per account, replaced by the next
// load, so a later signature never shows an earlier one's pictures.
#include <gtest/gtest.h>

#include <QStringList>

#include "Biz/Layer/biz_layer.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_sources.h"
#include "UI/Components/Zorvel/H5/kvm_signature_inline_images.h"
#include "tests/Biz/biz_test_app.h"

namespace signature_images_test {

using biz::BizLayer;
using Image = BizLayer::SignatureImage;

// A core whose steps all do nothing, for tests that call loadSignature without ever starting the
// layer. setupUserData drops its callback, so a layer started over this core would never hear that
// the user data is ready.
class NoCore final : public BizLayer::Core {
public:
    void installKits() override {}
    void createEntrance() override {}
    void injectLoggerAndRobot() override {}
    void switchEnvironment(int) override {}
    void initialize(const QString&, const QString&, const QString&) override {}
    void setAuthInfo(const QString&, const QString&) override {}
    void loadClassMap() override {}
    void setSyncConfig(const BizLayer::SyncConfig&) override {}
    void configure(const QString&, const QString&, bool) override {}
    void setCrawlPolicy(const BizLayer::CrawlPolicy&) override {}
    void setupUserData(std::function<void()>) override {}
    void crawlOnFolderSync(bool) override {}
    void checkForNewCrashes() override {}
};

// Just the address is set, so nothing else can tell ann from bob in these tests.
WANAccount account(const QString& email) {
    WANMutableAccount made;
    made.setEmail(email);
    return made;
}

WANAttachment inlineFile(const QString& contentId) {
    WANMutableAttachment row;
    row.setContentID(contentId);
    row.setFileNameInServer(contentId + QStringLiteral(".png"));
    return row;
}

// The store of one account's signature, recording what was asked.
struct FakeSignatureStore {
    // The seams read these fields when they are called, not when they are built, so a test can
    // change them between two loads of the same layer. They hold a pointer to this store, which
    // must therefore stay in place and outlive its use by the layer.
    bool hasSignature = true;
    bool hasAttachments = true;
    QList<WANAttachment> attachments;
    QStringList calls;
    // One entry per publish call, so the size counts the calls and an empty entry means that no
    // pictures were published.
    QList<QList<Image>> published;

    // With realPublish the images go to the account's real table and "published" stays empty.
    BizLayer::SignatureImages seams(bool realPublish = false) {
        BizLayer::SignatureImages s;
        s.readSignature = [this](const WANAccount& a) {
            calls << QStringLiteral("read %1").arg(a.email());
            // A default-built signature stands for an account that has none.
            if (!hasSignature) return WANComposeSignature();
            WANMutableComposeSignature signature;
            // The flag is set apart from the attachment list, so the two can disagree.
            signature.setHasAttachments(hasAttachments);
            return WANComposeSignature(signature);
        };
        s.queryAttachments = [this](const WANAccount& a, qint64 parent, qint32 parentType, qint32 kind) {
            calls << QStringLiteral("query %1 %2 %3 %4").arg(a.email()).arg(parent).arg(parentType).arg(kind);
            return attachments;
        };
        s.inlineImages = [this](const WANAccount&, const QList<WANAttachment>& rows) {
            QList<Image> images;
            for (const auto& row : rows) {
                // Logged per row, so a call with no rows leaves no trace in "calls".
                calls << QStringLiteral("resolve %1").arg(row.contentID());
                images.push_back({QStringLiteral("cid:") + row.contentID(),
                                  QUrl(QStringLiteral("file:///sig/%1.png").arg(row.contentID()))});
            }
            return images;
        };
        if (realPublish) {
            s.publish = zorvel::setAccountSignatureImages;
        } else {
            // The whole list is appended as one element, even when it is empty.
            s.publish = [this](const WANAccount&, const QList<Image>& images) { published << images; };
        }
        return s;
    }
};

TEST(SignatureImages, TheLoadReadsTheSignaturesInlineFilesAndStopsWhereThereAreNone) {
    struct Case {
        const char* name;
        bool hasSignature;
        bool hasAttachments;
        QStringList stored;  // content ids of the stored inline files
        QStringList calls;
        QList<Image> published;
    };
    // The first two cases keep a file in the store although none may be read: a load that
    // overlooked the missing signature or the false flag would log a query and fail.
    const QList<Case> cases{
        {"no signature", false, true, {"a"}, {"read ann@x.test"}, {}},
        {"no files", true, false, {"a"}, {"read ann@x.test"}, {}},
        {"flag but nothing stored", true, true, {}, {"read ann@x.test", "query ann@x.test 0 2 0"}, {}},
        {"two pictures",
         true,
         true,
         {"logo@s", "seal@s"},
         {"read ann@x.test", "query ann@x.test 0 2 0", "resolve logo@s", "resolve seal@s"},
         {{"cid:logo@s", QUrl("file:///sig/logo@s.png")}, {"cid:seal@s", QUrl("file:///sig/seal@s.png")}}},
    };
    quenrak::test::bizApp();
    NoCore core;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeSignatureStore store;
        store.hasSignature = k.hasSignature;
        store.hasAttachments = k.hasAttachments;
        for (const QString& id : k.stored) store.attachments << inlineFile(id);
        // Empty identity and hooks are enough, as start() is never called.
        BizLayer layer(core, {}, {});
        layer.setSignatureImages(store.seams());
        layer.loadSignature(account(QStringLiteral("ann@x.test")));
        // The whole sequence is compared, so an extra query or a changed order fails too.
        EXPECT_EQ(store.calls, k.calls);
        // Every load with an account settles the account's pictures, none
        // when the signature has none.
        ASSERT_EQ(store.published.size(), 1);
        EXPECT_EQ(store.published.front(), k.published);
    }
}

TEST(SignatureImages, NoAccountLoadsNothing) {
    quenrak::test::bizApp();
    NoCore core;
    FakeSignatureStore store;
    BizLayer layer(core, {}, {});
    layer.setSignatureImages(store.seams());
    layer.loadSignature(std::nullopt);
    // An account without an address counts as no account: not even its signature is read, and
    // nothing is published that could replace a table.
    layer.loadSignature(WANAccount());
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_TRUE(store.published.isEmpty());
    // Without seams (a shell that installed none) a load is harmless too.
    BizLayer bare(core, {}, {});
    // Nothing is asserted after this call; the test passes if it returns normally.
    bare.loadSignature(account(QStringLiteral("ann@x.test")));
}

TEST(SignatureImages, EachAccountKeepsTheTableOfItsLastSignatureOnly) {
    quenrak::test::bizApp();
    // The registry is shared by the whole process, so tables left here would be seen by later
    // tests.
    auto& registry = zorvel::InlineImageSourceRegistry::shared();
    NoCore core;
    FakeSignatureStore store;
    BizLayer layer(core, {}, {});
    layer.setSignatureImages(store.seams(true));
    const WANAccount ann = account(QStringLiteral("ann@x.test"));
    const WANAccount bob = account(QStringLiteral("bob@x.test"));

    store.attachments = {inlineFile("logo@s")};
    layer.loadSignature(ann);
    store.attachments = {inlineFile("seal@s")};
    layer.loadSignature(bob);
    auto annTable = zorvel::accountSignatureImages(ann);
    ASSERT_TRUE(annTable);
    EXPECT_TRUE(registry.contains(annTable->token()));
    // The lookup takes no account, so the two accounts need different content ids for the test to
    // tell whose table answered.
    EXPECT_EQ(registry.sourceURLForCid("cid:logo@s"), QUrl("file:///sig/logo@s.png"));
    EXPECT_EQ(registry.sourceURLForCid("cid:seal@s"), QUrl("file:///sig/seal@s.png"));
    // The same account under another spelling of its address.
    EXPECT_EQ(zorvel::accountSignatureImages(account(QStringLiteral("Ann@X.test"))), annTable);

    // Ann chooses another signature: her old picture is gone, Bob's stays.
    store.attachments = {inlineFile("badge@s")};
    layer.loadSignature(ann);
    // annTable is still the table of the first load, so its token shows that the load replaced
    // that table instead of adding to it.
    EXPECT_FALSE(registry.contains(annTable->token()));
    EXPECT_TRUE(registry.sourceURLForCid("cid:logo@s").isEmpty());
    EXPECT_EQ(registry.sourceURLForCid("cid:badge@s"), QUrl("file:///sig/badge@s.png"));
    EXPECT_EQ(registry.sourceURLForCid("cid:seal@s"), QUrl("file:///sig/seal@s.png"));

    // Then one without pictures: she has none left.
    store.hasAttachments = false;
    // The store still holds the badge row, but the false flag ends the load before the query, and
    // the empty list it publishes removes the table.
    layer.loadSignature(ann);
    EXPECT_FALSE(zorvel::accountSignatureImages(ann));
    EXPECT_TRUE(registry.sourceURLForCid("cid:badge@s").isEmpty());
    EXPECT_EQ(registry.sourceURLForCid("cid:seal@s"), QUrl("file:///sig/seal@s.png"));

    // An empty list set directly removes Bob's table as well, which leaves neither account's
    // pictures in the shared registry.
    zorvel::setAccountSignatureImages(bob, {});
    EXPECT_TRUE(registry.sourceURLForCid("cid:seal@s").isEmpty());
}

}  // namespace signature_images_test
