// The compose editor view with its real editor page, offscreen: what the
// template puts in the page, the formatting commands as the page carries
// them out, the page's calls reaching the owner, inline pictures scoped to
// their editor, paste, drops and links that never move the editor.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "UI/Mail/Compose/compose_editor_client.h"
#include "UI/Mail/Compose/compose_editor_view.h"
#include "UI/Mail/Compose/drop_zone_overlay.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/UI/ui_test_app.h"

namespace {

using compose::ComposeEditorView;
using compose::EditorPageKind;
using quenrak::test::evaluate;
using quenrak::test::waitForScript;

// Stands for the compose window: it keeps what the view reports, for the tests to compare, and
// answers the view's questions from `sources`, `autoSave` and `dispatchAnswer`, which a test sets
// beforehand.
struct Owner final : compose::ComposeEditorDelegate {
    QList<zorvel::KVMInlineImageSource> sources;
    bool autoSave = false;
    bool dispatchAnswer = false;
    QList<QUrl> links;
    QList<QStringList> ensured;
    // The file's name and whether it was added as a big attachment, one entry for each file.
    QList<QPair<QString, bool>> files;
    // The paths of each batch, one entry for each paste or drop, so a batch of three files adds
    // one entry here and three to `files`.
    QList<QStringList> fileLists;
    QList<QPair<unsigned, QVariant>> styles;
    QStringList drafts;
    QStringList fromMails;
    int loaded = 0, changes = 0, picks = 0, mentionChanges = 0;
    double height = 0;

    QList<zorvel::KVMInlineImageSource> inlineResources() override { return sources; }
    bool shouldAutoSave() override { return autoSave; }
    void webFrameHeightDidUpdate(double h) override { height = h; }
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool big) override {
        files.push_back({asset->fileName(), big});
    }
    void didAddFilesFromWebView(const QStringList& paths, bool) override { fileLists.push_back(paths); }
    void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) override {
        // Mail id and content id joined by a colon, so one string comparison covers both.
        fromMails.push_back(mailId + QLatin1Char(':') + attachment.contentID());
    }
    void didEnsureInlineImages(const QStringList& cids) override { ensured.push_back(cids); }
    void willPickImage() override { ++picks; }
    void contentDidLoaded() override { ++loaded; }
    void styleProperty(unsigned code, const QVariant& value) override { styles.push_back({code, value}); }
    void contentDidChanged() override { ++changes; }
    void saveDraft(const QString& content, bool) override { drafts.push_back(content); }
    void atRecipientsChanged() override { ++mentionChanges; }
    bool dispatchLink(const QUrl& url) override {
        links.push_back(url);
        return dispatchAnswer;
    }
};

// A picture of one colour with known measures, encoded in memory. Tests tell pictures apart by the
// width the page finds, so the size matters more than the colour.
QByteArray pngOfSize(int width, int height, Qt::GlobalColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds one view with its owner, set up but not loaded: a test that needs other settings makes
// them first and then calls `load`. The helpers talk to the page by script and wait for the
// answers.
class ComposeEditorViewUiTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // Declared ahead of the view, so the folder and the picture files in it outlast the view that
    // shows them.
    QTemporaryDir dir_;
    Owner owner_;
    std::unique_ptr<ComposeEditorView> view_ = std::make_unique<ComposeEditorView>();
    // Filled together with `madeKept_`, so the same index in both lists speaks of the same
    // picture.
    QStringList madeImages_;
    QList<bool> madeKept_;  // each picture's persist flag

    void SetUp() override {
        view_->resize(640, 480);
        view_->setDelegate(&owner_);
        useTestImages(*view_);
    }
    void TearDown() override {
        // Ends the page's work while `owner_` still exists to be called.
        if (view_) view_->clear();
        // The clock is shared by the whole program; a manual one left by a test would stand still
        // for the tests after it.
        kvm::setUiClock(nullptr);
    }

    // Pictures go to the test's folder, named as the editor names them.
    void useTestImages(ComposeEditorView& view) {
        // Writes the bytes out, so the asset names a file the page can be served from.
        view.jsEditor().inlineImageMaker = [this](const QByteArray& bytes, const QString& name, const QString&,
                                                  bool persist) -> std::shared_ptr<zorvel::WANAsset> {
            madeImages_.push_back(name);
            madeKept_.push_back(persist);
            const QString path = dir_.filePath(name + QStringLiteral(".png"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return std::make_shared<zorvel::WANWebKitFile>(name + QStringLiteral(".png"), bytes.size(), path);
        };
        // Replaces the drawing of PDF content, so a test can paste bytes that are no real PDF. It
        // writes no file: the name, the flag and the tag in the page are what is looked at.
        view.pasteHandler().pdfImageMaker = [this](const QByteArray&, const QString& name,
                                                   bool persist) -> std::shared_ptr<zorvel::WANAsset> {
            madeImages_.push_back(name);
            madeKept_.push_back(persist);
            return std::make_shared<zorvel::WANWebKitFile>(name + QStringLiteral(".png"), 10,
                                                           dir_.filePath(name + QStringLiteral(".png")));
        };
    }

    // Answers true when the view says the editor is loaded and then the page's own elements are
    // there. The signature page is known by its class on the body, so either sign will do. It
    // returns the outcome instead of asserting, so callers should wrap it in `ASSERT_TRUE`.
    bool load(ComposeEditorView& view, const QString& body, EditorPageKind kind = EditorPageKind::Mail) {
        view.setPageKind(kind);
        view.onLoadBodyString(body);
        return QTest::qWaitFor([&] { return view.jsEditor().isEditorLoaded(); }, 20000) &&
               waitForScript(*view.page(), QStringLiteral("!!document.getElementById('defaultArea') || "
                                                          "document.body.classList.contains('signature-page')"));
    }
    bool load(const QString& body = QStringLiteral("<p>hello</p>")) { return load(*view_, body); }
    QVariant js(const QString& script) { return evaluate(*view_->page(), script); }
    QString editorHtml() { return js(QStringLiteral("document.getElementById('editor').innerHTML")).toString(); }
    // Types `text` where the caret is, putting the caret at the end of the
    // user's area first when it is not in the editor (the page's own calls
    // after load may have moved it); answers the area's text.
    QString type(const QString& text) {
        // The text is placed inside a quoted script string as it is, so it must hold no single
        // quote, backslash or line feed. A caret already in the area stays where it is; only
        // otherwise is it moved to the end.
        return js(QStringLiteral("(function(){var a=document.getElementById('defaultArea');var s=getSelection();"
                                 "if(!s.rangeCount||!a.contains(s.getRangeAt(0).startContainer)){"
                                 "document.getElementById('editor').focus();var r=document.createRange();"
                                 "r.selectNodeContents(a);r.collapse(false);s.removeAllRanges();s.addRange(r);}"
                                 "document.execCommand('insertText',false,'%1');return a.textContent;})()")
                      .arg(text))
            .toString();
    }
    // Selects the user's text, as a caret would before a command.
    void selectArea() {
        // Replaces whatever the area held with "hello world" before selecting it, so earlier
        // content is lost.
        js(QStringLiteral("(function(){var a=document.getElementById('defaultArea');a.innerHTML='hello world';"
                          "var r=document.createRange();r.selectNodeContents(a);var s=getSelection();"
                          "s.removeAllRanges();s.addRange(r);return true;})()"));
    }
    // Turns the callback into a return value by running the event loop until it comes. When no
    // answer comes in 10 seconds the test is marked as failed and the result has no value, which
    // callers check before using it.
    std::optional<zorvel::KVMComposeBodyResult> body(bool unwrap) {
        std::optional<zorvel::KVMComposeBodyResult> out;
        bool done = false;
        view_->getPrepareSendBody(unwrap, true, [&](const std::optional<zorvel::KVMComposeBodyResult>& result) {
            out = result;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return out;
    }
};

TEST_F(ComposeEditorViewUiTest, TheTemplatesSlotsReachThePage) {
    ASSERT_TRUE(load());
    // The page's address has to be the one the view gives for itself, as later tests compare
    // against it to see that the editor has not moved.
    EXPECT_EQ(view_->page()->url(), view_->pageUrl());
    EXPECT_TRUE(view_->pageUrl().toString().startsWith(QStringLiteral("quenrak://pages/compose/mail_compose.html?w=")));
    EXPECT_EQ(js(QStringLiteral("document.documentElement.lang")).toString(), QStringLiteral("en"));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('meta[name=quenrak-language]').content")).toString(),
              QStringLiteral("en"));
    // The style sheet applied: the placeholder's colour rule is ours.
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('link').getAttribute('href')")).toString() ==
                QStringLiteral("compose_high_sierra.css"));
    // Polled, because style sheets may be applied after the elements are there; a single look
    // could come too early.
    EXPECT_TRUE(waitForScript(*view_->page(), QStringLiteral("document.styleSheets.length >= 2 && "
                                                             "getComputedStyle(document.getElementById('editor'))"
                                                             ".outlineStyle === 'none'")));
    EXPECT_EQ(js(QStringLiteral("getComputedStyle(document.getElementById('editor')).fontSize")).toString(),
              QStringLiteral("14px"));
    // The page toolbar is off in the compose window though the list is set.
    EXPECT_FALSE(view_->toolbarDesc().isEmpty());
    EXPECT_EQ(js(QStringLiteral("document.getElementById('pageToolbar').getAttribute('data-tools')")).toString(),
              QString());
    EXPECT_FALSE(js(QStringLiteral("document.getElementById('editor').getAttribute('data-placeholder')"))
                     .toString()
                     .isEmpty());
    EXPECT_TRUE(editorHtml().contains(QStringLiteral("<p>hello</p>")));
    // Checked before the second view is made: that view reports to the same owner, and its load
    // would raise the count.
    EXPECT_EQ(owner_.loaded, 1);

    // The signature page with its own tool list shows its toolbar.
    ComposeEditorView signature;
    // `SetUp` prepares `view_` alone, so a view made in a test needs its own picture makers.
    useTestImages(signature);
    signature.setDelegate(&owner_);
    // The tool list, the toolbar switch and the mode are set before the load, in time for the page
    // that is built from them.
    signature.setToolbarDesc(ComposeEditorView::kSignatureToolbarDesc);
    signature.setShowHtmlToolbar(true);
    signature.setEditorMode(1);
    ASSERT_TRUE(load(signature, QStringLiteral("<p>sig</p>"), EditorPageKind::Signature));
    // The list is words parted by single spaces, so its number of words is the number of controls
    // expected.
    EXPECT_EQ(evaluate(*signature.page(), QStringLiteral("document.querySelectorAll('#pageToolbar [data-tool]').length"))
                  .toInt(),
              ComposeEditorView::kSignatureToolbarDesc.split(QLatin1Char(' ')).size());
    // Each tool is named for a person, not by its command's name.
    EXPECT_EQ(evaluate(*signature.page(),
                       QStringLiteral("Array.from(document.querySelectorAll('#pageToolbar [data-tool]')).filter("
                                      "function (c) { var l = c.getAttribute('aria-label') || '';"
                                      " return !l || l === c.getAttribute('data-tool'); }).length"))
                  .toInt(),
              0);
    // The size pop-up sets the size of the chosen text.
    evaluate(*signature.page(),
             QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.getElementById('editor'));"
                            " getSelection().removeAllRanges(); getSelection().addRange(r);"
                            " var s = document.querySelector('[data-tool=fontsize]'); s.value = '24px';"
                            " s.dispatchEvent(new Event('change')); 1"));
    EXPECT_TRUE(waitForScript(*signature.page(),
                              QStringLiteral("document.getElementById('editor').innerHTML.includes('24px')")));
    // The page's image button asks the owner for a picture.
    evaluate(*signature.page(), QStringLiteral("document.querySelector('[data-tool=nativeimageinsert]').click(); 1"));
    // Zero until now, as the compose page above did not ask for a picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.picks == 1; }, 5000));
    signature.clear();
}

