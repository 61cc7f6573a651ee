// Attachments through the bridge, from Qt types, over a real user database
// and the local test service: every operation of the attachment item, the
// collection, the file module and the preview addresses; download progress
// and completions reach the receiver on the GUI thread only, and nothing
// reaches a receiver that is gone; a request that cannot start answers once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>

#include "bridge/mail_common/wan_attachments.h"
#include "bridge/start.h"
#include "src/mail_common/attachment/attachment_item.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/attachment/download_attachment_task.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail_common/attachment/attachment_world.h"

namespace bridge_attachments {

using quenrak::test::drainQt;
using quenrak::test::runTable;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// An operation's answers, and the progress reports of a download.
struct Heard : quenrak::test::Heard {
    // Kept apart from the inherited count: a download may report progress many times, while
    // expectOnce allows a single answer.
    int progress = 0;
    // The returned block holds this, so a Heard has to outlive the request it listens to; the
    // cases keep it in a local and wait for the outcome before leaving its scope. The two numbers
    // passed in are ignored, since the tests look only at the thread and at how many reports came.
    WANProgressBlock onProgress() {
        return [this](qint64, qint64) {
            noteThread();
            ++progress;
        };
    }
};

class BridgeAttachments : public quenrak::test::BridgeTest {
protected:
    // Wraps the given row in a new core item at index 0, so several items can share one row. The
    // default parent id matches the "mail-1" under which the tests serve their bytes; an empty one
    // gives an item whose preview and thumbnail requests are refused.
    WANAttachmentItem itemOf(const std::shared_ptr<wan::Attachment>& row, const std::string& parentItemId = "mail-1") {
        return WANAttachmentItem(std::make_shared<wan::AttachmentItem>(world.account, "", row, parentItemId, 0, "mail", ""));
    }
    QString file(const std::string& name, const std::string& bytes) {
        const std::string path = world.world.folder.file("files/" + name);
        // An ofstream does not create missing directories, so this comes before the write. The
        // temporary stream closes at the end of its own statement, so the bytes are written out
        // before the path is handed back.
        std::filesystem::create_directories(world.world.folder.file("files"));
        std::ofstream(path, std::ios::binary) << bytes;
        return QString::fromStdString(path);
    }

