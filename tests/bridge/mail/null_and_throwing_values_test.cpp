// The bridge's values over no core object and over a core that throws:
// every operation of a default-made (or null-made) value answers its empty
// value, and every asynchronous one a failure, once; a core that throws
// inside an operation that answers gets a failure once, after whatever it
// had already answered; a draft save is answered twice (stored here, then
// taken or refused by the server) and a refusal after the local success
// reaches the screen.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "bridge/mail/wan_mail_draft.h"
#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/mail/wan_mail_values.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_body.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/mail_common/wan_signatures.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_null_values {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// The record of what one asynchronous call answered, in order of arrival. It is handed around as a
// shared_ptr because an answer may come after the helper that started the call has returned; each
// callback holds its own reference, so a late answer still writes to live memory.
struct Heard {
    std::vector<qint64> codes;
    // Sticky: one answer on a wrong thread sets it, and later answers on the right thread do not
    // clear it, so checking it once at the end covers the whole sequence.
    bool offGui = false;
    // Runs inside the callback itself, so the thread it sees is the one the bridge really
    // delivered on. Checking the thread after the wait would only ever see the test's own thread.
    void note(qint64 code) {
        codes.push_back(code);
        // The GUI thread is taken to be the one the application object lives in, which is how Qt
        // defines it.
        if (QThread::currentThread() != qtApp().thread()) offGui = true;
    }
};
using HeardPtr = std::shared_ptr<Heard>;

// Builds a status callback that keeps only the code and drops both texts, so the tests pin down
// how many answers come and in what order, not their wording. The shared_ptr is captured by value
// on purpose: a reference would dangle if the callback ran after the caller's local had gone.
WANMailItem::BaseErrorBlock codeOf(const HeardPtr& h) {
    return [h](qint64 code, const QString&, const QString&) { h->note(code); };
}

// Runs `call` and expects exactly one answer, a failure, on the GUI thread.
void failsOnce(const std::function<void(const HeardPtr&)>& call) {
    // A new record for each call, so an answer that belongs to an earlier operation cannot be
    // counted against this one.
    auto heard = std::make_shared<Heard>();
    // The operation may answer before it returns or later through the event loop. Both are
    // accepted, since the record is filled by the callback and only looked at from the next line
    // on.
    call(heard);
    // Spins the event loop until something has been heard, for at most five seconds, so an
    // operation that stays silent ends as a failed assertion and not as a hang. An ASSERT leaves
    // only this helper; the test that called it goes on to its next operation.
    ASSERT_TRUE(runQtUntil([&] { return !heard->codes.empty(); }, std::chrono::seconds(5)));
    // The wait above ends at the first answer. Running what is still queued gives a second,
    // surplus answer the chance to arrive; without this step a double answer could slip past the
    // size check.
    quenrak::test::drainQt();
    // Codes {-1} pass here; {-1, -1}, an operation that reports the same failure twice, stops
    // here.
    ASSERT_EQ(heard->codes.size(), 1u);
    // 0 means success throughout these callbacks. Any other code will do, because the helper
    // checks that a failure was told and not which one.
    EXPECT_NE(heard->codes.front(), 0);
    EXPECT_FALSE(heard->offGui);
}

// Every name of `names` has its case; each runs once.
void runEvery(const QStringList& names, std::map<QString, std::function<void()>> cases) {
    for (const QString& name : names) {
        // Puts the operation's name into every failure message raised below it, including those
        // from failsOnce, which knows nothing about the operation it runs.
        SCOPED_TRACE(name.toStdString());
        // The lookup is by exact spelling. A name listed twice also fails, since its case was
        // erased the first time round.
        auto found = cases.find(name);
        // Has to be an ASSERT: the code below dereferences the iterator, which must not happen for
        // end().
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        // A fatal assertion inside a case returns from that case alone, so one broken operation
        // does not keep the remaining ones from being run.
        found->second();
        // Erased only after the call has returned. The function object lives in the map's node,
        // and erasing it first would destroy the closure before it ran.
        cases.erase(found);
    }
    // What remains are cases whose name the type does not list: a misspelt key or an operation
    // that was renamed. Not reached when a name had no case, because the ASSERT above has already
    // left the function.
    EXPECT_TRUE(cases.empty());
}

// Shared ground for the tests here: a running Qt application and one QObject to receive answers.
// Each test gets a fresh fixture, so a receiver is not carried over from one test to the next.
class NullBridgeValues : public ::testing::Test {
protected:
    // The result is dropped; the call is there so that the application object is at hand before
    // the test body starts to wait for queued answers.
    void SetUp() override { qtApp(); }
    // Runs while the receiver still exists, as gtest calls TearDown before it destroys the
    // fixture. Answers left in the queue are thereby worked off here and do not spill into the
    // next test.
    void TearDown() override { quenrak::test::drainQt(); }
    // Passed to the asynchronous operations as the object their answers belong to. It must outlive
    // each call's answer, which is why it is a member and not a local inside a case.
    QObject receiver;
};