// Each case starts from the same selected text, runs one command through the view and polls a
// script condition until it holds. A new command needs one more entry: a name for the failure
// message, the call and the check.
TEST_F(ComposeEditorViewUiTest, EachFormattingCommandChangesThePage) {
    ASSERT_TRUE(load());
    const struct {
        const char* name;
        std::function<void(ComposeEditorView&)> run;
        const char* check;
    } cases[] = {
        {"bold", [](ComposeEditorView& v) { v.toggleBold(); }, "!!document.querySelector('#defaultArea b')"},
        {"italic", [](ComposeEditorView& v) { v.toggleItalic(); }, "!!document.querySelector('#defaultArea i')"},
        {"underline", [](ComposeEditorView& v) { v.toggleUnderline(); },
         "!!document.querySelector('#defaultArea u')"},
        {"fontfamily", [](ComposeEditorView& v) { v.setBodyTextFontFamily(QStringLiteral("Courier")); },
         "!!document.querySelector('#defaultArea font[face=Courier]')"},
        {"fontsize", [](ComposeEditorView& v) { v.setBodyTextFontSize(20); },
         "Array.from(document.querySelectorAll('#defaultArea span')).some(s => s.style.fontSize === '20px')"},
        {"forecolor", [](ComposeEditorView& v) { v.setBodyTextColor(QColor(255, 0, 0)); },
         "document.getElementById('defaultArea').innerHTML.includes('color: rgb(255, 0, 0)')"},
        {"backcolor", [](ComposeEditorView& v) { v.setBodyBackgroundColor(QColor(0, 0, 255)); },
         "document.getElementById('defaultArea').innerHTML.includes('background-color: rgb(0, 0, 255)')"},
        {"justify", [](ComposeEditorView& v) { v.setAlignment(1); },
         "document.getElementById('editor').innerHTML.includes('text-align: center')"},
        {"lineheight", [](ComposeEditorView& v) { v.setLineHeight(1.5); },
         "document.getElementById('defaultArea').style.lineHeight === '1.5'"},
        {"inserttable", [](ComposeEditorView& v) { v.insertTable(2, 3); },
         "document.querySelectorAll('#editor table tr').length === 2 && "
         "document.querySelectorAll('#editor td').length === 6"},
        {"link", [](ComposeEditorView& v) { v.markLink(QStringLiteral("https://example.test/a")); },
         "!!document.querySelector('#editor a[href=\"https://example.test/a\"]')"},
        {"insertunorderedlist", [](ComposeEditorView& v) { v.setListBullets(QStringLiteral("square")); },
         "!!document.querySelector('#editor ul') && document.querySelector('#editor ul').style.listStyleType === "
         "'square'"},
        {"insertorderedlist", [](ComposeEditorView& v) { v.setListBullets(QStringLiteral("decimal")); },
         "!!document.querySelector('#editor ol')"},
        {"inserthtml", [](ComposeEditorView& v) { v.jsEditor().insertText(QStringLiteral("<i>put</i>")); },
         "document.getElementById('editor').innerHTML.includes('<i>put</i>')"},
        {"spellcheck", [](ComposeEditorView& v) { v.checkSpell(); }, "document.getElementById('editor').spellcheck"},
    };
    for (const auto& c : cases) {
        selectArea();
        c.run(*view_);
        // The command crosses to the page and takes effect later, hence the wait. The failure
        // message prints the markup the page did produce.
        EXPECT_TRUE(waitForScript(*view_->page(), QString::fromUtf8(c.check), 5000)) << c.name << ": "
                                                                                       << editorHtml().toStdString();
        // Back to an empty area, so no case passes on what another left behind. Spell checking is
        // a property and not markup, so it is turned off separately; the last case then has to
        // turn it on itself.
        js(QStringLiteral("document.getElementById('editor').innerHTML = '<div id=\"defaultArea\"></div>'; "
                          "document.getElementById('editor').spellcheck = false; true"));
    }
}