    attachmenttest::AttachmentWorld world;
};

// Cases are keyed by operation name and handed to runTable together with operationNames(). They
// capture the test's locals by reference, so row, item and the served bytes must stay in place
// until runTable has finished at the end.
TEST_F(BridgeAttachments, EveryOperationOfAnAttachmentItemAnswersOnTheGuiThread) {
    auto row = world.storeRow("f1", "report.pdf");
    world.serve("mail-1", "f1", "the file's bytes");
    WANAttachmentItem item = itemOf(row);
    std::map<QString, std::function<void()>> cases;
    cases["index"] = [&] { EXPECT_EQ(item.index(), 0); };
    cases["size"] = [&] { (void)item.size(); };
    cases["fileName"] = [&] { EXPECT_EQ(item.fileName(), "report.pdf"); };
    cases["localPath"] = [&] { EXPECT_FALSE(item.localPath().isEmpty()); };
    cases["attachmentId"] = [&] { EXPECT_EQ(item.attachmentId(), "f1"); };
    cases["itemId"] = [&] { EXPECT_EQ(item.itemId(), "mail-1"); };
    cases["contentId"] = [&] { (void)item.contentId(); };
    cases["downloadStatus"] = [&] { EXPECT_EQ(item.downloadStatus(), 0); };
    cases["previewable"] = [&] { EXPECT_TRUE(item.previewable()); };
    cases["thumbnailUrl"] = [&] { (void)item.thumbnailUrl(64, 64); };
    cases["downloadUrl"] = [&] { EXPECT_FALSE(item.downloadUrl().isEmpty()); };
    cases["GetPreviewURL"] = [&] {
        Heard heard;
        // The result block and the status block feed the same count, so an operation that called
        // both for one request would end at 2 and fail expectOnce.
        item.GetPreviewURL(&receiver, [&](const QString&) { heard.note(); }, heard.status());
        heard.expectOnce("GetPreviewURL");
        // Without an item id: the failure, once, and no handle.
        Heard refused;
        // A refusal shows in two ways: the returned handle is empty at once, and the status block
        // gets -1. The result block raises the count too, so a result delivered on top of the
        // failure would be noticed.
        EXPECT_FALSE(itemOf(row, "").GetPreviewURL(&receiver, [&](const QString&) { ++refused.count; }, refused.status()));
        refused.expectOnce("GetPreviewURL");
        EXPECT_EQ(refused.code, -1);
    };
    cases["SaveAsFile"] = [&] {
        Heard heard;
        const QString target = QString::fromStdString(world.world.folder.file("saved.pdf"));
        item.SaveAsFile(target, &receiver, heard.onProgress(), heard.status());
        heard.expectOnce("SaveAsFile");
        EXPECT_EQ(heard.code, 0) << heard.text.toStdString();
        // Checked only after the answer has arrived: code 0 promises that the target file is
        // already in place.
        EXPECT_TRUE(QFile::exists(target));
        // Without a target: the attachment's own file, there already.
        Heard kept;
        // An empty handle does not by itself mean failure. Here nothing has to be fetched, so
        // there is no handle, yet the code is 0; a refusal has no handle either but gives -1. This
        // relies on the save above having brought the file in, so the two must keep their order.
        EXPECT_FALSE(item.SaveAsFile("", &receiver, nullptr, kept.status()));
        kept.expectOnce("SaveAsFile");
        EXPECT_EQ(kept.code, 0);
    };
    cases["GetThumbnail"] = [&] {
        Heard heard;
        // Either outcome counts as the answer: the data block notes it after storing the bytes,
        // the status block notes it with a code.
        item.GetThumbnail(64, 64, &receiver, heard.onProgress(),
                          [&](const QByteArray& d, const QString&) { heard.data = d; heard.note(); },
                          heard.status());
        heard.expectOnce("GetThumbnail");
        Heard refused;
        // Progress and data blocks may be null; the refusal still has to reach the status block.
        EXPECT_FALSE(itemOf(row, "").GetThumbnail(64, 64, &receiver, nullptr, nullptr, refused.status()));
        refused.expectOnce("GetThumbnail");
        EXPECT_EQ(refused.code, -1);
    };
    // Runs on a separate item over the same row, so the wrapper used by the other cases is not the
    // one deleted.
    cases["Delete"] = [&] { WANAttachmentItem(itemOf(row)).Delete(); };
    runTable(WANAttachmentItem::operationNames(), std::move(cases));
}

// Two collections are compared: reader belongs to "mail-1" and is built with false, which makes it
// refuse new files; draft has no mail id and is built with true, so it accepts them. The cases
// share draft and change it, so their order matters.
TEST_F(BridgeAttachments, TheCollectionAddsFilesWithItsCodes) {
    const QString a = file("a.txt", std::string(100, 'a'));
    const QString b = file("b.txt", std::string(200, 'b'));
    WANAttachments reader(std::make_shared<wan::Attachments>(world.account, "mail-1", false, "mail", ""));
    WANAttachments draft(std::make_shared<wan::Attachments>(world.account, "", true, "mail", ""));
    std::map<QString, std::function<void()>> cases;
    // Of the five calls only the first and the last add something. The refusals 258, 213 and 255
    // leave draft as it was, so it ends with a.txt at index 0 and b.txt at index 1, which the
    // later cases count on.
    cases["AddFile"] = [&] {
        EXPECT_EQ(draft.AddFile(a, false), 0);
        EXPECT_EQ(draft.AddFile(a, false), 258);  // already added
        EXPECT_EQ(reader.AddFile(a, false), 213);  // read-only
        EXPECT_EQ(draft.AddFile(QString::fromStdString(world.world.folder.file("files")), false), 255);  // a folder
        EXPECT_EQ(draft.AddFile(b, true), 0);
    };
    // Holds only between AddFile and the cases that shrink the collection, so it has to run before
    // Remove and Clear.
    cases["count"] = [&] { EXPECT_EQ(draft.count(), 2); };
    cases["item"] = [&] {
        EXPECT_EQ(draft.item(0).fileName(), "a.txt");
        // An index past the end gives a null item instead of failing; with two entries, 7 is well
        // outside.
        EXPECT_TRUE(draft.item(7).isNull());
    };
    cases["lastItem"] = [&] { EXPECT_EQ(draft.lastItem().fileName(), "b.txt"); };
    cases["AddAsset"] = [&] { (void)draft.AddAsset(nullptr); };
    // Removing index 0 of two leaves b.txt, which must then report index 0 instead of its former
    // 1: the indexes close up after a removal. The count of 1 also requires that Clear has not run
    // yet.
    cases["Remove"] = [&] {
        draft.Remove(0);
        EXPECT_EQ(draft.count(), 1);
        EXPECT_EQ(draft.item(0).index(), 0);
    };
    cases["Clear"] = [&] {
        draft.Clear();
        EXPECT_EQ(draft.count(), 0);
        // An empty collection answers lastItem with a null item, as it does for an index out of
        // range.
        EXPECT_TRUE(draft.lastItem().isNull());
    };
    QStringList order = WANAttachments::operationNames();
    // Taking the name out before putting it in front keeps it in the list once. The other names
    // keep their relative order, and only this local copy of the list changes.
    order.removeAll("AddFile");
    order.prepend("AddFile");  // the others work on what it added
    runTable(order, std::move(cases));
}

TEST_F(BridgeAttachments, TheFileModuleDownloadsWithProgressOnTheGuiThreadOnly) {
    // Holding the pointer for the whole test keeps the proxy alive, which is what makes the
    // identity check below meaningful.
    auto module = WANFileModule::GetInstance();
    ASSERT_TRUE(module);
    EXPECT_EQ(WANFileModule::GetInstance(), module) << "one proxy of the one module while held";
    auto row = world.storeRow("big", "big.bin");
    // 4u << 20 is 4,194,304, a size at which the download case expects at least one progress
    // report.
    world.serveGenerated("mail-1", "big", 4u << 20);
    const WANAccount account(world.account);
    std::map<QString, std::function<void()>> cases;
    cases["queryAttachments"] = [&] {
        // Kind 3 keeps every row (the stored one is not inline), kind 0 the
        // inline ones; the kind crosses as its low 32 bits.
        EXPECT_EQ(module->queryAttachments(account, row->parentRID(), row->parentType(), 3).size(), 1);
        EXPECT_EQ(module->queryAttachments(account, row->parentRID(), row->parentType(), 0).size(), 0);
        // (qint64(1) << 32) | 3 is 4294967299; its low half is 3, so the answer must be the same
        // single row as for kind 3. The cast is needed because shifting a 32-bit int by 32 is
        // undefined.
        EXPECT_EQ(module->queryAttachments(account, row->parentRID(), row->parentType(), (qint64(1) << 32) | 3).size(),
                  1);
    };
    cases["downloadAttachment"] = [&] {
        Heard heard;
        // The done block takes no arguments, so it sets code 0 itself; a failure would come
        // through the status block with its own code. Both add to one count, which makes
        // expectOnce cover the two paths together.
        module->downloadAttachment(WANAttachment(row), "mail-1", "", account, &receiver,
                                   [&] { heard.note(); heard.code = 0; }, heard.status(),
                                   heard.onProgress());
        heard.expectOnce("downloadAttachment");
        EXPECT_EQ(heard.code, 0) << heard.text.toStdString();
        EXPECT_GT(heard.progress, 0);
        EXPECT_FALSE(heard.offGui);

        // A receiver deleted while the download runs hears nothing.
        auto second = world.storeRow("big2", "big2.bin");
        world.serveGenerated("mail-1", "big2", 4u << 20);
        auto gone = std::make_unique<QObject>();
        Heard unheard;
        auto handle = module->downloadAttachment(WANAttachment(second), "mail-1", "", account, gone.get(),
                                                 [&] { ++unheard.count; }, unheard.status(), unheard.onProgress());
        // Inside a case an ASSERT leaves only that lambda; the remaining cases still run.
        ASSERT_TRUE(handle);
        // Deleted before the event loop runs again, so anything already queued for the receiver
        // must be dropped as well.
        gone.reset();
        // No callback can tell when this download ends, so the file appearing at its local path is
        // the signal. It also shows that losing the receiver does not stop the download.
        ASSERT_TRUE(runQtUntil([&] {
            return std::filesystem::exists(wan::DownloadAttachmentTask::LocalPathOf(*second));
        }));
        // Delivers whatever is still queued; without it the two zero counts could pass merely
        // because a call had not been handled yet.
        drainQt();
        EXPECT_EQ(unheard.count, 0);
        EXPECT_EQ(unheard.progress, 0);

        // No account: the failure once, no handle.
        Heard refused;
        // Done and progress blocks are null and the account is empty, so the status block alone
        // carries the outcome.
        EXPECT_FALSE(module->downloadAttachment(WANAttachment(row), "mail-1", "", WANAccount(), &receiver, nullptr,
                                                refused.status(), nullptr));
        refused.expectOnce("downloadAttachment");
        EXPECT_EQ(refused.code, -1);
    };
    // Exercises the refusal path only: an empty account must fail with -1 and return no handle, as
    // in downloadAttachment.
    cases["downloadAttachmentByID"] = [&] {
        Heard refused;
        EXPECT_FALSE(module->downloadAttachmentByID("big", "mail-1", "0", "", WANAccount(), &receiver, nullptr,
                                                    refused.status(), nullptr));
        refused.expectOnce("downloadAttachmentByID");
        EXPECT_EQ(refused.code, -1);
    };
    cases["downloadPackage"] = [&] {
        Heard refused;
        EXPECT_FALSE(module->downloadPackage(QString::fromStdString(world.world.folder.file("p.zip")), "big", "mail-1",
                                             "0", "", WANAccount(), &receiver, nullptr, refused.status(), nullptr));
        refused.expectOnce("downloadPackage");
        EXPECT_EQ(refused.code, -1);
    };
    runTable(WANFileModule::operationNames(), std::move(cases));
}

TEST_F(BridgeAttachments, PreviewAddressesAndFileTypeIcons) {
    WANIPreviewService previews(wan::PreviewService::CreateForAccount(world.account->email()));
    std::map<QString, std::function<void()>> cases;
    cases["GetBaseURLForImage"] = [&] { EXPECT_FALSE(previews.GetBaseURLForImage("mail", "m1", "o1", "a1").isEmpty()); };
    cases["GetFullURLForImageFromBaseURL"] = [&] {
        EXPECT_FALSE(previews.GetFullURLForImageFromBaseURL("https://p/x", 64, 64, 90).isEmpty());
    };
    cases["GetThumbnailURLForAttachment"] = [&] {
        const QString url = previews.GetThumbnailURLForAttachment("m1", "f1", "", 64, 48, "");
        // The parameters travel in the data value, and a request for 64 by 48 falls in the
        // "medium" size. The check below makes sure that the word accesstoken does not appear in
        // the address.
        EXPECT_TRUE(url.contains("/v1/thumbnail/medium?data=")) << url.toStdString();
        EXPECT_FALSE(url.contains("accesstoken"));
    };
    cases["GetOriginURLForAttachment"] = [&] {
        EXPECT_FALSE(previews.GetOriginURLForAttachment("m1", "f1", QString::fromUtf8("报告.pdf"), "", "", "0", "").isEmpty());
    };
    cases["GetAvatarURL"] = [&] { (void)previews.GetAvatarURL(QString::fromStdString(world.account->email()), "b@x", 1, 90); };
    cases["GetPreviewUrlFromWebmailByFileExtension"] = [&] {
        // Only the end of the address is compared, so the host may vary. The extension 7z shares
        // the zip icon, while "PDF" in capitals gets v4_null.png.
        EXPECT_TRUE(previews.GetPreviewUrlFromWebmailByFileExtension("7z").endsWith("/v4_zip.png"));
        EXPECT_TRUE(previews.GetPreviewUrlFromWebmailByFileExtension("PDF").endsWith("/v4_null.png"));
    };
    runTable(WANIPreviewService::operationNames(), std::move(cases));

    // A service of no account: a new one each time, whose addresses carry
    // no token.
    auto entrance = WANIPreviewService::CreateEntrance();
    ASSERT_TRUE(entrance);
    // The first entrance is still held here, so the second cannot reuse its address and the
    // pointers differ only if the objects do.
    EXPECT_NE(WANIPreviewService::CreateEntrance(), entrance);
    // Going to the core object and back must find the existing proxy, not wrap the core a second
    // time.
    EXPECT_EQ(WANIPreviewService::fromCore(entrance->toCore()), entrance);
    const QString image = entrance->GetBaseURLForImage("mail", "m1", "o1", "");
    // The token parameter stays in the address with an empty value, whereas an empty attachment
    // id, the last argument, drops its attachid parameter altogether.
    EXPECT_TRUE(image.endsWith("&token=")) << image.toStdString();
    EXPECT_FALSE(image.contains("attachid")) << image.toStdString();
}

}  // namespace bridge_attachments