// A default-made item has no core object beneath it. Reads are compared with their empty value;
// setters and other calls that return nothing have no expectation, and for them the check is
// simply that the call comes back. Asynchronous calls go through failsOnce.
TEST_F(NullBridgeValues, EveryMailItemOperationAnswersItsEmptyValueOrOneFailure) {
    WANMailItem item;
    QObject* r = &receiver;
    // Has the same effect as codeOf; it only shortens the cases below.
    auto status = [](const HeardPtr& h) { return codeOf(h); };
    // The lambdas capture the locals by reference, which holds because runEvery runs them all
    // before it returns. Where an operation also takes a success block, as Loadbody does, that
    // block is passed empty: a success reported by mistake would go unrecorded, and failsOnce
    // would then fail at its wait.
    runEvery(WANMailItem::operationNames(),
             {
                 {"user", [&] { EXPECT_TRUE(item.user().isNull()); }},
                 {"entryId", [&] { EXPECT_EQ(item.entryId(), ""); }},
                 {"itemId", [&] { EXPECT_EQ(item.itemId(), ""); }},
                 {"subject", [&] { EXPECT_EQ(item.subject(), ""); }},
                 {"brief", [&] { EXPECT_EQ(item.brief(), ""); }},
                 {"sendDate", [&] { EXPECT_EQ(item.sendDate(), 0); }},
                 {"isReplied", [&] { EXPECT_FALSE(item.isReplied()); }},
                 {"isForwarded", [&] { EXPECT_FALSE(item.isForwarded()); }},
                 {"isImportant", [&] { EXPECT_FALSE(item.isImportant()); }},
                 {"setImportant", [&] { item.setImportant(true); }},
                 {"flag", [&] { EXPECT_EQ(item.flag(), 0); }},
                 {"setFlag", [&] { item.setFlag(1); }},
                 {"unread", [&] { EXPECT_FALSE(item.unread()); }},
                 {"setUnread", [&] { item.setUnread(true); }},
                 {"toRecipients", [&] { EXPECT_EQ(item.toRecipients().count(), 0); }},
                 {"ccRecipients", [&] { EXPECT_EQ(item.ccRecipients().item(0).email(), ""); }},
                 {"bccRecipients", [&] { EXPECT_TRUE(item.bccRecipients().Add("a@b.test", "A").isNull()); }},
                 {"sender", [&] { EXPECT_EQ(item.sender().email(), ""); }},
                 {"from", [&] { EXPECT_EQ(item.from().name(), ""); }},
                 {"mailFrom", [&] { EXPECT_TRUE(item.mailFrom().isNull()); }},
                 {"folder", [&] { EXPECT_TRUE(item.folder().isNull()); }},
                 {"isSendBySelf", [&] { EXPECT_FALSE(item.isSendBySelf()); }},
                 {"readStatusValid", [&] { EXPECT_FALSE(item.readStatusValid()); }},
                 {"attachments", [&] {
                      // Goes on to use the object a null item returns. It must be a working empty
                      // list, since screens chain such calls without testing for null in between.
                      EXPECT_EQ(item.attachments().count(), 0);
                      EXPECT_TRUE(item.attachments().lastItem().isNull());
                      // An add that did not happen answers -1, not 0. The plain WANAttachments
                      // cases further down expect the same from AddFile and AddAsset.
                      EXPECT_EQ(item.attachments().AddFile("/nowhere", false), -1);
                  }},
                 {"resources", [&] { EXPECT_TRUE(item.resources().item(0).isNull()); }},
                 {"sendStatus", [&] { EXPECT_FALSE(item.sendStatus().has_value()); }},
                 {"recipientReadStatus", [&] { EXPECT_EQ(item.recipientReadStatus().totalCount, 0); }},
                 {"tags", [&] { EXPECT_EQ(item.tags().count(), 0); }},
                 {"customTagCount", [&] { EXPECT_EQ(item.customTagCount(), 0); }},
                 {"calendarEvent", [&] { EXPECT_TRUE(item.calendarEvent().isNull()); }},
                 {"Loadbody", [&] { failsOnce([&](const HeardPtr& h) { item.Loadbody(r, {}, status(h)); }); }},
                 {"ScanSafety", [&] { failsOnce([&](const HeardPtr& h) { item.ScanSafety(r, {}, status(h)); }); }},
                 {"Delete", [&] { failsOnce([&](const HeardPtr& h) { item.Delete(r, status(h)); }); }},
                 {"Copy", [&] { EXPECT_TRUE(item.Copy().isNull()); }},
                 {"Forward", [&] { EXPECT_TRUE(item.Forward(true).isNull()); }},
                 {"Reply", [&] { EXPECT_TRUE(item.Reply().isNull()); }},
                 {"ReplyAll", [&] { EXPECT_TRUE(item.ReplyAll().isNull()); }},
                 {"MoveTo", [&] { failsOnce([&](const HeardPtr& h) { item.MoveTo(WANFolderItem(), r, status(h)); }); }},
                 {"ReportAsSpam", [&] { item.ReportAsSpam(); }},
                 {"ForwardAsEml", [&] { EXPECT_TRUE(item.ForwardAsEml().isNull()); }},
                 {"ReEdit", [&] { EXPECT_TRUE(item.ReEdit().isNull()); }},
                 {"Resend", [&] { item.Resend(); }},
                 {"revokable", [&] { EXPECT_FALSE(item.revokable()); }},
                 {"revokeExecutor", [&] {
                      // Kept in a local because the run and the result have to be asked of the
                      // same object; a second revokeExecutor() call could give a different one.
                      WANRevokeExecutor executor = item.revokeExecutor();
                      failsOnce([&](const HeardPtr& h) { executor.Run(r, status(h)); });
                      // Asked after the failed run, so it also shows that a failure leaves no
                      // half-made result behind.
                      EXPECT_FALSE(executor.result().has_value());
                  }},
                 {"RefreshRecipientStatuses",
                  [&] {
                      // Both sides are empty here, the item and the recipient it is asked about,
                      // and still one failure is expected, not one for each.
                      failsOnce([&](const HeardPtr& h) { item.RefreshRecipientStatuses(WANRecipient(), r, status(h)); });
                  }},
                 {"AddEventListener", [&] { item.AddEventListener(WANMailItemEvent::BodyLoaded, r, {}); }},
             });
}