TEST_F(ComposeEditorViewUiTest, ThePagesCallsReachTheOwner) {
    ASSERT_TRUE(load());
    // The page reports its height without being asked, so loading alone has to bring a value above
    // 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.height > 0; }, 5000));

    // A change report and the style under the caret.
    selectArea();
    view_->toggleBold();
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.changes > 0; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Style reports come as a stream of codes and values, and a later one may be about
            // something else, so all of those received are searched and not the last alone.
            return std::any_of(owner_.styles.begin(), owner_.styles.end(),
                               [](const auto& s) { return s.first == 3 && s.second.toBool(); });
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The size is reported as text with its unit, such as "14px", not as a bare number.
            return std::any_of(owner_.styles.begin(), owner_.styles.end(), [](const auto& s) {
                return s.first == 1 && s.second.toString().endsWith(QLatin1String("px"));
            });
        },
        5000));
    // No report may use code 0. This runs after the waits above, when the reports of this
    // selection and command have come in.
    EXPECT_TRUE(std::none_of(owner_.styles.begin(), owner_.styles.end(), [](const auto& s) { return s.first == 0; }));

    // Markup with a data picture: the picture is stored and takes its
    // place under a content id.
    const QString data = QString::fromLatin1(pngOfSize(3, 3, Qt::green).toBase64());
    // The page hands the embedded bytes over to be stored, and the owner hears of one new file.
    view_->jsEditor().insertText(QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(data));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.files.size() == 1; }, 5000));
    // Both parts are needed: the marker that a picture is still being handled must be gone, and
    // the tag must now point to a content id.
    EXPECT_TRUE(waitForScript(*view_->page(),
                              QStringLiteral("!document.querySelector('img[data-pasting]') && "
                                             "!!document.querySelector('#editor img[src^=\"cid:\"]')")));

    // A picture of another mail is asked for from the mail copied from.
    QStringList asked;
    QStringList missed;
    view_->jsEditor().copiedMailId = [] { return QStringLiteral("m7"); };
    // Answers at once with nothing, which is how a mail without that picture looks to the editor.
    view_->jsEditor().readAttachment = [&](const QString& mailId, const QString& cid, auto done) {
        asked.push_back(mailId + QLatin1Char(':') + cid);
        // The copied mail holds no such picture.
        done({});
    };
    view_->jsEditor().inlineAttachmentMissed = [&](const QString& cid) { missed.push_back(cid); };
    view_->jsEditor().insertText(QStringLiteral("<img src=\"cid:elsewhere01\">"));
    // The two hooks get the id in different forms: the attachment is asked for as "elsewhere01",
    // without the scheme, while the miss is told with the full "cid:elsewhere01" of the picture's
    // address.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == QStringList{QStringLiteral("m7:elsewhere01")}; }, 5000));
    EXPECT_EQ(missed, QStringList{QStringLiteral("cid:elsewhere01")}) << "a miss is told, not dropped";

    // A picture copied from the reader carries the reader's own address: it
    // becomes a "cid:" picture asked for from the mail copied from, and no
    // address of this program stays in the body; any other such address
    // is dropped.
    asked.clear();
    // The last part of the reader's address is the content id in percent encoding: "pic%2042" is
    // "pic", an encoded space and "42", so the id asked for is "pic 42". The second picture has an
    // address of the program but names no mail picture.
    view_->jsEditor().insertText(QStringLiteral("<img id=\"r1\" src=\"quenrak://mail/a%40q.test/item9/cid/pic%2042\">"
                                                "<img id=\"r2\" src=\"quenrak://pages/x.png\">"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.contains(QStringLiteral("m7:pic 42")); }, 5000))
        << asked.join(u',').toStdString();
    EXPECT_EQ(js(QStringLiteral("document.getElementById('r1').getAttribute('src')")).toString(),
              QStringLiteral("cid:pic 42"));
    // The whole element goes, not only its address.
    EXPECT_FALSE(js(QStringLiteral("!!document.getElementById('r2')")).toBool());
    EXPECT_FALSE(editorHtml().contains(QStringLiteral("quenrak:")));
}

// A send asked for while the page is still loading gets the body the page
// loads, not the empty page it would read at once.
TEST_F(ComposeEditorViewUiTest, TheBodyAskedForBeforeThePageLoadedIsTheLoadedBody) {
    // Started without `load`, which would wait until the page is ready and so take away the moment
    // this test is about.
    view_->setPageKind(EditorPageKind::Mail);
    view_->onLoadBodyString(QStringLiteral("<p>written before the load</p>"));
    // The test proves something only if the page is still loading here, so this stops it if the
    // load has already ended.
    ASSERT_FALSE(view_->jsEditor().isEditorLoaded());
    std::optional<zorvel::KVMComposeBodyResult> out;
    // Starts with an entry that no page gives, so an answer with an empty list can be told from no
    // answer at all.
    QStringList cids{QStringLiteral("unanswered")};
    bool done = false;
    view_->ensureInlineImages([&](const QStringList& ids) { cids = ids; });
    view_->getPrepareSendBody(false, true, [&](const std::optional<zorvel::KVMComposeBodyResult>& result) {
        out = result;
        done = true;
    });
    // Both waiting reads have to be answered, the list of pictures as well as the body.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && cids.isEmpty(); }, 20000)) << cids.join(u',').toStdString();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->body.contains(QStringLiteral("written before the load"))) << out->body.toStdString();
}

// A press on the page below the text (or in its margins) puts the caret
// at the end of the user's part: what is typed next goes into the mail.
TEST_F(ComposeEditorViewUiTest, APressBelowTheTextTypesIntoTheMail) {
    ASSERT_TRUE(load());
    // Takes the caret and the focus away first; after a load they may already be in the editor,
    // and the press would then have nothing to show.
    js(QStringLiteral("getSelection().removeAllRanges(); document.activeElement.blur(); true"));
    // Sent to the root element, which is what a press outside the editor's box hits.
    js(QStringLiteral("document.documentElement.dispatchEvent(new MouseEvent('mousedown', "
                      "{bubbles: true, cancelable: true, button: 0})); true"));
    // Looked at without a wait: page handlers run inside `dispatchEvent`, so the focus has moved
    // when the script returns.
    EXPECT_TRUE(js(QStringLiteral("document.activeElement === document.getElementById('editor')")).toBool());
    EXPECT_TRUE(js(QStringLiteral("(function(){var s=getSelection(); return s.rangeCount > 0 && "
                                  "document.getElementById('defaultArea').contains(s.getRangeAt(0).startContainer);})()"))
                    .toBool());
    js(QStringLiteral("document.execCommand('insertText', false, 'typed below'); true"));
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('defaultArea').textContent")).toString().contains(
        QStringLiteral("typed below")));
}

