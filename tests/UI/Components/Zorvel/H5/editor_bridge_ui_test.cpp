// The editor bridge against a small contenteditable page that plays the
// editor page's side: the commands it is sent, the pasted images it hands
// over, the body read back for change tracking, the autosave ticks and the
// frozen draft.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

using quenrak::test::evaluate;
using quenrak::test::waitForScript;
using zorvel::KVBaseJSEditor;

// Serves the editor page at its listed address.
class EditorPageHandler final : public QWebEngineUrlSchemeHandler {
public:
    // The requested address is not looked at: whatever is asked for under the scheme gets the same
    // empty editor.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // The reply is read after this function has returned, so the buffer belongs to the job and
        // lives as long as it does.
        auto* body = new QBuffer(job);
        body->setData("<html><body><div id='editor' contenteditable='true'></div></body></html>");
        job->reply("text/html", body);
    }
};

// The editor page's functions, in the application world.
const char kEditorScript[] = R"(
QSHBridgeUtil.onReady(function () {
    var editor = document.getElementById('editor');
    window.sent = [];
    function record(name) {
        return function () { sent.push([name].concat(Array.prototype.slice.call(arguments))); };
    }
    ['execCommand', 'appendDefaultEditorArea', 'appendSignature', 'populateForwarded', 'updateContentHeight',
     'markPasteImagesSaved', 'makeFocusOnEditor', 'insertImage', 'markInlineAttachments']
        .forEach(function (name) { window[name] = record(name); });
    window.unfreezeDraft = function (text) { editor.innerHTML = JSON.parse(text).html; };
    window.getEmailBody = function () { return {message: editor.innerHTML, isFullBody: false}; };
    window.freezeDraft = function () { return '42'; };
    window.ensureInlineImages = function () { return ['cid:a', 'cid:b']; };
    App.onEditorDidLoad();
});
)";

class Delegate final : public zorvel::KVBaseJSEditorDelegate {
public:
    void editorDidLoaded() override { ++loaded; }
    void contentDidLoaded() override { ++contentLoaded; }
    void contentDidChanged() override { ++changed; }
    void toggleAutoSave() override { ++autoSaves; }
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool) override {
        added.push_back(asset->fileName());
    }
    void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) override {
        // Joined as mail id, colon, content id, so that one string comparison checks both.
        fromMails.push_back(mailId + QLatin1Char(':') + attachment.contentID());
    }
    QStringList fromMails;
    int loaded = 0, contentLoaded = 0, changed = 0, autoSaves = 0;
    QStringList added;
};

class EditorBridgeUiTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // Time stands still until a test calls advance(), which lets the baseline delay and the
    // autosave interval be checked to the millisecond without real waiting.
    std::shared_ptr<kvm::ManualUiClock> clock_ = std::make_shared<kvm::ManualUiClock>();
    QWebEngineProfile profile_;
    EditorPageHandler pages_;
    // Members are destroyed in reverse order, and this one relies on it: a page must go before its
    // profile. The host, which points at the page, and the editor, which points at the host and
    // the delegate, are declared later and so go earlier.
    QWebEnginePage page_{&profile_};
    zorvel::BridgePageHost host_{&page_, wan::PageView::ComposePage, *wan::PagePolicy::Make({}, "quenrak")};
    Delegate delegate_;
    KVBaseJSEditor editor_;
    QStringList madeImages_;

    // Everything here happens before a page is loaded. The clock comes first, so that the editor's
    // timers run on it, and the script and the editor's binding must be in place by the time the
    // document calls App.onEditorDidLoad().
    void SetUp() override {
        kvm::setUiClock(clock_);
        profile_.installUrlSchemeHandler(zorvel::kQuenrakScheme, &pages_);
        host_.addPageScript(QString::fromUtf8(kEditorScript));
        editor_.delegate = &delegate_;
        // Stands in for the real image maker: it notes name and extension and returns a one-byte
        // file object, so tests can count the images made and check their names.
        editor_.inlineImageMaker = [this](const QByteArray&, const QString& name, const QString& extension, bool) {
            madeImages_.push_back(name + QLatin1Char('.') + extension);
            return std::make_shared<zorvel::WANWebKitFile>(name, 1, QStringLiteral("/tmp/") + name);
        };
        editor_.setJSContext(&host_);
    }
    // The editor lets go of the host while that still exists, and the last line takes the manual
    // clock away from later tests. Some tests have already called cleanup() themselves, so a
    // second call has to be harmless.
    void TearDown() override {
        editor_.cleanup();
        profile_.removeAllUrlSchemeHandlers();
        kvm::setUiClock(nullptr);
    }

    // A finished load is not enough. The page still has to get its App object and report back
    // through it, which happens later, so the editor's own flag is waited for as well.
    bool loadEditor() {
        return quenrak::test::loadAndWait(page_, QUrl(QStringLiteral("quenrak://pages/compose.html"))) &&
               QTest::qWaitFor([&] { return editor_.isEditorLoaded(); }, 10000);
    }
    // Waits for at least `count` recorded calls but returns the whole log, so a surplus call
    // already recorded makes the caller's comparison fail. Each call becomes its name and
    // arguments joined by bars, such as execCommand|justify|left. A timeout is not reported here;
    // the short list shows it.
    QStringList sent(int count) {
        waitForScript(page_, QStringLiteral("sent.length >= %1").arg(count));
        QStringList out;
        for (const QVariant& call : evaluate(page_, QStringLiteral("sent")).toList()) {
            out.push_back(call.toStringList().join(QLatin1Char('|')));
        }
        return out;
    }
    // Turns the callback into a return value by running the event loop until the answer is in.
    // Each call asks the page anew, so two calls in a row may see different bodies.
    std::optional<zorvel::KVMComposeBodyResult> message() {
        std::optional<zorvel::KVMComposeBodyResult> out;
        bool done = false;
        editor_.messageForSend(false, false, [&](const std::optional<zorvel::KVMComposeBodyResult>& result) {
            out = result;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return out;
    }
};

TEST_F(EditorBridgeUiTest, FormattingCommandsReachThePage) {
    ASSERT_TRUE(loadEditor());
    EXPECT_EQ(delegate_.loaded, 1);
    // Loading may already have sent commands; emptying the log leaves just the ones made below.
    evaluate(page_, QStringLiteral("sent = []; true"));
    // The numbers are codes, not positions: 3 goes out as left and 1 as center.
    editor_.setAlignment(3);
    editor_.setAlignment(1);
    editor_.setListBullets(QStringLiteral("Disc"));
    editor_.setListBullets(QStringLiteral("square"));
    editor_.insertTable(3, 4);
    editor_.setBodyTextColor(QColor::fromRgbF(1, 0.5f, 0));
    // An invalid colour has no text, so no command is sent for it. That is why the ten calls here
    // leave nine entries in the log.
    editor_.setBodyTextColor(QColor());
    editor_.setBodyTextFontSize(14);
    editor_.setLineHeight(1.5);
    editor_.toggleBold();
    EXPECT_EQ(sent(9), (QStringList{
                           QStringLiteral("execCommand|justify|left"),
                           QStringLiteral("execCommand|justify|center"),
                           QStringLiteral("execCommand|insertorderedlist|Disc"),
                           QStringLiteral("execCommand|insertunorderedlist|square"),
                           QStringLiteral("execCommand|inserttable|{\"row\":3,\"col\":4}"),
                           QStringLiteral("execCommand|forecolor|#FF8000"),
                           QStringLiteral("execCommand|fontsize|14px"),
                           QStringLiteral("execCommand|lineheight|1.5"),
                           QStringLiteral("execCommand|bold"),
                       }));
}

TEST_F(EditorBridgeUiTest, PastedImagesAreNamedByACounterAndMarkedSaved) {
    ASSERT_TRUE(loadEditor());
    // Two good images surround two bad ones: a text that is no data address and one whose payload
    // is not base64. The bad ones must neither make an image nor use up a number, so the good ones
    // are still named 0 and 1.
    evaluate(page_, QStringLiteral("sent = [];"
                                   "App.onPasteImageData('data:image/png;base64,iVBORw0KGgo=');"
                                   "App.onPasteImageData('no data');"
                                   "App.onPasteImageData('data:image/png;base64,not base64!');"
                                   "App.onPasteImageData('data:image/png;base64,iVBORw0KGgo='); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return madeImages_.size() == 2; }, 10000));
    // The 36 characters are an upper-case UUID with its hyphens; the captured digit after it is
    // the counter.
    static const QRegularExpression name(QStringLiteral("^pasted_photo_[0-9A-F-]{36}_(\\d)\\.png$"));
    EXPECT_EQ(name.match(madeImages_[0]).captured(1), QStringLiteral("0"));
    EXPECT_EQ(name.match(madeImages_[1]).captured(1), QStringLiteral("1"));
    EXPECT_EQ(editor_.pastePhotoCount(), 2u);
    EXPECT_EQ(delegate_.added.size(), 2);
    const QStringList saved = sent(2);
    // Stops the test before saved[0] is read from a list that may be too short.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(saved[0].startsWith(QStringLiteral("markPasteImagesSaved|")));
    EXPECT_TRUE(saved[0].contains(QStringLiteral("\"cid\": \"__nimbra_")));
    // The image resolves through this editor's own source table.
    EXPECT_EQ(editor_.cidSourceSet()->count(), 2);
}

TEST_F(EditorBridgeUiTest, APastedResourceIsTheFirstTypeThatHoldsAPicture) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The clipboard takes ownership of this object in setMimeData(), so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), "not a picture");
    data->setData(QStringLiteral("image/png"), png);
    data->setData(QStringLiteral("public.png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(loadEditor());
    // The types are tried in the order the page lists them: public.tiff is not on the clipboard,
    // text/plain is there but holds no picture, image/png is the first that does. public.png would
    // also do, but must not be taken as well. The second call passes text that is not JSON and
    // must add nothing.
    evaluate(page_, QStringLiteral("App.onPasteInlineResource('[\"public.tiff\", \"text/plain\", \"image/png\","
                                   " \"public.png\"]'); App.onPasteInlineResource('not json'); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !madeImages_.isEmpty(); }, 10000));
    // Gives a wrongly made second image time to arrive; without this pause the count below could
    // be read too early to notice it.
    QTest::qWait(50);
    ASSERT_EQ(madeImages_.size(), 1);
    EXPECT_TRUE(madeImages_[0].endsWith(QStringLiteral("_0.png"))) << madeImages_[0].toStdString();
}

TEST_F(EditorBridgeUiTest, ChangesCountFromTheBaselineAndAutosaveTicksEveryNinetySeconds) {
    editor_.autoSave = true;
    zorvel::KVMEditorBody body;
    body.body = QStringLiteral("<p>hello</p>");
    // Handed over before the page exists: the editor has to keep the body and put it in once the
    // page reports itself loaded.
    editor_.loadBody(body);
    ASSERT_TRUE(loadEditor());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_.contentLoaded == 1; }, 10000));
    // Before the baseline every body counts as changed.
    ASSERT_TRUE(message());
    EXPECT_TRUE(message()->isChanged);

    clock_->advance(KVBaseJSEditor::kBaselineDelayMs);
    // The clock only triggers the reading. The body itself comes back from the page
    // asynchronously, so real waiting is needed even after advance().
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.beforeBody().has_value(); }, 10000));
    EXPECT_EQ(*editor_.beforeBody(), QStringLiteral("<p>hello</p>"));
    EXPECT_TRUE(editor_.hasAutoSaveTimer());
    const auto unchanged = message();
    ASSERT_TRUE(unchanged);
    EXPECT_FALSE(unchanged->isChanged);
    EXPECT_EQ(delegate_.autoSaves, 0);

    // An edit reported by the page is saved at the next tick, not before.
    evaluate(page_, QStringLiteral("document.getElementById('editor').innerHTML += '<p>more</p>';"
                                   "App.onDirtyChanged(); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.contentChanged(); }, 10000));
    EXPECT_EQ(delegate_.changed, 1);
    EXPECT_TRUE(message()->isChanged);
    // Stopping one millisecond short and then adding it pins the tick to the full interval,
    // counted from the moment the baseline was taken. The clock has not moved in between.
    clock_->advance(KVBaseJSEditor::kAutoSaveIntervalMs - 1);
    EXPECT_EQ(delegate_.autoSaves, 0);
    clock_->advance(1);
    EXPECT_EQ(delegate_.autoSaves, 1);
    // No change since: the next tick saves nothing.
    clock_->advance(KVBaseJSEditor::kAutoSaveIntervalMs);
    // Saving clears the change mark, so the timer goes on ticking without asking for another save.
    EXPECT_EQ(delegate_.autoSaves, 1);

    // A tick while autosave is paused keeps the change for the first tick after.
    evaluate(page_, QStringLiteral("App.onDirtyChanged(); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.contentChanged(); }, 10000));
    editor_.autoSave = false;
    clock_->advance(KVBaseJSEditor::kAutoSaveIntervalMs);
    // The tick passed without a save and without clearing the mark, which is why the next tick
    // after resuming brings the count to 2.
    EXPECT_EQ(delegate_.autoSaves, 1);
    editor_.autoSave = true;
    clock_->advance(KVBaseJSEditor::kAutoSaveIntervalMs);
    EXPECT_EQ(delegate_.autoSaves, 2);

    // Cleaning up stops the timer.
    editor_.cleanup();
    EXPECT_FALSE(editor_.hasAutoSaveTimer());
    clock_->advance(KVBaseJSEditor::kAutoSaveIntervalMs);
    EXPECT_EQ(delegate_.autoSaves, 2);
}

TEST_F(EditorBridgeUiTest, ADraftWithAFullBodyIsLeftAsItIsAndTheFocusWaitsForTheContent) {
    zorvel::KVMEditorBody draft;
    draft.body = QStringLiteral("<div>draft</div>");
    draft.isDraft = true;
    draft.isFullBody = true;
    draft.signature = QStringLiteral("sig");
    editor_.loadBody(draft);
    // The focus is asked for before there is a page to give it to. The request stays pending, and
    // needFocus() turns false once it has been passed on.
    editor_.setFocus(true);
    ASSERT_TRUE(loadEditor());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor_.needFocus(); }, 10000));
    // Only the focus call: no default area, no signature, no content report.
    EXPECT_EQ(sent(1), QStringList{QStringLiteral("makeFocusOnEditor")});
    EXPECT_EQ(delegate_.contentLoaded, 0);
    // The draft reaches the page through unfreezeDraft, which the script does not record; its
    // effect is therefore checked in the editor element.
    EXPECT_EQ(evaluate(page_, QStringLiteral("document.getElementById('editor').innerHTML")).toString(),
              QStringLiteral("<div>draft</div>"));

    // A reply: default area, then the quoted text with its signature.
    zorvel::KVMEditorBody reply;
    reply.body = QStringLiteral("<p></p>");
    reply.isDraft = false;
    reply.quotedBody = QStringLiteral("<blockquote>q</blockquote>");
    evaluate(page_, QStringLiteral("sent = []; true"));
    // The page is already loaded, so this body is applied without a new load.
    editor_.loadBody(reply);
    const QStringList calls = sent(2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("appendDefaultEditorArea|")));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("populateForwarded|")));
    // The reply sets no signature of its own. The text "sig" was given with the earlier draft, so
    // the editor must have kept it.
    EXPECT_TRUE(calls[1].contains(QStringLiteral("\"signatureText\": \"sig\"")));
    EXPECT_EQ(delegate_.contentLoaded, 1);
}