// The same contract for a draft. Unlike the mail item's, a draft's Delete takes no callback, so it
// is only checked to return, while Send and Save must each report their failure once.
TEST_F(NullBridgeValues, EveryDraftOperationAnswersItsEmptyValueOrOneFailure) {
    // Made without a core, so Save is refused before anything is stored. It therefore gives a
    // single answer here, although a successful save gives two.
    WANMailDraft draft;
    QObject* r = &receiver;
    // AddEventListener gets an empty callback, so nothing could be heard from it; the case checks
    // only that registering on a null draft does no harm.
    runEvery(WANMailDraft::operationNames(),
             {
                 {"user", [&] { EXPECT_TRUE(draft.user().isNull()); }},
                 {"itemId", [&] { EXPECT_EQ(draft.itemId(), ""); }},
                 {"body", [&] {
                      // One body object is used for the whole case, to show that it stays usable
                      // after a write that had nowhere to go.
                      WANBody body = draft.body();
                      EXPECT_EQ(body.body(), "");
                      body.setBody("x");
                      EXPECT_FALSE(body.isHtml());
                      // Registering a listener on a body without a core counts as an operation
                      // that answers: the caller is told through the listener's own callback that
                      // the event will not come, and does not wait for it in vain.
                      failsOnce([&](const HeardPtr& h) { body.AddEventListener("BodyLoaded", r, codeOf(h)); });
                  }},
                 {"subject", [&] { EXPECT_EQ(draft.subject(), ""); }},
                 {"setSubject", [&] { draft.setSubject("s"); }},
                 {"toRecipients", [&] { EXPECT_EQ(draft.toRecipients().count(), 0); }},
                 {"ccRecipients", [&] { draft.ccRecipients().Clear(); }},
                 {"bccRecipients", [&] { EXPECT_TRUE(draft.bccRecipients().item(3).isNull()); }},
                 {"sender", [&] { EXPECT_EQ(draft.sender().email(), ""); }},
                 {"setSender", [&] { draft.setSender(WANAddressEntry()); }},
                 {"isDirty", [&] { EXPECT_FALSE(draft.isDirty()); }},
                 {"attachments", [&] { draft.attachments().Remove(0); }},
                 {"resources", [&] { draft.resources().Clear(); }},
                 {"tags", [&] { EXPECT_EQ(draft.tags().count(), 0); }},
                 {"canSaveDraft", [&] { EXPECT_FALSE(draft.canSaveDraft()); }},
                 {"Send", [&] { failsOnce([&](const HeardPtr& h) { draft.Send(r, codeOf(h)); }); }},
                 {"Save", [&] { failsOnce([&](const HeardPtr& h) { draft.Save(r, codeOf(h)); }); }},
                 {"Delete", [&] { draft.Delete(); }},
                 {"AddEventListener", [&] { draft.AddEventListener("DraftSaveEnd", r, {}); }},
             });
}