// Keys typed into a reply edit the user's own part alone, so that a key's
// work does not grow with the quote; any other key, and any command, makes
// the whole area editable again, and the body kept or sent carries no mark
// of it.
TEST_F(ComposeEditorViewUiTest, TypingIntoAReplyEditsTheUsersPartAloneAndTheBodyCarriesNoMarkOfIt) {
    view_->setPageKind(EditorPageKind::Mail);
    // A reply has its own part and a quoted one, and the test watches which of them can be edited
    // as keys come in.
    zorvel::KVMEditorBody reply;
    reply.quotedBody = QStringLiteral("<p>The quoted mail</p>");
    reply.quotedBodyHeader = QStringLiteral("On Monday, Mia wrote:");
    view_->onLoadBody(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.loaded > 0; }, 20000));
    view_->show();
    // The web engine takes its input in an inner widget that the view names as its focus proxy. It
    // may appear only after the view is shown, and key events sent to the outer view would not
    // reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->composeWebView()->focusProxy() != nullptr; }, 5000));
    view_->activateWindow();
    view_->composeWebView()->setFocus();
    js(QStringLiteral("window.makeFocusOnEditor(); true"));
    QWidget* proxy = view_->composeWebView()->focusProxy();
    // Sends the press and the release straight to the input widget, so the keys do not depend on a
    // window manager giving the window focus.
    auto key = [&](Qt::Key code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(proxy, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(proxy, &release);
    };
    const QString areaText = QStringLiteral("document.getElementById('defaultArea').textContent");
    // True when the editor and the quoted part inside it can both be edited; while the user types,
    // the quoted part must not be.
    const QString wholeEditable = QStringLiteral("document.getElementById('editor').isContentEditable && "
                                                 "document.querySelector('#quoted .quoted-body').isContentEditable");

    key(Qt::Key_A, QStringLiteral("a"));
    key(Qt::Key_B, QStringLiteral("b"));
    ASSERT_TRUE(waitForScript(*view_->page(), areaText + QStringLiteral(" === 'ab'")));
    EXPECT_FALSE(js(wholeEditable).toBool());
    // While typing, the focus sits on the user's part itself, which is what keeps the engine's
    // work to that part.
    EXPECT_TRUE(js(QStringLiteral("document.activeElement.id === 'defaultArea'")).toBool());
    // The body read meanwhile is the one the whole area holds.
    auto typed = body(false);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->body.contains(QStringLiteral("<div id=\"defaultArea\"")));
    EXPECT_FALSE(typed->body.contains(QStringLiteral("contenteditable"))) << typed->body.toStdString();
    EXPECT_FALSE(js(QStringLiteral("freezeDraft()")).toString().contains(QStringLiteral("contenteditable")));

    // A key that may cross the part's edge acts on the whole area, as
    // does the next command; typing after it goes where the caret is.
    key(Qt::Key_Left, QString());
    ASSERT_TRUE(waitForScript(*view_->page(), wholeEditable));
    EXPECT_TRUE(js(QStringLiteral("document.activeElement.id === 'editor'")).toBool());
    key(Qt::Key_C, QStringLiteral("c"));
    ASSERT_TRUE(waitForScript(*view_->page(), areaText + QStringLiteral(" === 'acb'")));
    js(QStringLiteral("window.execCommand('bold'); true"));
    // Typing "c" narrowed the area again, so it is the command that has to widen it, and at once:
    // no wait is made here.
    EXPECT_TRUE(js(wholeEditable).toBool());
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('[contenteditable]') === document.getElementById('editor')"))
                    .toBool());
}

// Unwrapping is asked for both times. As long as the content equals the baseline the
// conversation's outer element stays and `isChanged` is false; after an edit the body comes
// without it.
TEST_F(ComposeEditorViewUiTest, TheBodyComesBackWrappedUntilItChanges) {
    ASSERT_TRUE(load());
    // The baseline is captured 0.2 s after the content is in.
    QTest::qWait(400);
    auto unchanged = body(true);
    ASSERT_TRUE(unchanged);
    EXPECT_FALSE(unchanged->isChanged);
    EXPECT_TRUE(unchanged->body.startsWith(QStringLiteral("<div id=\"mailbox-conversation\"")));

    // Changed by script, without any key, so the difference has to be found by comparing the
    // content with the baseline.
    js(QStringLiteral("document.getElementById('defaultArea').innerHTML = '<p>edited</p>'; true"));
    auto changed = body(true);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->isChanged);
    EXPECT_FALSE(changed->body.contains(QStringLiteral("mailbox-conversation")));
    EXPECT_TRUE(changed->body.contains(QStringLiteral("<p>edited</p>")));
}

TEST_F(ComposeEditorViewUiTest, EnsureInlineImagesNamesEachIdOnceFromBodyAndSignature) {
    zorvel::KVMEditorBody mail;
    // Four pictures with three ids: a1 stands in the body and again in the signature, and must be
    // named once.
    mail.body = QStringLiteral("<p><img src=\"cid:a1\"><img src=\"cid:b2\"></p>");
    mail.signature = QStringLiteral("<img src=\"cid:a1\"><img src=\"cid:s3\">");
    view_->setPageKind(EditorPageKind::Mail);
    view_->onLoadBody(mail);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.loaded == 1; }, 20000));
    ASSERT_TRUE(waitForScript(*view_->page(), QStringLiteral("!!document.getElementById('mailSignature')")));
    // Called without a callback, so the answer goes to the owner, where it adds one list.
    view_->ensureInlineImages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.ensured.size() == 1; }, 5000));
    QStringList cids = owner_.ensured.front();
    // The order in which the ids are named is left open.
    cids.sort();
    EXPECT_EQ(cids, (QStringList{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("s3")}));
}

