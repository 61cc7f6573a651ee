// The demo conversation's middle mail in the reader's page: its chart by
// content id paints at once, its remote picture "/ext/pixel.png" is not
// asked for until the user chooses to show remote pictures, and then once.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/service/demo_reader_mail.h"
#include "tests/service/remote_hosts.h"
#include "tests/support/temp_dir.h"

namespace reading_pane_remote_pixel_ui_test {

namespace ts = quenrak::testservice;

// The same account is used to seed the mailbox, to look the mail up in it and to open it in the
// view, so the three have to agree.
const QString kPlanAccount = QStringLiteral("demo@quenrak.test");

// The application base is constructed before any member, which matters because view_ is a widget
// and cannot be built without an application. The fixture lends its own sources and caches to the
// reader's scheme handler for the length of one test.
class QuarterlyPlanPixelTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // Both caches keep their files under temp_, so temp_ has to be declared ahead of them: members
    // are initialised in declaration order, whatever the order written here.
    QuarterlyPlanPixelTest()
        : imageCache_(QStringLiteral("plan"), QString::fromStdString(temp_.file("images"))),
          urlCache_(biz::KVMWebViewURLCache::kMemoryCapacity, biz::KVMWebViewURLCache::kDiskCapacity,
                    QString::fromStdString(temp_.file("urlcache.db"))) {}

    void SetUp() override {
        ASSERT_TRUE(remote_.start());
        // The picture really is there to be fetched, so a count of zero later means that nobody
        // asked, not that the address failed.
        remote_.put(ts::DemoQuarterlyPlan::kPixelPath, ts::RemoteHosts::evilPng(), "image/png");
        downloads_ = std::make_shared<readertest::FakeDownloads>();
        source_ = std::make_shared<readertest::FakeMailSource>();
        auto& handler = zorvel::readerSchemeHandler();
        handler.setMailSource(source_);
        // The handler is given plain addresses of the two caches, so it must let go of them before
        // the fixture is destroyed.
        handler.setInlineEnvironment({&imageCache_, downloads_, nullptr, {}});
        handler.setUrlCache(&urlCache_);
        view_.resize(520, 480);
        view_.show();
    }

    // Runs while the members still exist. Without these resets the handler would keep pointers to
    // caches that die with the fixture, and the next user of the handler would reach them.
    void TearDown() override {
        auto& handler = zorvel::readerSchemeHandler();
        handler.setMailSource(nullptr);
        handler.setInlineEnvironment({});
        handler.setUrlCache(nullptr);
    }

    size_t pixelRequests() const {
        size_t n = 0;
        // The comparison adds 1 for a matching path and 0 for another one.
        for (const auto& request : remote_.requests()) n += request.path == ts::DemoQuarterlyPlan::kPixelPath;
        return n;
    }

    quenrak::test::TempDir temp_;
    WANImageCache imageCache_;
    biz::KVMWebViewURLCache urlCache_;
    ts::RemoteHosts remote_;
    std::shared_ptr<readertest::FakeDownloads> downloads_;
    std::shared_ptr<readertest::FakeMailSource> source_;
    // Declared last and so destroyed first, while the sources and caches its page may be using are
    // still alive.
    zorvel::KVMMailReaderView view_;
};

TEST_F(QuarterlyPlanPixelTest, TheRemotePixelIsAskedForOnlyOnceShown) {
    // The mail as the demo mailbox holds it.
    ts::StateData data;
    const auto ids = ts::seedDemoQuarterlyPlan(data, kPlanAccount.toStdString(), 1'800'000'000'000,
                                               remote_.baseUrl());
    ASSERT_EQ(ids.size(), 3u);
    const nlohmann::json* middle = data.mailbox.mail(kPlanAccount.toStdString(), ids[1]);
    ASSERT_NE(middle, nullptr);
    const QString itemId = QString::fromStdString(ids[1]);
    const QString chart = QString::fromStdString(temp_.file("chart.png"));
    ASSERT_TRUE(readertest::writeFile(chart, QByteArray::fromStdString(ts::RemoteHosts::evilPng())));
    // The chart's route is content id, to attachment address, to file id, to chart.png on disk:
    // this line supplies the last step and inlineSources the first.
    downloads_->serve(QString::fromLatin1(ts::DemoQuarterlyPlan::kChartFileId), chart);
    zorvel::ReaderMail mail;
    mail.bodyHtml = QString::fromStdString((*middle)["bodyHTML"].get<std::string>());
    mail.inlineSources.insert(QString::fromLatin1(ts::DemoQuarterlyPlan::kChartContentId),
                              readertest::attachmentAddress(itemId, QString::fromLatin1(ts::DemoQuarterlyPlan::kChartFileId),
                                                            QStringLiteral("png")));
    source_->put(itemId, mail);

    // Both spies exist before the mail is shown, so neither signal can slip by. The frame may
    // report before the page does, which is why a signal already recorded is accepted below before
    // waiting for one.
    QSignalSpy finished(&view_.page(), &QWebEnginePage::loadFinished);
    QSignalSpy rendered(&view_, &zorvel::KVMMailReaderView::frameLoaded);
    view_.showMail({kPlanAccount, itemId});
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_TRUE(!rendered.isEmpty() || rendered.wait(20000));
    // The chart came through the mail's own inline address.
    ASSERT_TRUE(quenrak::test::runEventsUntil(
        [&] { return downloads_->calls[QString::fromLatin1(ts::DemoQuarterlyPlan::kChartFileId)] == 1; },
        std::chrono::seconds(10)));
    // Leaves an unwanted request time to arrive; checking for zero right after the load could pass
    // too early.
    QTest::qWait(500);
    EXPECT_TRUE(view_.remoteNotice().isVisible());
    EXPECT_EQ(pixelRequests(), 0u);
    // Counts requests for every path, so a fetch of something other than the picture would fail
    // here too.
    EXPECT_EQ(remote_.requestCount(), 0u);

    // A fresh spy, because the first one already holds the initial load and could not tell the
    // reload from it by being non-empty.
    QSignalSpy reloaded(&view_.page(), &QWebEnginePage::loadFinished);
    view_.allowButton().click();
    ASSERT_TRUE(reloaded.wait(20000));
    // The fetch runs on this thread: the events go on while it is awaited.
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return pixelRequests() >= 1; }, std::chrono::seconds(10)));
    QTest::qWait(1000);  // a second request would have come by now
    EXPECT_FALSE(view_.remoteNotice().isVisible());
    EXPECT_EQ(pixelRequests(), 1u);
    EXPECT_EQ(remote_.requestCount(), 1u);
}

}  // namespace reading_pane_remote_pixel_ui_test