// Walks through the smaller bridge types one after another. An ASSERT inside runEvery leaves only
// runEvery, so trouble in one type does not hide the results of those after it. Some are
// default-made and others built from nullptr; both must behave alike.
TEST_F(NullBridgeValues, TheMailCommonValuesAnswerTheirEmptyValuesOrOneFailure) {
    QObject* r = &receiver;
    // Does what codeOf does but is typed as the bridge's common StatusBlock, the callback type
    // these values share, not the one named by WANMailItem.
    auto status = [](const HeardPtr& h) -> bridge::StatusBlock {
        return [h](qint64 code, const QString&, const QString&) { h->note(code); };
    };
    WANMailRoot root;
    // allSignatures, pushSetting and SearchAddressEntries are judged by their truth value: without
    // a core they hand back nothing at all, unlike the folder lookups, which return a value that
    // says isNull(). Setup, ResetData and Sync must tell their caller of the failure, whereas
    // Weekup and the setters have no callback to tell it with.
    runEvery(WANMailRoot::operationNames(),
             {
                 {"Setup", [&] { failsOnce([&](const HeardPtr& h) { root.Setup(r, status(h)); }); }},
                 {"ResetData", [&] { failsOnce([&](const HeardPtr& h) { root.ResetData(r, status(h)); }); }},
                 {"Sync", [&] { failsOnce([&](const HeardPtr& h) { root.Sync(r, status(h)); }); }},
                 {"allSignatures", [&] { EXPECT_FALSE(root.allSignatures()); }},
                 {"pushSetting", [&] { EXPECT_FALSE(root.pushSetting()); }},
                 {"setMailboxName", [&] { root.setMailboxName("box"); }},
                 {"mailboxName", [&] { EXPECT_EQ(root.mailboxName(), ""); }},
                 {"unreadCount", [&] { EXPECT_EQ(root.unreadCount(), 0); }},
                 {"unreadCountSinceLastVisited", [&] { EXPECT_EQ(root.unreadCountSinceLastVisited(), 0); }},
                 {"SetLocalStorePath", [&] { root.SetLocalStorePath("/tmp"); }},
                 {"GetFolderByEntryId", [&] { EXPECT_TRUE(root.GetFolderByEntryId("1").isNull()); }},
                 {"GetFolderByIdAndType", [&] { EXPECT_TRUE(root.GetFolderByIdAndType("1", 1).isNull()); }},
                 {"GetAnyFolderByType", [&] { EXPECT_TRUE(root.GetAnyFolderByType(1).isNull()); }},
                 {"FoldersWithPushAbility", [&] { EXPECT_TRUE(root.FoldersWithPushAbility().isEmpty()); }},
                 {"FoldersWithPush", [&] { EXPECT_TRUE(root.FoldersWithPush(true).isEmpty()); }},
                 {"Weekup", [&] { root.Weekup(); }},
                 {"SearchAddressEntries", [&] { EXPECT_FALSE(root.SearchAddressEntries("a", {}, r, {})); }},
                 {"GetAvatarURL", [&] { EXPECT_EQ(root.GetAvatarURL("a@b.test", 1, 1), ""); }},
                 {"DownloadAvatar",
                  [&] { failsOnce([&](const HeardPtr& h) { root.DownloadAvatar("a@b.test", 1, 1, r, {}, status(h)); }); }},
             });

    WANAttachmentItem attachment;
    // Three operations answer later: GetPreviewURL, SaveAsFile and GetThumbnail. Their other
    // blocks are left empty, so only the status block can be heard; Delete has no callback and
    // merely has to return.
    runEvery(WANAttachmentItem::operationNames(),
             {
                 {"index", [&] { EXPECT_EQ(attachment.index(), 0); }},
                 {"size", [&] { EXPECT_EQ(attachment.size(), 0); }},
                 {"fileName", [&] { EXPECT_EQ(attachment.fileName(), ""); }},
                 {"localPath", [&] { EXPECT_EQ(attachment.localPath(), ""); }},
                 {"attachmentId", [&] { EXPECT_EQ(attachment.attachmentId(), ""); }},
                 {"itemId", [&] { EXPECT_EQ(attachment.itemId(), ""); }},
                 {"contentId", [&] { EXPECT_EQ(attachment.contentId(), ""); }},
                 {"downloadStatus", [&] { EXPECT_EQ(attachment.downloadStatus(), 0); }},
                 {"previewable", [&] { EXPECT_FALSE(attachment.previewable()); }},
                 {"thumbnailUrl", [&] { EXPECT_EQ(attachment.thumbnailUrl(1, 1), ""); }},
                 {"downloadUrl", [&] { EXPECT_EQ(attachment.downloadUrl(), ""); }},
                 {"GetPreviewURL",
                  [&] { failsOnce([&](const HeardPtr& h) { attachment.GetPreviewURL(r, {}, status(h)); }); }},
                 {"Delete", [&] { attachment.Delete(); }},
                 {"SaveAsFile",
                  [&] { failsOnce([&](const HeardPtr& h) { attachment.SaveAsFile("/tmp/x", r, {}, status(h)); }); }},
                 {"GetThumbnail",
                  [&] { failsOnce([&](const HeardPtr& h) { attachment.GetThumbnail(1, 1, r, {}, {}, status(h)); }); }},
             });

    // Built from a null pointer explicitly, the state in which a null item's attachments() leaves
    // its caller.
    WANAttachments attachments(nullptr);
    // Index 0 is out of range in an empty list, so item, lastItem and Remove are at the same time
    // checked for a missing element.
    runEvery(WANAttachments::operationNames(),
             {
                 {"item", [&] { EXPECT_TRUE(attachments.item(0).isNull()); }},
                 {"count", [&] { EXPECT_EQ(attachments.count(), 0); }},
                 {"lastItem", [&] { EXPECT_TRUE(attachments.lastItem().isNull()); }},
                 {"AddFile", [&] { EXPECT_EQ(attachments.AddFile("/nowhere", true), -1); }},
                 {"AddAsset", [&] { EXPECT_EQ(attachments.AddAsset(nullptr), -1); }},
                 {"Remove", [&] { attachments.Remove(0); }},
                 {"Clear", [&] { attachments.Clear(); }},
             });

    WANRecipient recipient;
    // An empty recipient reports isValid() as false, which tells it apart from a real one whose
    // name and email happen to be empty strings.
    runEvery(WANRecipient::operationNames(),
             {
                 {"name", [&] { EXPECT_EQ(recipient.name(), ""); }},
                 {"email", [&] { EXPECT_EQ(recipient.email(), ""); }},
                 {"position", [&] { EXPECT_EQ(recipient.position(), 0); }},
                 {"type", [&] { EXPECT_EQ(recipient.type(), 0); }},
                 {"status", [&] { EXPECT_EQ(recipient.status(), 0); }},
                 {"isValid", [&] { EXPECT_FALSE(recipient.isValid()); }},
                 {"Delete", [&] { recipient.Delete(); }},
             });
    WANAddressEntry entry;
    // fromUser() is itself a wrapped value, so its empty form is a null user and not an empty
    // string.
    runEvery(WANAddressEntry::operationNames(),
             {
                 {"email", [&] { EXPECT_EQ(entry.email(), ""); }},
                 {"name", [&] { EXPECT_EQ(entry.name(), ""); }},
                 {"fromUser", [&] { EXPECT_TRUE(entry.fromUser().isNull()); }},
             });

    WANBody body(nullptr);
    // The keys are spelt with underscores although the methods are not: they must match what this
    // type's operationNames() returns, and that spelling differs between the types. Turning
    // set_body into setBody here would fail the lookup.
    runEvery(WANBody::operationNames(),
             {
                 {"body", [&] { EXPECT_EQ(body.body(), ""); }},
                 {"set_body", [&] { body.setBody("b"); }},
                 {"set_content_fit", [&] { body.setContentFit(true); }},
                 {"is_content_fit", [&] { EXPECT_FALSE(body.isContentFit()); }},
                 {"quoted", [&] { EXPECT_EQ(body.quoted(), ""); }},
                 {"quoted_header", [&] { EXPECT_EQ(body.quotedHeader(), ""); }},
                 {"is_quoted_loading", [&] { EXPECT_FALSE(body.isQuotedLoading()); }},
                 {"is_full_body", [&] { EXPECT_FALSE(body.isFullBody()); }},
                 {"set_is_full_body", [&] { body.setIsFullBody(true); }},
                 {"is_html", [&] { EXPECT_FALSE(body.isHtml()); }},
                 {"set_is_html", [&] { body.setIsHtml(true); }},
                 {"signature", [&] { EXPECT_EQ(body.signature(), ""); }},
                 {"AddEventListener",
                  [&] { failsOnce([&](const HeardPtr& h) { body.AddEventListener("BodyLoaded", r, status(h)); }); }},
             });

    WANSignature signature;
    // The setters run between the reads, in the order of the published names. A setter without a
    // core must not keep its value, or a read listed after its setter, such as isForNew, would
    // stop giving its empty value.
    runEvery(WANSignature::operationNames(),
             {
                 {"itemId", [&] { EXPECT_EQ(signature.itemId(), ""); }},
                 {"body", [&] { EXPECT_EQ(signature.body(), ""); }},
                 {"setBody", [&] { signature.setBody("b"); }},
                 {"isLocal", [&] { EXPECT_FALSE(signature.isLocal()); }},
                 {"needSync", [&] { EXPECT_FALSE(signature.needSync()); }},
                 {"signatureTitle", [&] { EXPECT_EQ(signature.signatureTitle(), ""); }},
                 {"setSignatureTitle", [&] { signature.setSignatureTitle("t"); }},
                 {"setIsForNew", [&] { signature.setIsForNew(true); }},
                 {"setIsForResponse", [&] { signature.setIsForResponse(true); }},
                 {"isForNew", [&] { EXPECT_FALSE(signature.isForNew()); }},
                 {"isForResponse", [&] { EXPECT_FALSE(signature.isForResponse()); }},
                 {"hasResource", [&] { EXPECT_FALSE(signature.hasResource()); }},
                 {"resources", [&] {
                      // Either no list or a list without entries is accepted, so the count is read
                      // only when there is an object to read it from.
                      auto resources = signature.resources();
                      if (resources) EXPECT_EQ(resources->count(), 0);
                  }},
                 {"Save", [&] { signature.Save(); }},
             });

    WANSignatures signatures(nullptr);
    // Ready's callback carries no code, so its case notes -1 by itself. Failing once then means
    // that the block ran exactly once on the GUI thread, which is all that can be told about it.
    runEvery(WANSignatures::operationNames(),
             {
                 {"count", [&] { EXPECT_EQ(signatures.count(), 0); }},
                 {"item", [&] { EXPECT_TRUE(signatures.item(0).isNull()); }},
                 {"hasLocal", [&] { EXPECT_FALSE(signatures.hasLocal()); }},
                 {"defaultSignatureId", [&] { EXPECT_EQ(signatures.defaultSignatureId(), ""); }},
                 {"setDefaultSignatureId", [&] { signatures.setDefaultSignatureId("1"); }},
                 {"autoSelect", [&] { EXPECT_FALSE(signatures.autoSelect()); }},
                 {"setAutoSelect", [&] { signatures.setAutoSelect(true); }},
                 {"Ready", [&] {
                      // Ready has no failure: it is told the list will not come.
                      failsOnce([&](const HeardPtr& h) { signatures.Ready(r, [h] { h->note(-1); }); });
                  }},
                 {"Sync", [&] { failsOnce([&](const HeardPtr& h) { signatures.Sync(r, status(h)); }); }},
                 {"GetSignature", [&] { EXPECT_TRUE(signatures.GetSignature("1").isNull()); }},
                 {"GetSignatureForNew", [&] { EXPECT_TRUE(signatures.GetSignatureForNew().isNull()); }},
                 {"GetSignatureForReply", [&] { EXPECT_TRUE(signatures.GetSignatureForReply().isNull()); }},
                 {"CreateSignature", [&] { EXPECT_TRUE(signatures.CreateSignature("t").isNull()); }},
                 {"ChangeSignatureForResponse", [&] { signatures.ChangeSignatureForResponse(WANSignature()); }},
                 {"ChangeSignatureForNew", [&] { signatures.ChangeSignatureForNew(WANSignature()); }},
                 {"DeleteSignature", [&] {
                      // The signature to delete is null as well as the list; the caller still gets
                      // one failure.
                      failsOnce([&](const HeardPtr& h) { signatures.DeleteSignature(WANSignature(), r, status(h)); });
                  }},
             });

    WANPushConfiguration push(nullptr);
    // Each setter is given a value other than the empty one, for example setDndStart(1) against an
    // expected dndStart() of 0, so a value that was kept somewhere could show up in a read that
    // follows it.
    runEvery(WANPushConfiguration::operationNames(),
             {
                 {"enablePush", [&] { EXPECT_FALSE(push.enablePush()); }},
                 {"setEnablePush", [&] { push.setEnablePush(true); }},
                 {"enablePushDnd", [&] { EXPECT_FALSE(push.enablePushDnd()); }},
                 {"setEnablePushDnd", [&] { push.setEnablePushDnd(true); }},
                 {"dndStart", [&] { EXPECT_EQ(push.dndStart(), 0); }},
                 {"setDndStart", [&] { push.setDndStart(1); }},
                 {"dndDuration", [&] { EXPECT_EQ(push.dndDuration(), 0); }},
                 {"setDndDuration", [&] { push.setDndDuration(1); }},
                 {"timeZone", [&] { EXPECT_EQ(push.timeZone(), 0); }},
                 {"setTimeZone", [&] { push.setTimeZone(1); }},
                 {"showBadge", [&] { EXPECT_FALSE(push.showBadge()); }},
                 {"setShowBadge", [&] { push.setShowBadge(true); }},
                 {"setPushFoldersChanged", [&] { push.setPushFoldersChanged(true); }},
                 {"Sync", [&] { failsOnce([&](const HeardPtr& h) { push.Sync(r, status(h)); }); }},
             });

    WANPushService pushService(nullptr);
    // ReceivePayload answers with a number straight away, 0 when there is no core, whereas binding
    // and unbinding a device token answer later through a status block.
    runEvery(WANPushService::operationNames(),
             {
                 {"ReceivePayload", [&] { EXPECT_EQ(pushService.ReceivePayload("{}", 0), 0); }},
                 {"StartPushService", [&] { pushService.StartPushService("a@b.test"); }},
                 {"StopPushService", [&] { pushService.StopPushService("a@b.test"); }},
                 {"AddSystemInstruction", [&] { pushService.AddSystemInstruction(nullptr); }},
                 {"BindAPNSDeviceToken", [&] {
                      // The user is null too, so the call has two reasons to fail and must still
                      // give one answer.
                      failsOnce([&](const HeardPtr& h) { pushService.BindAPNSDeviceToken(WANUser(), "t", "p", "d", r, status(h)); });
                  }},
                 {"UnBindAPNSDeviceToken", [&] {
                      failsOnce(
                          [&](const HeardPtr& h) { pushService.UnBindAPNSDeviceToken(WANUser(), "t", "p", "d", r, status(h)); });
                  }},
             });
}