// Both owners use the id "cid:image001" for different files, 10 and 30 pixels wide. The width each
// page finds shows whose picture it was given; a picture looked up by id alone would give both
// pages the same one.
TEST_F(ComposeEditorViewUiTest, TwoEditorsWithTheSameContentIdShowTheirOwnPictures) {
    QFile small(dir_.filePath(QStringLiteral("small.png")));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(pngOfSize(10, 10, Qt::red));
    small.close();
    QFile large(dir_.filePath(QStringLiteral("large.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(pngOfSize(30, 20, Qt::blue));
    large.close();

    Owner secondOwner;
    // Set before the load, since the page asks for its pictures while it loads.
    owner_.sources = {{QStringLiteral("cid:image001"), QUrl::fromLocalFile(small.fileName()).toString(), true}};
    secondOwner.sources = {{QStringLiteral("cid:image001"), QUrl::fromLocalFile(large.fileName()).toString(), true}};
    ComposeEditorView second;
    second.setDelegate(&secondOwner);
    const QString body = QStringLiteral("<p><img id=\"pic\" src=\"cid:image001\"></p>");
    ASSERT_TRUE(load(body));
    ASSERT_TRUE(load(second, body));
    EXPECT_NE(view_->pageToken(), second.pageToken());
    // `complete` is also true for a picture that failed to load, so the width has to be above 0 as
    // well.
    const QString loaded = QStringLiteral("document.getElementById('pic') && document.getElementById('pic').complete "
                                          "&& document.getElementById('pic').naturalWidth > 0");
    ASSERT_TRUE(waitForScript(*view_->page(), loaded));
    ASSERT_TRUE(waitForScript(*second.page(), loaded));
    EXPECT_EQ(js(QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 10);
    EXPECT_EQ(evaluate(*second.page(), QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 30);
    second.clear();
}

TEST_F(ComposeEditorViewUiTest, PasteWithoutFormatInsertsTheEscapedTextInTheComposeFont) {
    ASSERT_TRUE(load());
    // A font other than the page's, so that the engine keeps the span.
    view_->jsEditor().composeFont = [] {
        biz::DisplayFontSetting font;
        font.fontName = QStringLiteral("DejaVu Serif");
        font.fontSize = 20;
        font.color = biz::Rgba{1, 0, 0, 1};
        return font;
    };
    // Leaves an empty line with the caret in it, so the span found below can come only from the
    // paste.
    js(QStringLiteral("document.getElementById('defaultArea').innerHTML = '<br>'; window.makeFocusOnEditor(); true"));
    QGuiApplication::clipboard()->setText(QStringLiteral("1 < 2\nnext"));
    view_->pasteWithoutFormat();
    ASSERT_TRUE(waitForScript(*view_->page(),
                              QStringLiteral("document.getElementById('defaultArea').innerHTML.includes('&lt;')")));
    // Kept for the comparison after the empty paste as well.
    const QString html = js(QStringLiteral("document.getElementById('defaultArea').innerHTML")).toString();
    // The text's one line feed is the span's one line break.
    EXPECT_EQ(js(QStringLiteral("document.querySelector('#defaultArea span').innerHTML")).toString(),
              QStringLiteral("1 &lt; 2<br>next"))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("font-size: 20px"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("DejaVu Serif"))) << html.toStdString();

    // Nothing to paste: nothing happens.
    QGuiApplication::clipboard()->clear();
    // The wait gives a wrong insertion time to show; the markup must then be the same to the
    // letter.
    view_->pasteWithoutFormat();
    QTest::qWait(100);
    EXPECT_EQ(js(QStringLiteral("document.getElementById('defaultArea').innerHTML")).toString(), html);

    // Shift+Ctrl+V in the page does the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("key > board"));
    view_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->composeWebView()->focusProxy() != nullptr; }, 5000));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier, QStringLiteral("V"));
    QApplication::sendEvent(view_->composeWebView()->focusProxy(), &press);
    // An accepted key event was taken by the editor's own handling, so the page does not paste a
    // second time with its formatting.
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(waitForScript(*view_->page(), QStringLiteral("document.getElementById('editor').innerHTML"
                                                             ".includes('key &gt; board')")));

    // The context menu offers it first, on a link too, ahead of the page's
    // own items.
    for (const QUrl& link : {QUrl(), QUrl(QStringLiteral("https://example.test/"))}) {
        // The menu is handed to the caller, who has to delete it.
        std::unique_ptr<QMenu> menu(view_->createContextMenu(link));
        const QList<QAction*> items = menu->actions();
        // Fatal, because the lines below read the first three entries by index.
        ASSERT_GE(items.size(), 3);
        EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V));
        EXPECT_TRUE(items[1]->isSeparator());
        // Compares two truths: the third entry is "open link" exactly when there is a link, for
        // the empty address as well as the real one.
        EXPECT_EQ(items[2]->text() == kvm::localized(QStringLiteral("mail.compose.openLink")), !link.isEmpty());
    }
}

TEST_F(ComposeEditorViewUiTest, PastedPicturesAreCountedAndFilesComeInOrder) {
    ASSERT_TRUE(load());
    // An editor that keeps its pictures (a signature's) keeps pasted
    // picture bytes, but a picture of PDF content is a temporary one.
    view_->setPersistInlineImage(true);
    // The clipboard takes ownership of the data it is given, so these objects are not deleted
    // here.
    auto* pdf = new QMimeData;
    pdf->setData(QStringLiteral("application/pdf"), "%PDF-1.4 stand-in");
    QGuiApplication::clipboard()->setMimeData(pdf);
    view_->paste();
    auto* picture = new QMimeData;
    picture->setData(QStringLiteral("image/png"), pngOfSize(4, 4, Qt::red));
    QGuiApplication::clipboard()->setMimeData(picture);
    view_->paste();
    // Looked at without a wait: the pictures are made during `paste` itself. Only their way into
    // the page takes longer.
    ASSERT_EQ(madeImages_.size(), 2);
    EXPECT_TRUE(madeImages_[0].startsWith(QLatin1String("pasted_photo_")) &&
                madeImages_[0].endsWith(QLatin1String("_0")));
    // One count runs through both kinds of paste, so the picture after the PDF gets number 1 and
    // not 0 again.
    EXPECT_TRUE(madeImages_[1].endsWith(QLatin1String("_1")));
    EXPECT_EQ(view_->pasteHandler().pastePhotoCount(), 2u);
    EXPECT_EQ(madeKept_, (QList<bool>{false, true}));
    // Each picture is reported and put into the page under its content id.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.files.size() == 2; }, 5000));
    EXPECT_TRUE(waitForScript(*view_->page(), QStringLiteral("document.querySelectorAll('#editor img[src^=\"cid:\"]')"
                                                             ".length === 2")));

    // Emptied, so the three files below are counted from zero.
    owner_.files.clear();
    auto* list = new QMimeData;
    // Neither sorted nor in reverse, so a list put in any order by name would be noticed.
    list->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    QGuiApplication::clipboard()->setMimeData(list);
    view_->paste();
    // One paste is one batch for `didAddFilesFromWebView`, and each of its files is reported
    // singly too.
    ASSERT_EQ(owner_.fileLists.size(), 1);
    EXPECT_EQ(owner_.fileLists.front(), (QStringList{QStringLiteral("/tmp/c.txt"), QStringLiteral("/tmp/a.txt"),
                                                     QStringLiteral("/tmp/b.txt")}));
    ASSERT_EQ(owner_.files.size(), 3);
    EXPECT_EQ(owner_.files[0].first, QStringLiteral("c.txt"));
    EXPECT_EQ(owner_.files[2].first, QStringLiteral("b.txt"));
}

// Plays drags with hand-made events: `enter` brings the drag over the page, which raises the drop
// zone, and `moveAndDrop` then works on the zone itself. The view has to be shown first so that
// the widget taking the page's input exists.
class DropTest : public ComposeEditorViewUiTest {
protected:
    // Waits up to 5 seconds for the inner input widget, and answers null if it has not appeared by
    // then.
    QWidget* proxy() {
        (void)QTest::qWaitFor([&] { return view_->composeWebView()->focusProxy() != nullptr; }, 5000);
        return view_->composeWebView()->focusProxy();
    }
    // Makes a real file in the test's folder; the content is written out and the file closed when
    // `out` goes at the return.
    QString file(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("content");
        return path;
    }
    // Answers whether the drag was accepted, which is also false for one the view refuses.
    bool enter(QMimeData& data) {
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(proxy(), &event);
        return event.isAccepted();
    }
    // Needs a zone that is up, so `enter` has to come first. The aim is the middle of the chosen
    // area, worked out from the zone's present size, so the test holds no fixed coordinates.
    void moveAndDrop(QMimeData& data, bool big) {
        ASSERT_TRUE(view_->isDropZoneShown());
        QWidget* zone = view_->dropZone();
        const compose::DropZoneAreas areas = compose::DropZoneAreas::forSize(zone->size());
        const QPoint at = (big ? areas.big : areas.normal).center();
        // The window tells the zone the drag entered it, as it comes under
        // the pointer.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &drop);
    }
};

