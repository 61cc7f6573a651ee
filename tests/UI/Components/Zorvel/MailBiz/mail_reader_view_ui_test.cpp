// The reader's page of a mail: inline images painted from their
// attachments, remote images held back (no request reaches the remote
// host) until the user allows them for that mail, one mail's page unable
// to reach another's images, no script in the main world, and links handed
// to the dispatch instead of navigating; a clicked picture opens outside
// the page from its file only, and a zoomed-out body opens in a preview
// window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>
#include <QMimeData>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QSignalSpy>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "UI/Components/Common/wan_file_open_util.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/html_preview_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_request_interceptor.h"
#include "tests/UI/Components/Common/file_open_desktop_recorder.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/service/remote_hosts.h"
#include "tests/support/temp_dir.h"

namespace mail_reader_view_ui_test_cases {

using readertest::pixelsOf;

const QColor kRed(224, 40, 40);
const QColor kGreen(40, 180, 60);
const QColor kRemoteBlue(30, 100, 200);  // the remote hosts' photo.jpeg
constexpr int kImagePixels = 80 * 80;
const QString kAccount = QStringLiteral("demo@quenrak.test");

class MailReaderViewTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    MailReaderViewTest()
        : imageCache_(QStringLiteral("reader"), QString::fromStdString(temp_.file("images"))),
          urlCache_(biz::KVMWebViewURLCache::kMemoryCapacity, biz::KVMWebViewURLCache::kDiskCapacity,
                    QString::fromStdString(temp_.file("urlcache.db"))) {}

    void SetUp() override {
        ASSERT_TRUE(remote_.start());
        downloads_ = std::make_shared<readertest::FakeDownloads>();
        source_ = std::make_shared<readertest::FakeMailSource>();
        auto& handler = zorvel::readerSchemeHandler();
        handler.setMailSource(source_);
        handler.setInlineEnvironment({&imageCache_, downloads_, nullptr, {}});
        handler.setUrlCache(&urlCache_);
        const QString red = QString::fromStdString(temp_.file("red.png"));
        const QString green = QString::fromStdString(temp_.file("green.png"));
        ASSERT_TRUE(readertest::writeFile(red, readertest::solidImage(kRed)));
        ASSERT_TRUE(readertest::writeFile(green, readertest::solidImage(kGreen)));
        downloads_->serve(QStringLiteral("red"), red);
        downloads_->serve(QStringLiteral("green"), green);
        downloads_->serve(QStringLiteral("secret"), red);
        view_.resize(520, 420);
        view_.show();
    }

    void TearDown() override {
        auto& handler = zorvel::readerSchemeHandler();
        handler.setMailSource(nullptr);
        handler.setInlineEnvironment({});
        handler.setUrlCache(nullptr);
    }

    // A mail with the two inline images and the remote photo; its inline
    // sources also know a "secret" image its body never shows.
    void putMailWithImages(const QString& itemId) {
        zorvel::ReaderMail mail;
        mail.bodyHtml = QStringLiteral(
                            "<p>Site visit</p><p><img src=\"cid:red@demo\" width=\"80\" height=\"80\">"
                            "<img src=\"CID:green%40demo\" width=\"80\" height=\"80\">"
                            "<img src=\"%1/img/photo.jpeg\" width=\"80\" height=\"80\"></p>"
                            "<p><a id=\"link\" href=\"https://www.example.com/offer\">the offer</a></p>")
                            .arg(QString::fromStdString(remote_.baseUrl()));
        mail.inlineSources.insert(QStringLiteral("red@demo"),
                                  readertest::attachmentAddress(itemId, QStringLiteral("red"), QStringLiteral("png")));
        mail.inlineSources.insert(QStringLiteral("green@demo"),
                                  readertest::attachmentAddress(itemId, QStringLiteral("green"), QStringLiteral("png")));
        mail.inlineSources.insert(QStringLiteral("secret@demo"),
                                  readertest::attachmentAddress(itemId, QStringLiteral("secret"), QStringLiteral("png")));
        source_->put(itemId, mail);
    }

    zorvel::ReaderMailAddress mail(const QString& itemId) const { return {kAccount, itemId}; }