// ---- a core that throws

// Every operation throws; the answering ones first answer as the test says.
class ThrowingMailItem final : public zorvel_gen::MailItem {
public:
    // Delete answers success before it throws.
    bool answerFirst = false;
    // Marked noreturn so that the overrides below can consist of this call alone: the compiler
    // knows that control does not come back and asks for no return value, whatever type the
    // override promises.
    [[noreturn]] static void broken() { throw std::runtime_error("broken core"); }
    std::shared_ptr<zorvel_gen::User> user() override { broken(); }
    std::string entry_id() override { broken(); }
    std::string item_id() override { broken(); }
    std::string subject() override { broken(); }
    std::string brief() override { broken(); }
    int64_t send_date() override { broken(); }
    bool is_replied() override { broken(); }
    bool is_forwarded() override { broken(); }
    bool is_important() override { broken(); }
    // A setter has no callback and no result. When it throws, the bridge has nobody to tell and
    // can only keep the exception from reaching the caller.
    void set_important(bool) override { broken(); }
    zorvel_gen::FlagType flag() override { broken(); }
    void set_flag(zorvel_gen::FlagType) override { broken(); }
    bool unread() override { broken(); }
    void set_unread(bool) override { broken(); }
    std::shared_ptr<zorvel_gen::Recipients> to_recipients() override { broken(); }
    std::shared_ptr<zorvel_gen::Recipients> cc_recipients() override { broken(); }
    std::shared_ptr<zorvel_gen::Recipients> bcc_recipients() override { broken(); }
    std::shared_ptr<zorvel_gen::AddressEntry> sender() override { broken(); }
    std::shared_ptr<zorvel_gen::AddressEntry> from() override { broken(); }
    std::shared_ptr<zorvel_gen::AddressEntry> mail_from() override { broken(); }
    std::shared_ptr<zorvel_gen::FolderItem> folder() override { broken(); }
    bool is_send_by_self() override { broken(); }
    bool read_status_valid() override { broken(); }
    std::shared_ptr<zorvel_gen::Attachments> attachments() override { broken(); }
    std::shared_ptr<zorvel_gen::Attachments> resources() override { broken(); }
    std::shared_ptr<zorvel_gen::MailSendStatus> send_status() override { broken(); }
    std::shared_ptr<zorvel_gen::MailRecipientReadStatus> recipient_read_status() override { broken(); }
    std::shared_ptr<zorvel_gen::Tags> tags() override { broken(); }
    int32_t custom_tag_count() override { broken(); }
    std::shared_ptr<zorvel_gen::CalendarEventItem> calendar_event() override { broken(); }
    void Loadbody(const std::shared_ptr<zorvel_gen::BodyCallback>&,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broken();
    }
    void ScanSafety(const std::shared_ptr<zorvel_gen::ScanResultCallback>&,
                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broken();
    }
    // The one override here that can do more than throw. With answerFirst unset it acts like the
    // others and the bridge has to supply the failure; with it set the bridge sees an answer and
    // an exception from the same call and has to let the answer stand.
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        // The answer is given synchronously, on the calling thread and before the exception, so it
        // has been given by the time the bridge catches.
        if (answerFirst && callback) callback->call(0, "", "");
        broken();
    }
    std::shared_ptr<zorvel_gen::MailDraft> Copy() override { broken(); }
    std::shared_ptr<zorvel_gen::MailDraft> Forward(bool) override { broken(); }
    std::shared_ptr<zorvel_gen::MailDraft> Reply() override { broken(); }
    std::shared_ptr<zorvel_gen::MailDraft> ReplyAll() override { broken(); }
    void MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>&,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broken();
    }
    void ReportAsSpam() override { broken(); }
    std::shared_ptr<zorvel_gen::MailDraft> ForwardAsEml() override { broken(); }
    std::shared_ptr<zorvel_gen::MailDraft> ReEdit() override { broken(); }
    void Resend() override { broken(); }
    bool revokable() override { broken(); }
    std::shared_ptr<zorvel_gen::RevokeExecutor> revoke_executor() override { broken(); }
    void RefreshRecipientStatuses(const std::shared_ptr<zorvel_gen::Recipient>&,
                                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broken();
    }
    // The core is given the event as a string, while callers of the bridge name it with a
    // WANMailItemEvent.
    void AddEventListener(const std::string&, const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broken();
    }
};