TEST_F(DropTest, TheAreaTheFilesAreDroppedOnSetsTheirKind) {
    view_->show();
    ASSERT_TRUE(load());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file(QStringLiteral("report.txt")))});
    ASSERT_TRUE(enter(data));
    moveAndDrop(data, true);
    ASSERT_EQ(owner_.files.size(), 1);
    EXPECT_EQ(owner_.files[0], qMakePair(QStringLiteral("report.txt"), true));
    // The zone may take a moment to go, so its end is waited for, while the file was reported
    // during the drop itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view_->isDropZoneShown(); }, 2000));

    // The next drag shows a new zone; the normal area drops without the flag.
    ASSERT_TRUE(enter(data));
    ASSERT_TRUE(view_->isDropZoneShown());
    // A second request while it is up adds no second zone.
    const QPointer<compose::DropZoneOverlay> first = view_->dropZone();
    ASSERT_TRUE(enter(data));
    EXPECT_EQ(view_->dropZone(), first.data());
    moveAndDrop(data, false);
    // Counted on from the first drop: one file each time makes two.
    ASSERT_EQ(owner_.files.size(), 2);
    EXPECT_EQ(owner_.files[1], qMakePair(QStringLiteral("report.txt"), false));

    // Something that is no file list is accepted and does nothing.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    ASSERT_TRUE(enter(text));
    moveAndDrop(text, false);
    EXPECT_EQ(owner_.files.size(), 2);
    // Two drops of files gave two batches; the dropped text added none.
    EXPECT_EQ(owner_.fileLists.size(), 2);
}

// Each area shows a paper clip over its text; the area under the pointer
// shows a check mark and its "release to add" text instead.
TEST_F(DropTest, TheAreaUnderThePointerShowsTheCheckMark) {
    view_->show();
    ASSERT_TRUE(load());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file(QStringLiteral("plan.txt")))});
    ASSERT_TRUE(enter(data));
    ASSERT_TRUE(view_->isDropZoneShown());
    compose::DropZoneOverlay* zone = view_->dropZone();
    // Before the pointer is over either area, neither may show the check mark.
    EXPECT_EQ(zone->normalIconName(), QStringLiteral("ATTACHMENT"));
    EXPECT_EQ(zone->bigIconName(), QStringLiteral("ATTACHMENT"));
    const compose::DropZoneAreas areas = compose::DropZoneAreas::forSize(zone->size());
    struct Case {
        bool big;
        const char* normalIcon;
        const char* bigIcon;
        const char* normalText;
        const char* bigText;
    };
    // The big area comes first and the normal one second, so the second round also shows that the
    // first area goes back to its paper clip and its plain text.
    const Case cases[] = {
        {true, "ATTACHMENT", "accept", "mail.compose.add.attachment", "mail.compose.release_to_add.big_attachment"},
        {false, "accept", "ATTACHMENT", "mail.compose.release_to_add.attachment", "mail.compose.add.big_attachment"},
    };
    for (const Case& c : cases) {
        const QPoint at = (c.big ? areas.big : areas.normal).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &move);
        // The value of `big` is printed on a failure to tell which round it was.
        EXPECT_EQ(zone->normalIconName(), QLatin1String(c.normalIcon)) << c.big;
        EXPECT_EQ(zone->bigIconName(), QLatin1String(c.bigIcon)) << c.big;
        EXPECT_EQ(zone->normalText(), kvm::localized(QLatin1String(c.normalText))) << c.big;
        EXPECT_EQ(zone->bigText(), kvm::localized(QLatin1String(c.bigText))) << c.big;
    }
    // Each mark is drawn, just above its area's text.
    const QList<QLabel*> labels = zone->findChildren<QLabel*>();
    int drawn = 0;
    for (const QLabel* label : labels) {
        // Labels that hold only text have an empty pixmap and are passed over, so the two counted
        // are the two icons. Each has to lie wholly inside one of the areas.
        if (!label->pixmap().isNull()) {
            ++drawn;
            EXPECT_TRUE(areas.normal.contains(label->geometry()) || areas.big.contains(label->geometry()));
        }
    }
    EXPECT_EQ(drawn, 2);
    quenrak::test::saveScreenshot(zone->grab().toImage(), QStringLiteral("compose-drop-zone.png"));
}

TEST_F(DropTest, ADragFromTheSameWindowIsRefused) {
    view_->show();
    ASSERT_TRUE(load());
    // A hand-made event has no running drag behind it and so no source; the hook names the
    // editor's own web view as the place the drag came from.
    view_->dragSourceOf = [this](const QDropEvent&) -> const QObject* { return view_->composeWebView(); };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file(QStringLiteral("inside.txt")))});
    EXPECT_FALSE(enter(data));
    EXPECT_FALSE(view_->isDropZoneShown());
    // The drop is sent although the drag was refused, so that the refusal is seen to hold for the
    // drop as well and not only for the raising of the zone.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(proxy(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    // A file reported late, or a page replaced by the dropped file, would show within this time.
    QTest::qWait(100);
    EXPECT_TRUE(owner_.files.isEmpty());
    EXPECT_TRUE(editorHtml().contains(QStringLiteral("hello")));
}

TEST_F(ComposeEditorViewUiTest, ALinkNeverMovesTheEditorWhateverTheDispatchAnswers) {
    ASSERT_TRUE(load());
    const QUrl page = view_->page()->url();
    // The owner's answer tells whether it handled the link. Either way the editor must stay, or
    // the mail being written would be lost.
    for (const bool handled : {false, true}) {
        owner_.links.clear();
        owner_.dispatchAnswer = handled;
        // The link is added to the page's body, outside the editor, where a plain click follows
        // it; inside the editor that takes Ctrl.
        js(QStringLiteral("(function(){var a=document.createElement('a');a.href='https://example.test/x';"
                          "a.textContent='x';document.body.appendChild(a);a.click();"
                          "return true;})()"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.links.size() == 1; }, 5000)) << handled;
        EXPECT_EQ(owner_.links.front(), QUrl(QStringLiteral("https://example.test/x")));
        // A navigation would come after the click has been reported, so the address is compared
        // only after a pause.
        QTest::qWait(300);
        EXPECT_EQ(view_->page()->url(), page);
        EXPECT_TRUE(editorHtml().contains(QStringLiteral("hello"))) << handled;
    }
    // A navigation by script is no link and is refused as well.
    js(QStringLiteral("location.href = 'quenrak://pages/contacts/index.html'; true"));
    QTest::qWait(300);
    EXPECT_EQ(view_->page()->url(), page);
    EXPECT_TRUE(editorHtml().contains(QStringLiteral("hello")));
}