    // Until the page has loaded and its body reported a height.
    bool showAndWait(const QString& itemId) {
        QSignalSpy finished(&view_.page(), &QWebEnginePage::loadFinished);
        QSignalSpy rendered(&view_, &zorvel::KVMMailReaderView::frameLoaded);
        view_.showMail(mail(itemId));
        if (!finished.wait(20000) || !finished.takeFirst().at(0).toBool()) return false;
        return !rendered.isEmpty() || rendered.wait(20000);
    }

    QImage frame() { return view_.webView().grab().toImage(); }

    // Waits until the page paints what `done` looks for.
    bool paintsUntil(const std::function<bool(const QImage&)>& done) {
        return quenrak::test::runEventsUntil([&] { return done(frame()); }, std::chrono::seconds(15));
    }

    QVariant evaluate(const QString& script, quint32 world) {
        return quenrak::test::runScriptAndWait(view_.page(), script, world);
    }

    quenrak::test::TempDir temp_;
    WANImageCache imageCache_;
    biz::KVMWebViewURLCache urlCache_;
    quenrak::testservice::RemoteHosts remote_;
    std::shared_ptr<readertest::FakeDownloads> downloads_;
    std::shared_ptr<readertest::FakeMailSource> source_;
    zorvel::KVMMailReaderView view_;
};

TEST_F(MailReaderViewTest, PaintsInlineImagesAndShowsRemoteOnesOnlyOnceAllowedForThatMail) {
    putMailWithImages(QStringLiteral("mail-a"));
    putMailWithImages(QStringLiteral("mail-c"));

    ASSERT_TRUE(showAndWait(QStringLiteral("mail-a")));
    EXPECT_TRUE(paintsUntil([](const QImage& image) {
        return pixelsOf(image, kRed) >= kImagePixels * 9 / 10 && pixelsOf(image, kGreen) >= kImagePixels * 9 / 10;
    }));
    EXPECT_EQ(downloads_->calls[QStringLiteral("red")], 1);
    EXPECT_EQ(downloads_->calls[QStringLiteral("green")], 1);
    EXPECT_EQ(pixelsOf(frame(), kRemoteBlue), 0);
    EXPECT_EQ(remote_.requestCount(), 0u);
    EXPECT_TRUE(view_.remoteNotice().isVisible());
    quenrak::test::saveScreenshot(view_.grab().toImage(), QStringLiteral("reader-remote-blocked.png"));

    QSignalSpy reloaded(&view_.page(), &QWebEnginePage::loadFinished);
    view_.allowButton().click();
    ASSERT_TRUE(reloaded.wait(20000));
    EXPECT_TRUE(paintsUntil([](const QImage& image) { return pixelsOf(image, kRemoteBlue) >= kImagePixels * 9 / 10; }));
    EXPECT_FALSE(view_.remoteNotice().isVisible());
    ASSERT_EQ(remote_.requestCount(), 1u);
    const auto fetched = remote_.requests().front();
    EXPECT_EQ(fetched.path, "/img/photo.jpeg");
    EXPECT_EQ(fetched.cookie, "");
    EXPECT_EQ(fetched.referer, "");
    // The second showing of the inline images asked no download.
    EXPECT_EQ(downloads_->callCount(), 2);
    quenrak::test::saveScreenshot(view_.grab().toImage(), QStringLiteral("reader-remote-allowed.png"));

    // The next mail, with the same remote image, is blocked again.
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-c")));
    // Until the new body is painted in place of the old page's.
    EXPECT_TRUE(paintsUntil([](const QImage& image) {
        return pixelsOf(image, kRed) >= kImagePixels * 9 / 10 && pixelsOf(image, kRemoteBlue) == 0;
    }));
    EXPECT_TRUE(view_.remoteNotice().isVisible());
    EXPECT_EQ(pixelsOf(frame(), kRemoteBlue), 0);
    EXPECT_EQ(remote_.requestCount(), 1u);
}