// A draft whose operations throw; Save first answers as the core does
// when the local copy is stored, and may also give the server's answer.
class ScriptedDraft final : public zorvel_gen::MailDraft {
public:
    // Codes handed to the callback in this order during Save; 0 is success. Left empty, Save
    // answers nothing.
    std::vector<int64_t> saveAnswers;
    // Makes Save throw after it has given all of saveAnswers. With this unset and no answers
    // listed, Save returns in silence, so a test that waits for an answer has to set at least one
    // of the two.
    bool saveThrows = false;
    [[noreturn]] static void broken() { throw std::runtime_error("broken core"); }
    std::shared_ptr<zorvel_gen::User> user() override { broken(); }
    std::string item_id() override { broken(); }
    std::shared_ptr<zorvel_gen::Body> body() override { broken(); }
    std::string subject() override { broken(); }
    void set_subject(const std::string&) override { broken(); }
    std::shared_ptr<zorvel_gen::Recipients> to_recipients() override { broken(); }
    std::shared_ptr<zorvel_gen::Recipients> cc_recipients() override { broken(); }
    std::shared_ptr<zorvel_gen::Recipients> bcc_recipients() override { broken(); }
    std::shared_ptr<zorvel_gen::AddressEntry> sender() override { broken(); }
    void set_sender(const std::shared_ptr<zorvel_gen::AddressEntry>&) override { broken(); }
    bool is_dirty() override { broken(); }
    std::shared_ptr<zorvel_gen::Attachments> attachments() override { broken(); }
    std::shared_ptr<zorvel_gen::Attachments> resources() override { broken(); }
    std::shared_ptr<zorvel_gen::Tags> tags() override { broken(); }
    bool can_save_draft() override { broken(); }
    void Send(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override { broken(); }
    // Plays the script synchronously: every answer comes before Save returns or throws. Unlike the
    // mail item's Delete above, it calls the callback without a null test, so callers with answers
    // listed must pass a real one.
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        // The text only goes along with a non-zero code for realism; codeOf drops it, so no
        // expectation depends on it.
        for (int64_t code : saveAnswers) callback->call(code, code == 0 ? "" : "refused", "");
        // Thrown after the loop on purpose. Answers {0} with a throw therefore look like a local
        // copy that was stored and a core that broke down before the server had replied.
        if (saveThrows) broken();
    }
    void Delete() override { broken(); }
    void AddEventListener(const std::string&, const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broken();
    }
};