// A page that loads but whose script never says it is ready: once the
// time limit is over the reads waiting for it are answered (with nothing
// read), so that Send and the close are not held for ever.
TEST_F(ComposeEditorViewUiTest, AReadWaitingForAPageThatNeverGetsReadyIsAnsweredAfterTheLimit) {
    // Set before the view is made, so the limit is counted on this clock and passes when the test
    // says so, without a real wait of that length.
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    ComposeEditorView view;
    Owner owner;
    view.setDelegate(&owner);
    view.setComposeTemplate(QStringLiteral("<html><body><div id=\"notTheEditor\">the script finds no editor</div></body></html>"));
    bool loaded = false;
    // Tells only that the document is in. The editor in it reports for itself, and with this
    // template it cannot.
    QObject::connect(&view, &ComposeEditorView::pageLoaded, [&](bool ok) { loaded = ok; });
    view.onLoadBodyString(QStringLiteral("<p>hello</p>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
    int answers = 0;
    // Starts as true, so the false found at the end was written by the answer.
    bool read = true;
    view.getPrepareSendBody(false, false, [&](const std::optional<zorvel::KVMComposeBodyResult>& body) {
        ++answers;
        read = body.has_value();
    });
    // Real time passes here while the manual clock stands still, so an answer now could not come
    // from the limit.
    QTest::qWait(200);
    EXPECT_EQ(answers, 0) << "answered before the page could report";
    clock->advance(ComposeEditorView::kReadyLimitMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 10000));
    EXPECT_FALSE(read);
    // Answering the waiting reads does not count as a load: the owner is not told that content is
    // there.
    EXPECT_EQ(owner.loaded, 0);
}

// Pasted markup keeps only the links a mail may carry; a link the user
// made stays as it is.
TEST_F(ComposeEditorViewUiTest, PastedLinksKeepOnlyTheSchemesAMailCarries) {
    ASSERT_TRUE(load(QStringLiteral("<p><a id=\"own\" href=\"ftp://files.test/a\">own</a></p>")));
    js(QStringLiteral("window.makeFocusOnEditor(); true"));
    // Five links of different schemes in one insertion. The link that came with the body uses one
    // more scheme, which shows that the sorting touches what is inserted and not what was there.
    view_->jsEditor().insertText(QStringLiteral(
        "<a id=\"p1\" href=\"quenrak://inline/x\">a</a><a id=\"p2\" href=\"javascript:alert(1)\">b</a>"
        "<a id=\"p3\" href=\"file:///etc/passwd\">c</a><a id=\"p4\" href=\"https://ok.test/\">d</a>"
        "<a id=\"p5\" href=\"mailto:ann@ok.test\">e</a>"));
    // p5 is the last link of the markup, so the others are in when it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorHtml().contains(QStringLiteral("p5")); }, 5000));
    // Tells three cases apart: the address, an empty text for a link without one, and "gone" for a
    // missing element. An empty result thus says that the link lost its address while its element
    // stayed.
    auto href = [&](const char* id) {
        return js(QStringLiteral("(function(){var a=document.getElementById('%1');"
                                 "return a ? (a.getAttribute('href') || '') : 'gone';})()")
                      .arg(QLatin1String(id)))
            .toString();
    };
    EXPECT_EQ(href("p1"), QString());
    EXPECT_EQ(href("p2"), QString());
    EXPECT_EQ(href("p3"), QString());
    EXPECT_EQ(href("p4"), QStringLiteral("https://ok.test/"));
    EXPECT_EQ(href("p5"), QStringLiteral("mailto:ann@ok.test"));
    EXPECT_EQ(href("own"), QStringLiteral("ftp://files.test/a"));
    EXPECT_TRUE(editorHtml().contains(QStringLiteral(">b</a>"))) << "the text stays";
}

// In the body a click on a link edits its text; Ctrl+click follows it.
TEST_F(ComposeEditorViewUiTest, CtrlClickOnALinkInTheBodyFollowsIt) {
    ASSERT_TRUE(load(QStringLiteral("<p>see <a id=\"l\" href=\"https://example.test/doc\">the doc</a></p>")));
    const QUrl page = view_->page()->url();
    // The event is sent by script with the key given as a flag, so both clicks are the same but
    // for Ctrl.
    auto click = [&](bool ctrl) {
        js(QStringLiteral("(function(){var l=document.getElementById('l');"
                          "l.dispatchEvent(new MouseEvent('click',{bubbles:true,cancelable:true,ctrlKey:%1}));"
                          "return true;})()")
               .arg(ctrl ? QStringLiteral("true") : QStringLiteral("false")));
    };
    click(false);
    QTest::qWait(300);
    // A pause and then nothing heard: the plain click is left to editing.
    EXPECT_TRUE(owner_.links.isEmpty());
    click(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.links.size() == 1; }, 5000));
    EXPECT_EQ(owner_.links.front(), QUrl(QStringLiteral("https://example.test/doc")));
    EXPECT_EQ(view_->page()->url(), page);
    EXPECT_TRUE(editorHtml().contains(QStringLiteral("the doc")));
}

// Reports cross to the native side and back on a loaded machine, so the
// waits for them are long; the order of reports and saves is what the test
// checks.
TEST_F(ComposeEditorViewUiTest, LocalSavesFollowChangesAtMostOnceASecond) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    // Set before the load; the default of the owner is to refuse auto save.
    owner_.autoSave = true;
    ASSERT_TRUE(load());
    clock->advance(300);  // the baseline
    js(QStringLiteral("window.makeFocusOnEditor(); true"));
    // Loading may already have saved a draft, so the saves are counted from here.
    const int before = owner_.drafts.size();
    // A burst of input is one change report.
    for (int i = 0; i < 5; ++i) type(QStringLiteral("x"));
    ASSERT_TRUE(js(QStringLiteral("document.getElementById('defaultArea').textContent")).toString().contains(QStringLiteral("xxxxx")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.changes >= 1; }, 15000));
    // Time is not moved on: the first save after a pause has to be due at once.
    clock->advance(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.drafts.size() == before + 1; }, 15000));
    int changes = owner_.changes;
    ASSERT_TRUE(type(QStringLiteral("y")).contains(QStringLiteral("xxxxxy")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.changes > changes; }, 15000));
    // Half of the second between saves. The change is known, yet the count must stay; the next 500
    // complete the 1000 and bring the second save.
    clock->advance(500);
    QTest::qWait(100);
    EXPECT_EQ(owner_.drafts.size(), before + 1);
    clock->advance(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.drafts.size() == before + 2; }, 15000));
    EXPECT_TRUE(owner_.drafts.back().contains(QStringLiteral("xxxxxy")));

    // What was saved loads back as a draft with its text.
    ComposeEditorView restored;
    useTestImages(restored);
    Owner restoredOwner;
    restored.setDelegate(&restoredOwner);
    zorvel::KVMEditorBody draft;
    draft.body = owner_.drafts.back();
    // Marked as a draft that is not a full page, as the saved text is the user's area with its own
    // element. Were it wrapped again, the check below would find two elements with the id
    // `defaultArea` and not one.
    draft.isDraft = true;
    draft.isFullBody = false;
    restored.setPageKind(EditorPageKind::Mail);
    restored.onLoadBody(draft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return restoredOwner.loaded == 1; }, 20000));
    EXPECT_TRUE(waitForScript(*restored.page(), QStringLiteral("document.querySelectorAll('#defaultArea').length === 1 "
                                                               "&& document.getElementById('defaultArea')"
                                                               ".textContent.includes('xxxxxy')")));
    restored.clear();

    // Paused: changes save nothing.
    view_->pauseAutoSave();
    changes = owner_.changes;
    ASSERT_TRUE(type(QStringLiteral("z")).contains(QStringLiteral("xxxxxyz")));
    // Changes are still reported while saving is paused, so it is only the saving that stops. Two
    // seconds would be enough for a save otherwise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.changes > changes; }, 15000));
    clock->advance(2000);
    QTest::qWait(100);
    EXPECT_EQ(owner_.drafts.size(), before + 2);
}