TEST_F(MailReaderViewTest, APageReachesOnlyItsOwnMailAndRunsNoScriptOfTheMainWorld) {
    putMailWithImages(QStringLiteral("mail-a2"));
    zorvel::ReaderMail other;
    other.bodyHtml = QStringLiteral("<p>Mail B</p><img src=\"cid:red@demo\" width=\"80\" height=\"80\">"
                                    "<img src=\"x\" onerror=\"document.title='ran'\">");
    source_->put(QStringLiteral("mail-b2"), other);
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-a2")));
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-b2")));
    // B does not hold A's content ids: its own "red@demo" is not found.
    QTest::qWait(300);
    EXPECT_EQ(pixelsOf(frame(), kRed), 0);

    // Whatever the page asks of A's addresses, or of the web, never reaches
    // the handler or the remote host (the web's addresses do not even pass
    // the page's policy; A's address is stopped by the request filter).
    const int blockedBefore = view_.page().interceptor().blockedCount();
    const QString probe = QStringLiteral(
                              "for (const src of ['%1', '%2', '%3/img/photo.jpeg', 'file:///etc/hostname']) {"
                              "  const image = new Image(); image.src = src; document.body.appendChild(image); }")
                              .arg(mail(QStringLiteral("mail-a2")).cidUrl(QStringLiteral("secret@demo")).toString(),
                                   mail(QStringLiteral("mail-a2")).remoteUrl(0).toString(),
                                   QString::fromStdString(remote_.baseUrl()));
    evaluate(probe, QWebEngineScript::ApplicationWorld);
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return view_.page().interceptor().blockedCount() >= blockedBefore + 1; },
                                              std::chrono::seconds(5)));
    EXPECT_EQ(downloads_->calls[QStringLiteral("secret")], 0);
    EXPECT_EQ(remote_.requestCount(), 0u);

    // The main world runs no script at all, so it has no "qt" either: asking
    // it gives no value; the bridge is in our own world only.
    const QVariant mainWorld = evaluate(QStringLiteral("typeof qt"), QWebEngineScript::MainWorld);
    EXPECT_FALSE(mainWorld.isValid()) << mainWorld.toString().toStdString();
    EXPECT_EQ(evaluate(QStringLiteral("typeof qt"), QWebEngineScript::ApplicationWorld).toString(),
              QStringLiteral("object"));
    EXPECT_NE(view_.page().title(), QStringLiteral("ran"));
}

