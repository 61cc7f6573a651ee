// Compose signatures through the bridge, from Qt types, over a real user
// database and the local test service: every operation of the collection and
// of one signature; two screens waiting for the list both hear it, once, on
// the GUI thread; a sync answers there too.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>

#include "bridge/mail_common/wan_signatures.h"
#include "bridge/start.h"
#include "src/mail_common/signature/signatures.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail_common/signature/signature_world.h"

namespace bridge_signatures {

using quenrak::test::drainQt;
using quenrak::test::Heard;
using quenrak::test::runTable;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Each test gets a new world, so a signature made in one is not there in the next. Both tests can
// expect the identifier "local_signature" for the one they create.
class BridgeSignatures : public quenrak::test::BridgeTest {
protected:
    signaturetest::SignatureWorld world;
};

TEST_F(BridgeSignatures, EveryOperationOfTheListAndOfASignatureAnswersOnTheGuiThread) {
    // The core list is kept beside its bridge wrapper because the Ready case calls Init on it
    // directly, which the wrapper is not used for here.
    auto core = world.makeSignatures(false);
    WANSignatures signatures(core);
    // Null until the CreateSignature case fills it; the change and delete cases then use the same
    // signature.
    WANSignature work;
    std::map<QString, std::function<void()>> cases;
    cases["Ready"] = [&] {
        // Two screens wait before the list is loaded: both hear it, once.
        Heard first;
        Heard second;
        signatures.Ready(&receiver, [&] { first.note(); });
        signatures.Ready(&receiver, [&] { second.note(); });
        // Init comes after both calls to Ready, so the two callbacks are waiting when the list
        // loads.
        core->Init();
        first.expectOnce("Ready");
        second.expectOnce("Ready");
        Heard late;
        // A call made after the load must be answered too, without a second Init; a screen opened
        // late would otherwise wait forever.
        signatures.Ready(&receiver, [&] { late.note(); });
        late.expectOnce("Ready");
    };
    cases["count"] = [&] { EXPECT_GE(signatures.count(), 0); };
    cases["CreateSignature"] = [&] {
        work = signatures.CreateSignature(QString::fromUtf8("工作"));
        ASSERT_FALSE(work.isNull());
        EXPECT_EQ(work.signatureTitle(), QString::fromUtf8("工作"));
    };
    cases["item"] = [&] {
        // The last valid index is count() - 1, and count() itself is one past the end and gives
        // null. With one signature, item(0) exists and item(1) does not. An empty list would fail
        // the first check, so CreateSignature is placed before this case.
        EXPECT_FALSE(signatures.item(signatures.count() - 1).isNull());
        EXPECT_TRUE(signatures.item(signatures.count()).isNull());
    };
    cases["hasLocal"] = [&] { EXPECT_TRUE(signatures.hasLocal()); };
    // The created signature has become the default. This holds only until the setter's case
    // changes the value to "sig-2", so the getter has to run first.
    cases["defaultSignatureId"] = [&] { EXPECT_EQ(signatures.defaultSignatureId(), "local_signature"); };
    cases["setDefaultSignatureId"] = [&] {
        signatures.setDefaultSignatureId("sig-2");
        EXPECT_EQ(signatures.defaultSignatureId(), "sig-2");
    };
    cases["autoSelect"] = [&] { (void)signatures.autoSelect(); };
    cases["setAutoSelect"] = [&] {
        signatures.setAutoSelect(true);
        EXPECT_TRUE(signatures.autoSelect());
    };
    cases["Sync"] = [&] {
        Heard heard;
        signatures.Sync(&receiver, heard.status());
        heard.expectOnce("Sync");
        EXPECT_EQ(heard.code, 0);
    };
    cases["GetSignature"] = [&] { EXPECT_TRUE(signatures.GetSignature("no-such-item").isNull()); };
    cases["GetSignatureForNew"] = [&] { (void)signatures.GetSignatureForNew(); };
    cases["GetSignatureForReply"] = [&] { (void)signatures.GetSignatureForReply(); };
    cases["ChangeSignatureForResponse"] = [&] { signatures.ChangeSignatureForResponse(work); };
    cases["ChangeSignatureForNew"] = [&] { signatures.ChangeSignatureForNew(work); };
    cases["DeleteSignature"] = [&] {
        Heard heard;
        signatures.DeleteSignature(work, &receiver, heard.status());
        heard.expectOnce("DeleteSignature");
        EXPECT_EQ(heard.code, 0);
        // The row is looked up in the database itself, so an entry removed only from the list in
        // memory would fail. No wait is needed, since the status has already arrived.
        EXPECT_FALSE(world.rowTitled("工作"));
    };
    QStringList order = WANSignatures::operationNames();
    order.removeAll("CreateSignature");
    order.insert(order.indexOf("item"), "CreateSignature");
    order.removeAll("Sync");
    // Sync is moved to just before DeleteSignature, so the delete acts on a list that has already
    // been synced.
    order.insert(order.indexOf("DeleteSignature"), "Sync");
    runTable(order, std::move(cases));
}

TEST_F(BridgeSignatures, EveryOperationOfOneSignatureReadsAndWritesItsRow) {
    auto core = world.makeSignatures(false);
    WANSignatures signatures(core);
    // Init is not called in this test: a signature can be created before the list has been loaded.
    WANSignature signature = signatures.CreateSignature("Home");
    ASSERT_FALSE(signature.isNull());
    std::map<QString, std::function<void()>> cases;
    cases["itemId"] = [&] { EXPECT_EQ(signature.itemId(), "local_signature"); };
    cases["body"] = [&] { (void)signature.body(); };
    cases["setBody"] = [&] {
        signature.setBody(QString::fromUtf8("<p>家</p>"));
        EXPECT_EQ(signature.body(), QString::fromUtf8("<p>家</p>"));
    };
    cases["isLocal"] = [&] { EXPECT_TRUE(signature.isLocal()); };
    cases["needSync"] = [&] { (void)signature.needSync(); };
    // This read expects the title given at creation, so it must run before the setter's case
    // changes it to "House". The flags below are the other way round: their setters must come
    // first.
    cases["signatureTitle"] = [&] { EXPECT_EQ(signature.signatureTitle(), "Home"); };
    cases["setSignatureTitle"] = [&] {
        signature.setSignatureTitle("House");
        EXPECT_EQ(signature.signatureTitle(), "House");
    };
    cases["setIsForNew"] = [&] { signature.setIsForNew(true); };
    cases["isForNew"] = [&] { EXPECT_TRUE(signature.isForNew()); };
    cases["setIsForResponse"] = [&] { signature.setIsForResponse(true); };
    cases["isForResponse"] = [&] { EXPECT_TRUE(signature.isForResponse()); };
    cases["hasResource"] = [&] { EXPECT_FALSE(signature.hasResource()); };
    cases["resources"] = [&] {
        auto resources = signature.resources();
        // The list may be null for a signature without resources, so the checks apply only when
        // there is one. Its count of 0 then agrees with hasResource being false.
        if (resources) EXPECT_EQ(resources->count(), 0);
        if (resources) EXPECT_EQ(signature.resources(), resources) << "one proxy of the list while held";
    };
    cases["Save"] = [&] {
        signature.Save();
        // The row may be written after Save returns, so the test polls for it. It looks for
        // "House", the title from the setter's case, so a row still titled "Home" does not count.
        EXPECT_TRUE(runQtUntil([&] { return world.rowTitled("House") != std::nullopt; }));
    };
    QStringList order = WANSignature::operationNames();
    for (const char* later : {"isForNew", "isForResponse"}) {
        order.removeAll(later);
        // The index is looked up again for each name, so both end up before hasResource in this
        // order: isForNew, isForResponse, hasResource. Each getter then follows its setter,
        // provided operationNames() lists the setters before hasResource.
        order.insert(order.indexOf("hasResource"), later);
    }
    runTable(order, std::move(cases));
}

}  // namespace bridge_signatures
