// Inline pictures by content id and web-mail avatars, in real pages: each
// page served from its own sources only, a picture read once, the
// providers after a missing attachment, a failed download reported with
// its code, raster pictures only, and avatars of twice the asked width
// with a placeholder of the asked width.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace inline_image_url_protocol_ui_test_cases {

using readertest::pixelsOf;

// The two fill colours of the test pictures. They must differ clearly, since the painting test
// counts pixels of one colour and expects none of the other.
const QColor kRed(224, 40, 40);
const QColor kGreen(40, 180, 60);

// An avatar source that never has an avatar: each fetch notes the asked pixel size and fails
// before it returns. The data callback is never called, so whatever picture a page still gets for
// an avatar address is the placeholder.
class RecordingAvatarCore final : public WANAvatarCore {
public:
    QString avatarURL(const AvatarDownloadParam& param) override { return QStringLiteral("avatar:") + param.email; }
    std::optional<std::function<void()>> fetch(const AvatarDownloadParam& param, DataBlock,
                                               FailureBlock failure) override {
        asked.push_back(param.pixelSize);
        // The failure is delivered inside fetch, so the caller has its answer before it holds the
        // returned function.
        failure(WANError(WANAvatarDownloader::kAvatarNotFound, QStringLiteral("no avatar"), QStringLiteral("avatar")));
        // The work is already over by now, so the returned function has nothing to do.
        return std::function<void()>([] {});
    }
    std::vector<int32_t> asked;
};

// Offers one file for one content id. Ids are compared with their "cid:" prefix, as in the page's
// source table.
class Provider final : public zorvel::KVMInlineImageProvider {
public:
    bool canProvide(const QString& contentId) override {
        // Noted before the comparison, so that an id this provider declines still shows that it
        // was asked.
        asked.push_back(contentId);
        return contentId == known;
    }
    // The id is ignored and success comes at once: the choice was already made in canProvide, and
    // the failure callback is never used.
    void doDownload(const QString&, Success success, Failure) override { success(file); }
    QString known;
    QString file;
    QStringList asked;
};