TEST_F(MailReaderViewTest, ALinkClickGoesToTheDispatchAndThePageStays) {
    putMailWithImages(QStringLiteral("mail-a3"));
    std::vector<QUrl> dispatched;
    view_.setLinkDispatch([&](const QUrl& url) { dispatched.push_back(url); });
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-a3")));
    const QUrl page = view_.page().url();

    evaluate(QStringLiteral("document.querySelector('a').click()"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !dispatched.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(dispatched.front(), QUrl(QStringLiteral("https://www.example.com/offer")));
    QTest::qWait(200);
    EXPECT_EQ(view_.page().url(), page);
    EXPECT_TRUE(evaluate(QStringLiteral("document.body.innerText"), QWebEngineScript::ApplicationWorld)
                    .toString()
                    .contains(QStringLiteral("Site visit")));
}

// The page scrolls nothing of its own unless its owner switches that on:
// every page the view loads is told.
TEST_F(MailReaderViewTest, ThePagesOwnVerticalScrollingIsOffUntilSwitchedOn) {
    putMailWithImages(QStringLiteral("mail-s1"));
    const QString overflow = QStringLiteral("getComputedStyle(document.documentElement).overflowY + ' ' + "
                                            "getComputedStyle(document.body).overflowY");
    EXPECT_TRUE(view_.verticalScrollDisable());
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-s1")));
    EXPECT_EQ(evaluate(overflow, QWebEngineScript::ApplicationWorld).toString(), QStringLiteral("hidden hidden"));
    view_.setVerticalScrollDisable(false);
    EXPECT_EQ(evaluate(overflow, QWebEngineScript::ApplicationWorld).toString(), QStringLiteral("auto auto"));
    putMailWithImages(QStringLiteral("mail-s2"));
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-s2")));
    EXPECT_EQ(evaluate(overflow, QWebEngineScript::ApplicationWorld).toString(), QStringLiteral("auto auto"));
    view_.setVerticalScrollDisable(true);
}

// Select-all then copy, pressed once while the reader (not yet its page's
// own widget) has the keyboard, put the page's HTML and text on the
// clipboard.
TEST_F(MailReaderViewTest, SelectAllThenCopyOncePutsThePagesHtmlAndTextOnTheClipboard) {
    zorvel::ReaderMail plain;
    plain.bodyHtml = QStringLiteral("<p>Site visit</p><p><b>Tuesday</b> at nine</p>");
    source_->put(QStringLiteral("mail-c1"), plain);
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-c1")));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    view_.activateWindow();
    view_.setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(view_.webView().hasFocus());
    QTest::keyClick(&view_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(quenrak::test::runEventsUntil(
        [&] {
            const QMimeData* data = clipboard->mimeData();
            return data && data->hasHtml() && data->text().contains(QStringLiteral("Site visit"));
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(clipboard->mimeData()->html().contains(QStringLiteral("<b>Tuesday</b>")));
}

// A reader moved inside its window (a mail above it grew, the column
// scrolled) tells its page where it now is: the page's accessible document,
// which a screen reader (or a click on its place) goes by, lies where the
// page is shown.
TEST_F(MailReaderViewTest, APageMovedInsideItsWindowHasItsAccessibleDocumentWhereItIsShown) {
    QAccessible::setActive(true);
    zorvel::ReaderMail plain;
    plain.bodyHtml = QStringLiteral("<p>Site visit</p>");
    source_->put(QStringLiteral("mail-m1"), plain);
    QScrollArea window;
    auto* content = new QWidget;
    content->resize(500, 2000);
    auto* card = new QWidget(content);
    card->setGeometry(0, 100, 500, 320);
    auto* reader = new zorvel::KVMMailReaderView(card);
    reader->setGeometry(0, 20, 500, 300);
    window.setWidget(content);
    window.resize(520, 600);
    window.show();
    QSignalSpy rendered(reader, &zorvel::KVMMailReaderView::frameLoaded);
    reader->showMail(mail(QStringLiteral("mail-m1")));
    ASSERT_TRUE(rendered.wait(20000));

    std::function<QAccessibleInterface*(QAccessibleInterface*, int)> document = [&](QAccessibleInterface* node,
                                                                                   int depth) -> QAccessibleInterface* {
        if (!node || !node->isValid() || depth > 12) return nullptr;
        if (node->role() == QAccessible::WebDocument) return node;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* found = document(node->child(i), depth + 1)) return found;
        }
        return nullptr;
    };
    auto documentTop = [&]() -> int {
        QAccessibleInterface* node = document(QAccessible::queryAccessibleInterface(&reader->webView()), 0);
        return node ? node->rect().top() : -1;
    };
    auto shownTop = [&] { return reader->webView().mapToGlobal(QPoint(0, 0)).y(); };
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return documentTop() == shownTop(); }, std::chrono::seconds(15)))
        << "the document's top " << documentTop() << ", the page's " << shownTop();

    // The mail above grows: the card moves down, nothing is resized.
    card->move(0, 190);
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return documentTop() == shownTop(); }, std::chrono::seconds(5)))
        << "after a move the document's top " << documentTop() << ", the page's " << shownTop();
    // The column scrolls.
    window.verticalScrollBar()->setValue(60);
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return documentTop() == shownTop(); }, std::chrono::seconds(5)))
        << "after a scroll the document's top " << documentTop() << ", the page's " << shownTop();
    QAccessible::setActive(false);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MailReaderViewTest, AClickedPictureOpensFromItsFileOnly) {
    auto desktop = std::make_shared<quenrak::test::RecordingDesktop>();
    kvm::WANFileOpenUtil::setDesktop(desktop);
    kvm::WANFileOpenUtil::setOpenableFolders({QString::fromStdString(temp_.path())});
    struct Restore {
        ~Restore() {
            kvm::WANFileOpenUtil::setDesktop(nullptr);
            kvm::WANFileOpenUtil::setOpenableFolders({});
        }
    } restore;

    const QByteArray red = readertest::solidImage(kRed);
    const QByteArray green = readertest::solidImage(kGreen);
    const QString localGreen = QString::fromStdString(temp_.file("attached-green.png"));
    ASSERT_TRUE(readertest::writeFile(localGreen, green));
    zorvel::ReaderMail mail;
    mail.bodyHtml = QStringLiteral("<p><img src=\"cid:red@demo\" width=\"40\" height=\"40\">"
                                   "<img src=\"cid:green@demo\" width=\"40\" height=\"40\">"
                                   "<img src=\"data:image/gif;base64,%1\" width=\"40\" height=\"40\">"
                                   "<img src=\"cid:gone@demo\" width=\"40\" height=\"40\">"
                                   "<img src=\"%2/img/photo.jpeg\" width=\"40\" height=\"40\"></p>")
                        .arg(QString::fromLatin1(red.toBase64()), QString::fromStdString(remote_.baseUrl()));
    const QString itemId = QStringLiteral("mail-pictures");
    mail.inlineSources.insert(QStringLiteral("red@demo"),
                              readertest::attachmentAddress(itemId, QStringLiteral("red"), QStringLiteral("png")));
    mail.inlineSources.insert(QStringLiteral("green@demo"), QUrl::fromLocalFile(localGreen).toString());
    source_->put(itemId, mail);
    ASSERT_TRUE(showAndWait(itemId));
    // The downloaded picture is in the image cache once it is painted.
    ASSERT_TRUE(paintsUntil([](const QImage& image) {
        return pixelsOf(image, kRed) >= 2 * 40 * 40 * 9 / 10 && pixelsOf(image, kGreen) >= 40 * 40 * 9 / 10;
    }));

    // What the click opened; a click expected to open nothing waits less.
    auto click = [&](int index, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const qsizetype before = desktop->opened.size();
        evaluate(QStringLiteral("document.querySelectorAll('img')[%1].click()").arg(index),
                 QWebEngineScript::ApplicationWorld);
        quenrak::test::runEventsUntil([&] { return desktop->opened.size() > before; }, wait);
        return desktop->opened.size() > before ? desktop->opened.back() : QString();
    };
    const QString openable = QString::fromStdString(temp_.path()) + u'/';

    // A downloaded inline picture: the image cache's file, as a PNG.
    const QString fromCache = click(0);
    EXPECT_TRUE(fromCache.startsWith(openable)) << fromCache.toStdString();
    EXPECT_EQ(readAll(fromCache), red);
    // An inline picture that is a file already: that file.
    EXPECT_EQ(QFileInfo(click(1)).canonicalFilePath(), QFileInfo(localGreen).canonicalFilePath());
    // A "data:" picture: a file of its own each time, named by what its
    // bytes are (not by the "gif" it claims).
    const QString firstData = click(2);
    const QString secondData = click(2);
    EXPECT_TRUE(firstData.endsWith(QLatin1String(".png"))) << firstData.toStdString();
    EXPECT_NE(firstData, secondData);
    EXPECT_EQ(readAll(firstData), red);
    // A content id the mail has no source for, and a remote picture not
    // yet allowed (so never fetched): nothing opens.
    EXPECT_TRUE(click(3, std::chrono::milliseconds(800)).isEmpty());
    EXPECT_TRUE(click(4, std::chrono::milliseconds(800)).isEmpty());
    EXPECT_EQ(remote_.requestCount(), 0u);

    // Once allowed and shown, the remote picture opens from the reader's
    // URL cache.
    QSignalSpy reloaded(&view_.page(), &QWebEnginePage::loadFinished);
    view_.allowButton().click();
    ASSERT_TRUE(reloaded.wait(20000));
    ASSERT_TRUE(paintsUntil([](const QImage& image) { return pixelsOf(image, kRemoteBlue) >= 40 * 40 * 9 / 10; }));
    const QString remote = click(4);
    EXPECT_TRUE(remote.startsWith(openable)) << remote.toStdString();
    EXPECT_EQ(readAll(remote), readAll(urlCache_.localFilePathOfCachedImage(
                                   QUrl(QString::fromStdString(remote_.baseUrl()) + QStringLiteral("/img/photo.jpeg")))));
    EXPECT_EQ(remote_.requestCount(), 1u);
    EXPECT_TRUE(desktop->shown.isEmpty());
}