// A mail service whose every operation throws.
class ThrowingMailService final : public zorvel_gen::MailService {
public:
    // As in the other two fakes, noreturn lets the overrides with a result do without a return
    // statement.
    [[noreturn]] static void broken() { throw std::runtime_error("broken core"); }
    std::shared_ptr<zorvel_gen::MailDraft> CreateMail() override { broken(); }
    std::shared_ptr<zorvel_gen::MailFinder> CreateFinder() override { broken(); }
    std::shared_ptr<zorvel_gen::MailDirectoryTree> GetDirectoryTree() override { broken(); }
    std::shared_ptr<zorvel_gen::FolderItemModel> GetMailFolderModel() override { broken(); }
    std::shared_ptr<zorvel_gen::FolderItemModel> GetMailFavoriteFolderModel() override { broken(); }
    std::shared_ptr<zorvel_gen::TagItemModel> GetTagSQLModel() override { broken(); }
    std::shared_ptr<zorvel_gen::TagItemModel> GetFavoriteTagModel() override { broken(); }
    void set_mail_send_status_listener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>&) override {
        broken();
    }
    void QueryMailWithId(const std::string&, const std::shared_ptr<zorvel_gen::MailItemCallback>&) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::ConversationModel> GetMailConversationSQLModel(
        const std::shared_ptr<zorvel_gen::FolderItem>&, int32_t) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::MailItemModel> GetMailSQLModelWithFolder(const std::shared_ptr<zorvel_gen::FolderItem>&,
                                                                         int32_t) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::MailItemModel> GetMailSQLModelWithTag(const std::shared_ptr<zorvel_gen::TagItem>&,
                                                                      int32_t) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::ConversationModel> GetMailConversationSQLModelWithTag(
        const std::shared_ptr<zorvel_gen::TagItem>&, int32_t) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::MailItemModel> GetUnreadMailSQLModelWithFolder(
        const std::shared_ptr<zorvel_gen::FolderItem>&, int32_t, const std::unordered_set<std::string>&) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::MailItemModel> GetUnreadMailSQLModelWithTag(
        const std::shared_ptr<zorvel_gen::TagItem>&, int32_t, const std::unordered_set<std::string>&) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::MailItemModel> GetMailSQLModelWithConversation(
        const std::shared_ptr<zorvel_gen::Conversation>&, int32_t) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::RecipientModel> CreateRecipientSQLModelWithMail(
        const std::shared_ptr<zorvel_gen::MailItem>&, const std::shared_ptr<zorvel_gen::Recipient>&) override {
        broken();
    }
    // Returns a handle for cancelling and also takes a callback. Because it throws, the bridge
    // receives no handle, and the test expects a null pointer in its place.
    std::shared_ptr<zorvel_gen::ICancel> QueryMailsWhereAttendeeIncludeEmail(
        const std::string&, const std::shared_ptr<zorvel_gen::MailItemsCallback>&) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::ICancel> QueryMailAttachmentsWhereAttendeeIncludeEmail(
        const std::string&, const std::shared_ptr<zorvel_gen::AttachmentItemsCallback>&) override {
        broken();
    }
    void QueryUnsavedDrafts(const std::shared_ptr<zorvel_gen::DraftsCallback>&) override { broken(); }
    void QuerySendFailureMails(const std::shared_ptr<zorvel_gen::MailItemsCallback>&) override { broken(); }
    void MarkAllRead(const std::shared_ptr<zorvel_gen::FolderItem>&, const Callback&) override { broken(); }
    void RefreshAllRevokeStatus(const Callback&) override { broken(); }
    // This one and its counterpart for tags have two ways out, a handle to return and a status
    // callback. After a throw the handle is missing and the failure has to go to the callback, or
    // the caller would wait on a load that is not running.
    std::shared_ptr<zorvel_gen::ICancel> LoadMoreUnreadMailsInFolder(
        const std::shared_ptr<zorvel_gen::FolderItem>&, int32_t, const std::shared_ptr<zorvel_gen::MailItemsCallback>&,
        const Callback&) override {
        broken();
    }
    std::shared_ptr<zorvel_gen::ICancel> LoadMoreUnreadMailsInTag(const std::shared_ptr<zorvel_gen::TagItem>&,
                                                                  int32_t,
                                                                  const std::shared_ptr<zorvel_gen::MailItemsCallback>&,
                                                                  const Callback&) override {
        broken();
    }
    void ChangeMailsFlag(const MailItems&, zorvel_gen::FlagType, const Callback&) override { broken(); }
    void ChangeConversationsFlag(const Conversations&, zorvel_gen::FlagType, const Callback&) override { broken(); }
    void MarkMailsReadStatus(const MailItems&, bool, const Callback&) override { broken(); }
    void MarkConversationReadStatus(const Conversations&, bool, const Callback&) override { broken(); }
    void MoveMailsTo(const MailItems&, const std::shared_ptr<zorvel_gen::FolderItem>&, const Callback&) override {
        broken();
    }
    void MoveConversationsTo(const Conversations&, const std::shared_ptr<zorvel_gen::FolderItem>&,
                             const Callback&) override {
        broken();
    }
    void DeleteMails(const MailItems&, const Callback&) override { broken(); }
    void DeleteConversations(const Conversations&, const Callback&) override { broken(); }
    std::shared_ptr<zorvel_gen::ICancel> ImportFromAttachment(
        const std::shared_ptr<zorvel_gen::AttachmentItem>&, const std::shared_ptr<zorvel_gen::MailItemCallback>&) override {
        broken();
    }
    void Repair(int32_t, const Callback&) override { broken(); }
};

// A service that throws answers each operation's failure once, and the
// reads and lists give their empty values.
TEST_F(NullBridgeValues, AThrowingMailServiceAnswersEachFailureOnce) {
    // The wrapper becomes the sole owner of the fake. The test needs no further access to it,
    // since it has no state to change.
    WANMailService service(std::make_shared<ThrowingMailService>());
    QObject* r = &receiver;
    EXPECT_TRUE(service.CreateMail().isNull());
    // Models are returned as pointers, so here the empty value is nullptr and not an object whose
    // isNull() is true, as with CreateMail above.
    EXPECT_EQ(service.GetTagSQLModel(), nullptr);
    // Neither a throw nor an empty callback may come back to the caller: it simply gets no handle
    // to cancel.
    EXPECT_EQ(service.QueryMailsWhereAttendeeIncludeEmail("a@example.com", r, {}), nullptr);
    // Each entry starts one operation and leaves the judging to failsOnce. The lists of mails and
    // conversations are empty, and yet a failure is expected: empty input must not be taken as
    // work already done and answered with success.
    const std::vector<std::function<void(const HeardPtr&)>> failing = {
        [&](const HeardPtr& h) { service.RefreshAllRevokeStatus(r, codeOf(h)); },
        [&](const HeardPtr& h) { service.ChangeMailsFlag({}, 1, r, codeOf(h)); },
        [&](const HeardPtr& h) { service.ChangeConversationsFlag({}, 1, r, codeOf(h)); },
        [&](const HeardPtr& h) { service.MarkMailsReadStatus({}, true, r, codeOf(h)); },
        [&](const HeardPtr& h) { service.MarkConversationReadStatus({}, false, r, codeOf(h)); },
        [&](const HeardPtr& h) { service.DeleteMails({}, r, codeOf(h)); },
        [&](const HeardPtr& h) { service.DeleteConversations({}, r, codeOf(h)); },
        [&](const HeardPtr& h) { service.Repair(0, r, codeOf(h)); },
        // A missing folder is refused without calling the core.
        [&](const HeardPtr& h) { service.MarkAllRead(WANFolderItem(), r, codeOf(h)); },
        [&](const HeardPtr& h) { (void)service.LoadMoreUnreadMailsInTag(WANTagItem(), 10, r, {}, codeOf(h)); },
    };
    for (size_t i = 0; i < failing.size(); ++i) {
        // The entries have no names, so the trace shows their position, counted from 0; a trace of
        // 7 points to Repair.
        SCOPED_TRACE(i);
        failsOnce(failing[i]);
    }
}