// Builds a complete protocol over a temporary directory, a fake download service and an avatar
// source without avatars. The members are built in the order of their declaration, whatever the
// order of the initialiser list, so each one may use only those declared above it. Destruction
// runs the other way, so protocol_ goes before the image cache and the profile it was given.
class InlineImageProtocolTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    InlineImageProtocolTest()
        : imageCache_(QStringLiteral("inline"), QString::fromStdString(temp_.file("images"))),
          avatarCore_(std::make_shared<RecordingAvatarCore>()),
          avatars_(std::make_shared<WANAvatarDownloader>(avatarCore_)),
          downloads_(std::make_shared<readertest::FakeDownloads>()),
          protocol_(zorvel::InlineProtocolEnvironment{&imageCache_, downloads_, nullptr, {}}, avatars_) {
        // The profile must know the protocol before a page of it asks for a picture, so this
        // happens here, ahead of every makePage.
        protocol_.installOn(profile_);
        red_ = QString::fromStdString(temp_.file("red.png"));
        green_ = QString::fromStdString(temp_.file("green.png"));
        text_ = QString::fromStdString(temp_.file("note.png"));
        readertest::writeFile(red_, readertest::solidImage(kRed));
        readertest::writeFile(green_, readertest::solidImage(kGreen));
        // The name ends in .png but the content is SVG text, so a refusal of this file cannot come
        // from its name.
        readertest::writeFile(text_, QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"));
        downloads_->serve(QStringLiteral("green"), green_);
        // Code 13 is the failure after which the providers are asked, code 5 the one that is
        // reported through loadFailed. The tests rely on the two staying different.
        downloads_->fail(QStringLiteral("gone"), 13);
        downloads_->fail(QStringLiteral("broken"), 5);
    }

    // A page with the scope that ties its sources to it. The scope is declared last and so
    // destroyed first, while the page whose pointer it was given still exists.
    struct Page {
        std::unique_ptr<QWebEnginePage> page;
        std::unique_ptr<zorvel::InlineImagePageScope> scope;
    };

    // A page of ours (local origin) with its own sources.
    Page makePage(const QHash<QString, QUrl>& sources, const QString& html = QStringLiteral("<body></body>"),
                  const QUrl& base = QUrl(QStringLiteral("quenrak://pages/inline-test.html"))) {
        Page made;
        made.page = std::make_unique<QWebEnginePage>(&profile_);
        auto table = std::make_shared<zorvel::KVMInlineImageURLSources>();
        // The table is filled and tied to the page before any HTML is set, so the sources are in
        // place for the first picture the page requests.
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) table->addSource(it.key(), it.value());
        made.scope = std::make_unique<zorvel::InlineImagePageScope>(made.page.get(), table);
        // Set up before setHtml, so that the end of the load cannot be missed.
        QSignalSpy loaded(made.page.get(), &QWebEnginePage::loadFinished);
        made.page->setHtml(html, base);
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(loaded.wait(20000));
        return made;
    }

    // Loads `src` as a picture in `page`: its natural width, -1 on error.
    int pictureWidth(QWebEnginePage& page, const QString& src) {
        // window.done goes back to undefined first, otherwise the answer for the previous picture
        // in this page would be taken for this one. The address is put between single quotes in
        // the script, so it must not contain one itself.
        page.runJavaScript(QStringLiteral("window.done = undefined; var i = new Image();"
                                          "i.onload = function () { window.done = i.naturalWidth; };"
                                          "i.onerror = function () { window.done = -1; }; i.src = '%1';")
                               .arg(src));
        QVariant result;
        quenrak::test::runEventsUntil(
            [&] {
                bool answered = false;
                page.runJavaScript(QStringLiteral("window.done"), [&](const QVariant& value) {
                    result = value;
                    answered = true;
                });
                quenrak::test::runEventsUntil([&] { return answered; }, std::chrono::seconds(5));
                // An undefined window.done arrives as an invalid QVariant, so the script is asked
                // again until onload or onerror has set a number.
                return result.isValid();
            },
            std::chrono::seconds(15));
        // -2 means that neither handler answered in time. It differs from the -1 of a failed load,
        // so a hanging request cannot pass for an expected failure.
        return result.isValid() ? result.toInt() : -2;
    }

    QUrl file(const QString& path) const { return QUrl::fromLocalFile(path); }
    // The file id selects the prepared answer in FakeDownloads: "green" gives a file, "gone" fails
    // with code 13 and "broken" with code 5.
    QUrl download(const QString& fileId) const {
        return QUrl(readertest::attachmentAddress(QStringLiteral("m1"), fileId, QStringLiteral("png")));
    }

    // Declared first and so destroyed last: the files and the cache directory stay until
    // everything that uses them is gone.
    quenrak::test::TempDir temp_;
    QWebEngineProfile profile_;
    WANImageCache imageCache_;
    std::shared_ptr<RecordingAvatarCore> avatarCore_;
    std::shared_ptr<WANAvatarDownloader> avatars_;
    std::shared_ptr<readertest::FakeDownloads> downloads_;
    zorvel::KVMInlineImageURLProtocol protocol_;
    QString red_, green_, text_;
};