TEST_F(MailReaderViewTest, ThePagesZoomOutOpensTheBodyInAPreviewWindow) {
    putMailWithImages(QStringLiteral("mail-zoom"));
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-zoom")));
    auto previews = [] {
        QList<kvm::KVMHtmlPreviewController*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            found += top->findChildren<kvm::KVMHtmlPreviewController*>();
        }
        return found;
    };
    ASSERT_TRUE(previews().isEmpty());
    const auto zoomOut = [&](const QString& width) {
        evaluate(QStringLiteral("QSHBridgeUtil.onReady(function () {"
                                "  App.zoomOut('<table><tr><td>Wide</td></tr></table>', %1, 'td{color:red}'); })")
                     .arg(width),
                 QWebEngineScript::ApplicationWorld);
    };
    // A width that is no size opens nothing.
    zoomOut(QStringLiteral("-5"));
    zoomOut(QStringLiteral("480"));
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !previews().isEmpty(); }, std::chrono::seconds(5)));
    const auto shown = previews();
    ASSERT_EQ(shown.size(), 1);
    kvm::KVMHtmlPreviewController* preview = shown.front();
    EXPECT_EQ(preview->htmlContent(), QStringLiteral("<table><tr><td>Wide</td></tr></table>"));
    EXPECT_EQ(preview->style(), QStringLiteral("td{color:red}"));
    // The body's width and 800 high (the window adds its margin to the
    // width and fits the screen).
    EXPECT_EQ(preview->size().height(), zorvel::KVMMailReaderView::kZoomedBodyHeight);
    EXPECT_GE(preview->size().width(), 480);
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return preview->renderCount() >= 1; }, std::chrono::seconds(10)));
    preview->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The page's own offer is the way a user reaches the zoomed-out body: only