// The engine need not run a hidden page's timers, where the page would make
// the report of a burst's last change: a hidden page reports each at once.
TEST_F(ComposeEditorViewUiTest, EveryChangeOfAHiddenPageIsReported) {
    ASSERT_TRUE(load());
    // What is tested holds for a hidden page, so the test first makes sure that both the widget
    // and the page see it that way.
    ASSERT_FALSE(view_->isVisible());
    ASSERT_EQ(js(QStringLiteral("document.visibilityState")).toString(), QStringLiteral("hidden"));
    type(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner_.changes >= 1; }, 15000));
    // The first letter's report is in, so the two changes below are counted from a settled number.
    const int before = owner_.changes;
    // Two changes in one moment: the second is within the first's burst.
    ASSERT_TRUE(js(QStringLiteral("document.execCommand('insertText',false,'b');"
                                  "document.execCommand('insertText',false,'c');"
                                  "document.getElementById('defaultArea').textContent"))
                    .toString()
                    .contains(QStringLiteral("abc")));
    // Exactly two more, one for each letter: a report for both together would stop at one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.changes == before + 2; }, 15000)) << owner_.changes - before;
}

TEST_F(ComposeEditorViewUiTest, NewAndRestoredBodiesShowTheComposeFontsSansSerifFallback) {
    // The built-in compose family is not on this machine: the text must
    // fall back to the sans-serif family, not to the engine's serif one.
    ASSERT_FALSE(QFontDatabase::hasFamily(view_->jsEditor().composeFont().fontName));
    struct Case {
        const char* name;
        zorvel::KVMEditorBody body;
    };
    // A new body gets its font from the page, the restored one brings its own in the style it was
    // saved with, so the two reach the fallback by different ways.
    zorvel::KVMEditorBody fresh;
    fresh.body = QStringLiteral("<p>Agenda for Monday</p>");
    zorvel::KVMEditorBody restored;
    // As a draft was kept before its family had a fallback.
    restored.body = QStringLiteral(
        "<div id=\"defaultArea\" style=\"color: rgb(73, 79, 80); font-size: 14px; font-family: &quot;Helvetica "
        "Neue&quot;;\"><p>Agenda for Monday</p></div>");
    restored.isDraft = true;
    restored.isFullBody = false;
    const Case cases[] = {{"new", fresh}, {"restored", restored}};
    // The widths of one text in the paragraph's font, in sans-serif and
    // in serif, at the paragraph's size.
    const QString widths = QStringLiteral(
        "(function(){var p=document.querySelector('#defaultArea p');if(!p)return null;var s=getComputedStyle(p);"
        "function w(f){var e=document.createElement('span');e.style.fontFamily=f;e.style.fontSize=s.fontSize;"
        "e.style.whiteSpace='pre';e.textContent='Agenda for Monday, then the hire';document.body.appendChild(e);"
        "var r=e.getBoundingClientRect().width;e.remove();return r;}"
        "return [w(s.fontFamily),w('sans-serif'),w('serif')];})()");
    for (const Case& c : cases) {
        // Names the case in every failure inside the round.
        SCOPED_TRACE(c.name);
        ComposeEditorView view;
        Owner owner;
        view.setDelegate(&owner);
        view.resize(640, 480);
        view.setPageKind(EditorPageKind::Mail);
        view.onLoadBody(c.body);
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.loaded == 1; }, 20000));
        ASSERT_TRUE(waitForScript(*view.page(), QStringLiteral("!!document.querySelector('#defaultArea p')")));
        // Three widths of the same text: in the paragraph's own font, in sans-serif and in serif.
        // Without a paragraph the script gives null, which makes an empty list and fails the size
        // check.
        const QVariantList measured = evaluate(*view.page(), widths).toList();
        ASSERT_EQ(measured.size(), 3);
        // The same family at the same size gives the same width, so no tolerance is needed.
        EXPECT_EQ(measured[0].toDouble(), measured[1].toDouble());
        // Guards the line above: if both families had the same width here, an equal width would
        // not tell which one was used.
        EXPECT_NE(measured[1].toDouble(), measured[2].toDouble());
        view.clear();
    }
}

TEST_F(ComposeEditorViewUiTest, TheMentionsComeBackAsTheirAnswerAndReachTheClient) {
    ASSERT_TRUE(load(QStringLiteral(
        "<p>hi <span class=\"at-mention\" data-email=\"bob@quenrak.test\" data-name=\"Bob\">@Bob</span> and "
        "<span class=\"at-mention\" data-email=\"eve@quenrak.test\">@Eve</span></p>")));
    std::optional<QList<compose::PageMention>> people;
    bool done = false;
    view_->processAtContent([&](const auto& answer) {
        people = answer;
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(people);
    // The second mention has no `data-name`, so its name is taken from the text, "@Eve" without
    // the sign.
    EXPECT_EQ(*people, (QList<compose::PageMention>{{QStringLiteral("bob@quenrak.test"), QStringLiteral("Bob")},
                                                   {QStringLiteral("eve@quenrak.test"), QStringLiteral("Eve")}}));
    // The client keeps the mentions as well, and may get them by a separate report, so this is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_->client().lastMentions().size() == 2; }, 5000));

    // A new mention typed in tells the owner.
    const int before = owner_.mentionChanges;
    view_->jsEditor().insertText(
        QStringLiteral("<span class=\"at-mention\" data-email=\"ann@quenrak.test\">@Ann</span>"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner_.mentionChanges > before; }, 5000));

    // A page without the function answers nothing.
    js(QStringLiteral("delete window.processAtContent; true"));
    done = false;
    view_->processAtContent([&](const auto& answer) {
        people = answer;
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // `people` still held the two mentions from before, so an empty value shows that the second
    // answer was given and was nothing.
    EXPECT_FALSE(people);
}

TEST_F(ComposeEditorViewUiTest, MarkdownHelperServesOnlyTheEditorsStyleSheets) {
    ASSERT_TRUE(load());
    // Asks for the same sheet twice, by its bare name and with a folder in front. Each answer is
    // stored under the name asked for, so the two can come in either order.
    const QString ask = QStringLiteral(
        "window.cssAnswers = {}; ['compose_mail_body.css', 'a/compose_mail_body.css'].forEach(function (n) {"
        "markdownHelper.loadCSS(n, function (t) { cssAnswers[n] = t; }); }); true");
    js(ask);
    // A null answer still makes a key, so this counts answers and not sheets.
    ASSERT_TRUE(waitForScript(*view_->page(), QStringLiteral("Object.keys(cssAnswers).length === 2")));
    // Compared strictly with null, which a callback that was called without a value would not
    // meet.
    EXPECT_TRUE(js(QStringLiteral("cssAnswers['a/compose_mail_body.css'] === null")).toBool());
    const QString sheet = js(QStringLiteral("cssAnswers['compose_mail_body.css']")).toString();
    EXPECT_TRUE(sheet.contains(QStringLiteral(".quoted-body")));
    // The sheet comes without its comments.
    EXPECT_FALSE(sheet.contains(QStringLiteral("/*")));
}

}  // namespace