TEST_F(InlineImageProtocolTest, ContentIdsResolveThroughThePagesSourcesThenTheProviders) {
    Provider provider;
    provider.known = QStringLiteral("cid:sig@q");
    provider.file = red_;
    protocol_.addImageProvider(&provider);
    // The second provider knows only the id whose source is an ordinary web address, which shows
    // that such a source leads to the providers too.
    Provider web;
    web.known = QStringLiteral("cid:web@q");
    web.file = green_;
    protocol_.addImageProvider(&web);
    // Listens before the first picture is asked for, so that the count further down covers the
    // whole table.
    QSignalSpy failures(&protocol_, &zorvel::KVMInlineImageURLProtocol::loadFailed);
    Page page = makePage({{QStringLiteral("cid:red@q"), file(red_)},
                          {QStringLiteral("cid:green@q"), download(QStringLiteral("green"))},
                          {QStringLiteral("cid:typeless@q"),
                           QUrl(readertest::attachmentAddress(QStringLiteral("m1"), QStringLiteral("green"), {}))},
                          {QStringLiteral("cid:web@q"), QUrl(QStringLiteral("https://content.invalid/banner.png"))},
                          {QStringLiteral("cid:gone@q"), download(QStringLiteral("gone"))},
                          {QStringLiteral("cid:sig@q"), download(QStringLiteral("gone"))},
                          {QStringLiteral("cid:broken@q"), download(QStringLiteral("broken"))},
                          {QStringLiteral("cid:note@q"), file(text_)}});
    struct Case {
        const char* src;
        int width;  // -1: the load fails
    };
    const Case cases[] = {
        {"cid:red@q", 16},
        {"cid:red%40q", 16},          // escapes removed before the look-up
        {"cid:green@q", 16},          // downloaded through the file module
        {"cid:typeless@q", 16},       // so is a file of no type
        {"cid:web@q", 16},            // no file named: the provider's, no fetch
        {"cid:unknown@q", -1},        // no source, no provider
        {"cid:gone@q", -1},           // code 13, and no provider knows it
        {"cid:sig@q", 16},            // code 13, then the provider's file
        {"cid:broken@q", -1},         // code 5: a failed load
        {"cid:note@q", -1},           // no raster picture
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictureWidth(*page.page, QString::fromLatin1(c.src)), c.width) << c.src;
    }
    // This provider declined both ids, yet it was asked: once after a download failed with code
    // 13, once because the page has no source for the id.
    EXPECT_TRUE(provider.asked.contains(QStringLiteral("cid:gone@q")));
    EXPECT_TRUE(provider.asked.contains(QStringLiteral("cid:unknown@q")));
    // cid:green@q and cid:typeless@q name the same file id, but their addresses differ in the
    // type, so each is downloaded once: 1 + 1 = 2.
    EXPECT_EQ(downloads_->calls[QStringLiteral("green")], 2);
    // What was downloaded is kept in memory, never written to the disk cache.
    EXPECT_TRUE(QDir(imageCache_.diskCachePath()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    // Only the code-5 download is an error, of the download's domain.
    ASSERT_EQ(failures.size(), 1);
    // The signal carries the error's domain first and its code second. Four of the cases end with
    // -1 (unknown, gone, broken and note), but only broken is signalled.
    EXPECT_EQ(failures.at(0).at(0).toString(), QStringLiteral("AttachmentDownload"));
    EXPECT_EQ(failures.at(0).at(1).toLongLong(), 5);
    // The protocol was given the addresses of two locals, and it outlives them as a member of the
    // fixture, so they are taken out before they go.
    protocol_.removeImageProvider(&web);
    protocol_.removeImageProvider(&provider);
}

TEST_F(InlineImageProtocolTest, APictureIsReadOnceAndServedFromMemoryAfterwards) {
    protocol_.clearCache();
    Page first = makePage({{QStringLiteral("cid:red@q"), file(red_)}});
    ASSERT_EQ(pictureWidth(*first.page, QStringLiteral("cid:red@q")), 16);
    EXPECT_EQ(protocol_.fileReads(), 1);
    // Another page (so the engine has nothing of its own to reuse) with the
    // same source: no second file read, even with the file gone.
    QFile::rename(red_, red_ + QStringLiteral(".moved"));
    Page second = makePage({{QStringLiteral("cid:red@q"), file(red_)}});
    // The second page has a table of its own, yet it names the same file. The kept picture is
    // therefore shared between pages and not bound to the one that first asked.
    EXPECT_EQ(pictureWidth(*second.page, QStringLiteral("cid:red@q")), 16);
    EXPECT_EQ(protocol_.fileReads(), 1);
    QFile::rename(red_ + QStringLiteral(".moved"), red_);
}

// The memory kept is bounded in bytes, not in pictures: two large pictures
// that together pass the bound leave the older one to be read again.
TEST_F(InlineImageProtocolTest, KeptPicturesStayWithinTheByteBoundOldestFirst) {
    protocol_.clearCache();
    // Half the bound plus 1 MiB: for a bound of B bytes two such files come to about B + 2 MiB, so
    // they cannot both be kept.
    const qint64 large = zorvel::KVMInlineImageURLProtocol::kCachedBytes / 2 + 1024 * 1024;
    QString files[2];
    const QColor colours[2] = {kRed, kGreen};
    for (int i = 0; i < 2; ++i) {
        // A picture with trailing bytes, as large as a big photo.
        QByteArray bytes = readertest::solidImage(colours[i]);
        // Zero bytes after the picture's own data bring the file to exactly `large` bytes, while
        // the picture stays 16 wide.
        bytes.append(QByteArray(large - bytes.size(), '\0'));
        files[i] = QString::fromStdString(temp_.file(i == 0 ? "large-red.png" : "large-green.png"));
        ASSERT_TRUE(readertest::writeFile(files[i], bytes));
    }
    Page page = makePage({{QStringLiteral("cid:a@q"), file(files[0])}, {QStringLiteral("cid:b@q"), file(files[1])}});
    ASSERT_EQ(pictureWidth(*page.page, QStringLiteral("cid:a@q")), 16);
    ASSERT_EQ(pictureWidth(*page.page, QStringLiteral("cid:b@q")), 16);
    // Both files were read once. Keeping the second one pushed the first one out.
    EXPECT_EQ(protocol_.fileReads(), 2);
    EXPECT_LE(protocol_.cachedBytes(), zorvel::KVMInlineImageURLProtocol::kCachedBytes);
    // A fresh page, so the engine's own memory does not answer.
    Page again = makePage({{QStringLiteral("cid:a@q"), file(files[0])}, {QStringLiteral("cid:b@q"), file(files[1])}});
    // The newer picture has to be asked for first. Asking for cid:a@q first would read it again
    // and push cid:b@q out, and the check that it is still kept would fail.
    ASSERT_EQ(pictureWidth(*again.page, QStringLiteral("cid:b@q")), 16);
    EXPECT_EQ(protocol_.fileReads(), 2) << "the newer one is still kept";
    ASSERT_EQ(pictureWidth(*again.page, QStringLiteral("cid:a@q")), 16);
    EXPECT_EQ(protocol_.fileReads(), 3) << "the older one had to go";
    EXPECT_LE(protocol_.cachedBytes(), zorvel::KVMInlineImageURLProtocol::kCachedBytes);
    protocol_.clearCache();
}

TEST_F(InlineImageProtocolTest, TwoPagesWithTheSameContentIdShowTheirOwnPictures) {
    // No margin and a fixed size, so the picture covers 80 x 80 = 6400 pixels of the view whatever
    // its natural size.
    const QString html = QStringLiteral("<body style=\"margin:0\"><img src=\"cid:image001\" width=\"80\" height=\"80\"></body>");
    QWebEngineView redView;
    QWebEngineView greenView;
    Page red = makePage({{QStringLiteral("cid:image001"), file(red_)}});
    Page green = makePage({{QStringLiteral("cid:image001"), file(green_)}});
    redView.setPage(red.page.get());
    greenView.setPage(green.page.get());
    // The views are shown before the HTML is set, because the check reads what they really paint.
    for (QWebEngineView* view : {&redView, &greenView}) {
        view->resize(200, 200);
        view->show();
    }
    for (Page* page : {&red, &green}) {
        QSignalSpy loaded(page->page.get(), &QWebEnginePage::loadFinished);
        // Both pages get the same HTML and the same base address, so only their own source tables
        // can tell the two pictures apart.
        page->page->setHtml(html, QUrl(QStringLiteral("quenrak://pages/inline-test.html")));
        ASSERT_TRUE(loaded.wait(20000));
    }
    // A finished load does not mean that the picture is on the screen yet, so the view is grabbed
    // repeatedly. 6400 * 9 / 10 = 5760 pixels are enough, which leaves room for blended edges.
    const auto paints = [](QWebEngineView& view, const QColor& color) {
        return quenrak::test::runEventsUntil(
            [&] { return pixelsOf(view.grab().toImage(), color) >= 80 * 80 * 9 / 10; }, std::chrono::seconds(15));
    };
    EXPECT_TRUE(paints(redView, kRed));
    EXPECT_TRUE(paints(greenView, kGreen));
    // Checked only after both views have painted, since an empty view would have no pixels of the
    // other colour either.
    EXPECT_EQ(pixelsOf(redView.grab().toImage(), kGreen), 0);
    EXPECT_EQ(pixelsOf(greenView.grab().toImage(), kRed), 0);

    // A page's sources leave with its scope.
    const QString token = red.scope->sources().token();
    // The token was copied beforehand, because the scope's sources cannot be asked for it once the
    // scope is gone.
    red.scope.reset();
    EXPECT_FALSE(zorvel::InlineImageSourceRegistry::shared().contains(token));
    // The pages are declared after the views and so are destroyed before them. Detaching them
    // first means that no view still holds a page when it goes.
    redView.setPage(nullptr);
    greenView.setPage(nullptr);
}

TEST_F(InlineImageProtocolTest, WebmailAvatarsComeFromTheAvatarLoaderOrAPlaceholder) {
    // Both the path and the query count: downloadex with et=avatar is an avatar, the same path
    // with et=file is not, nor is et=avatar under the path download.
    EXPECT_TRUE(zorvel::KVMInlineImageURLProtocol::isWebmailAvatarDownload(
        QUrl(QStringLiteral("https://mail.test/webmail/attachment/downloadex?et=avatar&e=a@x.test&sw=40"))));
    EXPECT_FALSE(zorvel::KVMInlineImageURLProtocol::isWebmailAvatarDownload(
        QUrl(QStringLiteral("https://mail.test/webmail/attachment/downloadex?et=file&e=a@x.test"))));
    EXPECT_FALSE(zorvel::KVMInlineImageURLProtocol::isWebmailAvatarDownload(
        QUrl(QStringLiteral("https://mail.test/webmail/attachment/download?et=avatar"))));

    // The service's own page, as the web-mail shows avatars.
    Page page = makePage({}, QStringLiteral("<body></body>"), QUrl(QStringLiteral("https://mail.test/webmail/")));
    EXPECT_EQ(pictureWidth(*page.page, QStringLiteral("https://mail.test/attachment/downloadex?et=avatar&e=ann%40x.test"
                                                      "&sw=40&displayName=Ann")),
              40);
    // An ASSERT, since front() on an empty vector is undefined. One entry also shows that the
    // avatar source was asked just once.
    ASSERT_EQ(avatarCore_->asked.size(), 1u);
    // The address asks for sw=40, so the source is asked for 2 * 40 = 80 pixels, a size that
    // avatarSizeForImageSize leaves at 80. The placeholder shown instead keeps the 40.
    EXPECT_EQ(avatarCore_->asked.front(), kvm::avatar::avatarSizeForImageSize(80));
    EXPECT_EQ(avatarCore_->asked.front(), 80);
    // Without an address in `e` the load fails instead of showing a placeholder, and the count
    // below, still 1, shows that the avatar source was not asked.
    EXPECT_EQ(pictureWidth(*page.page, QStringLiteral("https://mail.test/attachment/downloadex?et=avatar&sw=40")), -1);
    EXPECT_EQ(avatarCore_->asked.size(), 1u);
}

}  // namespace inline_image_url_protocol_ui_test_cases