TEST_F(EditorBridgeUiTest, PastedInlineAttachmentsComeFromASourceOrTheMailTheyWereCopiedFrom) {
    editor_.inlineImageFromPath = [](const QString& path, bool) {
        return std::make_shared<zorvel::WANWebKitFile>(QFileInfo(path).fileName(), 1, path);
    };
    editor_.copiedMailId = [] { return QStringLiteral("m7"); };
    QStringList asked;
    // Notes what was asked and answers before returning, so the editor has to cope with `done`
    // running inside its own call.
    editor_.readAttachment = [&](const QString& mailId, const QString& cid,
                                 std::function<void(const QList<WANAttachment>&)> done) {
        asked.push_back(mailId + QLatin1Char('/') + cid);
        WANMutableAttachment found;
        found.setContentID(cid);
        found.setLocalURL(QStringLiteral("file:///tmp/from-mail.png"));
        done({found});
    };
    editor_.setInlineImageSource({{QStringLiteral("cid:known"), QStringLiteral("file:///tmp/known.png"), true}});
    ASSERT_TRUE(loadEditor());
    // Three cases in one paste: cid:known has a source and is added from its file; other lacks the
    // prefix and leads to no file and no question; cid:fromMail has no source, so the copied mail
    // m7 is asked for it.
    evaluate(page_, QStringLiteral("App.onPasteInlineAttachment([{cid: 'cid:known'}, {cid: 'other'},"
                                   " {cid: 'cid:fromMail'}]); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate_.fromMails.isEmpty(); }, 10000));
    EXPECT_EQ(delegate_.added, QStringList{QStringLiteral("known.png")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("m7/fromMail")});
    EXPECT_EQ(delegate_.fromMails, QStringList{QStringLiteral("m7:fromMail")});
    // The mail is asked for the bare id fromMail, but the source is stored under the full
    // cid:fromMail, the form the page uses.
    EXPECT_EQ(editor_.cidSourceSet()->sourceURL(QStringLiteral("cid:fromMail")).toLocalFile(),
              QStringLiteral("/tmp/from-mail.png"));
}

TEST_F(EditorBridgeUiTest, TheDraftAndContentIdsAreThePagesAnswers) {
    ASSERT_TRUE(loadEditor());
    QVariant draft;
    QStringList cids;
    bool draftDone = false;
    bool cidsDone = false;
    editor_.getDraftContent([&](const QVariant& value) {
        draft = value;
        draftDone = true;
    });
    editor_.queryInlineImageCids([&](const QStringList& value) {
        cids = value;
        cidsDone = true;
    });
    // The two answers arrive separately and in no promised order, so both flags are waited for
    // before either value is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftDone && cidsDone; }, 10000));
    EXPECT_EQ(draft.toDouble(), 42.0);
    EXPECT_EQ(cids, (QStringList{QStringLiteral("cid:a"), QStringLiteral("cid:b")}));

    // Once cleaned up the editor is no longer "App" and calls nothing.
    editor_.cleanup();
    // The editor's flag drops at once, while the page loses the name App only after a message has
    // reached it, hence the wait that follows.
    EXPECT_FALSE(editor_.isEditorLoaded());
    ASSERT_TRUE(waitForScript(page_, QStringLiteral("typeof App === 'undefined'")));
    bool answered = false;
    editor_.getDraftContent([&](const QVariant& value) {
        EXPECT_FALSE(value.isValid());
        answered = true;
    });
    // No wait here: after cleanup() the callback must run within the call, with an invalid value,
    // rather than be lost.
    EXPECT_TRUE(answered);
}

}  // namespace