// a body wider than the pane offers it, and a click opens the preview with
// the body and the page's style.
TEST_F(MailReaderViewTest, AWideBodyOffersItsZoomedOutPreviewAndANarrowOneDoesNot) {
    const auto previews = [] {
        QList<kvm::KVMHtmlPreviewController*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) found += top->findChildren<kvm::KVMHtmlPreviewController*>();
        }
        return found;
    };
    const auto offered = [&] {
        return evaluate(QStringLiteral("!!document.getElementById('zoomOffer')"), QWebEngineScript::ApplicationWorld)
            .toBool();
    };
    zorvel::ReaderMail narrow;
    narrow.bodyHtml = QStringLiteral("<p>Short and narrow</p>");
    source_->put(QStringLiteral("mail-narrow"), narrow);
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-narrow")));
    EXPECT_FALSE(offered());

    zorvel::ReaderMail wide;
    wide.bodyHtml = QStringLiteral("<table width=\"2400\"><tr><td>Quarterly figures</td></tr></table>");
    source_->put(QStringLiteral("mail-wide"), wide);
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-wide")));
    ASSERT_TRUE(offered());
    ASSERT_TRUE(previews().isEmpty());
    evaluate(QStringLiteral("document.getElementById('zoomOffer').click()"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !previews().isEmpty(); }, std::chrono::seconds(5)));
    kvm::KVMHtmlPreviewController* preview = previews().front();
    EXPECT_TRUE(preview->htmlContent().contains(QStringLiteral("Quarterly figures")));
    EXPECT_TRUE(preview->style().contains(QStringLiteral("#mailBody")));
    preview->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the scheme handler keeps of a mail lives as long as some reader
// shows it: another reader on the same mail keeps it, the last one to go
// takes it along.
TEST_F(MailReaderViewTest, TheHandlerForgetsAMailOnceNoReaderShowsIt) {
    auto& handler = zorvel::readerSchemeHandler();
    putMailWithImages(QStringLiteral("mail-kept"));
    zorvel::ReaderMail other;
    other.bodyHtml = QStringLiteral("<p>Another mail</p>");
    source_->put(QStringLiteral("mail-other"), other);
    ASSERT_TRUE(showAndWait(QStringLiteral("mail-kept")));
    ASSERT_TRUE(handler.servedContent(mail(QStringLiteral("mail-kept"))).has_value());
    {
        zorvel::KVMMailReaderView second;
        second.resize(400, 300);
        second.show();
        QSignalSpy finished(&second.page(), &QWebEnginePage::loadFinished);
        second.showMail(mail(QStringLiteral("mail-kept")));
        ASSERT_TRUE(finished.wait(20000));
        ASSERT_TRUE(showAndWait(QStringLiteral("mail-other")));
        EXPECT_TRUE(handler.servedContent(mail(QStringLiteral("mail-kept"))).has_value()) << "still shown";
    }
    EXPECT_FALSE(handler.servedContent(mail(QStringLiteral("mail-kept"))).has_value());
    EXPECT_EQ(handler.inlineSource(mail(QStringLiteral("mail-kept")), QStringLiteral("red@demo")), QString());
    EXPECT_TRUE(handler.servedContent(mail(QStringLiteral("mail-other"))).has_value());
}

}  // namespace mail_reader_view_ui_test_cases