// Where the tests above have no core, this one has a core that accepts the call and then throws.
// The caller is to notice no difference: empty values from reads, one failure from operations that
// answer.
TEST_F(NullBridgeValues, AThrowingCoreAnswersEveryAnsweringOperationWithOneFailure) {
    // Kept in a local of its own besides the wrapper's share, so that answerFirst can be switched
    // on later under the same item.
    auto core = std::make_shared<ThrowingMailItem>();
    WANMailItem item(core);
    QObject* r = &receiver;
    // The reads give their empty values.
    EXPECT_EQ(item.subject(), "");
    // attachments() itself throws in the core, so the bridge has to return a list with nothing
    // beneath it, and that list has to answer the count.
    EXPECT_EQ(item.attachments().count(), 0);
    EXPECT_TRUE(item.Reply().isNull());
    // There is no result to compare. An exception that got through would end the test here, as
    // gtest reports one that leaves a test body as a failure.
    item.setUnread(true);
    failsOnce([&](const HeardPtr& h) { item.Loadbody(r, {}, codeOf(h)); });
    failsOnce([&](const HeardPtr& h) { item.ScanSafety(r, {}, codeOf(h)); });
    // answerFirst is still false at this point, so the core gives no answer and the one that is
    // heard must come from the bridge. The second Delete below takes the other branch.
    failsOnce([&](const HeardPtr& h) { item.Delete(r, codeOf(h)); });
    failsOnce([&](const HeardPtr& h) { item.RefreshRecipientStatuses(WANRecipient(), r, codeOf(h)); });

    // A core that had answered before it threw is not answered again.
    core->answerFirst = true;
    // Written out by hand because failsOnce insists on a code other than 0, and here the only
    // right answer is a success.
    auto heard = std::make_shared<Heard>();
    item.Delete(r, codeOf(heard));
    ASSERT_TRUE(runQtUntil([&] { return !heard->codes.empty(); }));
    // The wait above is satisfied by the 0 alone. A failure wrongly added for the exception would
    // be queued behind it and is brought out here.
    quenrak::test::drainQt();
    // {0, -1} would mean that the exception was reported on top of the success. For Delete that is
    // wrong, as it answers once; for a draft's Save the same pair is the expected result, because
    // Save may answer a second time.
    EXPECT_EQ(heard->codes, std::vector<qint64>{0});

    // Left with its defaults, as only subject and Send are used, and these throw whatever the
    // script says.
    auto draft = std::make_shared<ScriptedDraft>();
    WANMailDraft wrapped(draft);
    EXPECT_EQ(wrapped.subject(), "");
    failsOnce([&](const HeardPtr& h) { wrapped.Send(r, codeOf(h)); });
}

// Save is the operation that may answer twice. The rule the cases spell out: a first answer other
// than 0 is final; a first answer of 0 leaves room for exactly one more, be it success, refusal or
// the failure made from an exception; whatever follows is dropped.
TEST_F(NullBridgeValues, ADraftSaveReachesTheScreenTwiceLocalThenServer) {
    QObject* r = &receiver;
    // One run: the answers the core plays, whether it then throws, and the codes that must arrive,
    // in order. The two lists have different element types because one side speaks the core's
    // int64_t and the other Qt's qint64, and vectors compare only with the same element type.
    struct Case {
        const char* name;
        std::vector<int64_t> core;
        bool throws;
        std::vector<qint64> heard;
    };
    // In the third case the core gives {300, 0}: 300 is not 0, so the save is over and the later 0
    // must not turn it into a success, which leaves {300}. In the fourth, 0 is passed on and the
    // second place is still free, so the exception fills it as -1. In the fifth, {0, 0} has used
    // both places and 1500 goes unheard.
    const Case cases[] = {
        {"stored and taken", {0, 0}, false, {0, 0}},
        {"stored, then refused by the server", {0, 1500}, false, {0, 1500}},
        {"refused before it was stored: the one answer", {300, 0}, false, {300}},
        {"stored, then the core threw", {0}, true, {0, -1}},
        {"a third answer is dropped", {0, 0, 1500}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message; otherwise the shared lines below would not tell
        // which script went wrong.
        SCOPED_TRACE(c.name);
        // A new draft for each case, so that neither the script nor anything the bridge may count
        // per save carries over.
        auto draft = std::make_shared<ScriptedDraft>();
        draft->saveAnswers = c.core;
        draft->saveThrows = c.throws;
        auto heard = std::make_shared<Heard>();
        // The wrapper is a temporary and is gone before the event loop below runs. Answers still
        // on their way must therefore not depend on it, just as a screen may let go of its draft
        // value right after asking for the save.
        WANMailDraft(draft).Save(r, codeOf(heard));
        // Waits for the expected number of answers and not just for the first, since the first is
        // only the local one. The test is >= and not ==, so that a surplus answer ends the wait
        // too and is then shown by the comparison below.
        ASSERT_TRUE(runQtUntil([&] { return heard->codes.size() >= c.heard.size(); }));
        // Decides the cases in which something has to be dropped: the wait is over once the
        // permitted answers are in, and only working off the queue would reveal a 0 after 300 or a
        // third answer.
        quenrak::test::drainQt();
        // Compares the whole sequence, so a missing answer, an extra one and a swapped order all
        // fail, and the message prints both lists.
        EXPECT_EQ(heard->codes, c.heard);
        // The flag is sticky, so this one check covers both the local and the server's answer.
        EXPECT_FALSE(heard->offGui);
    }
}

}  // namespace bridge_null_values
