// The reading pages' renderers are asked for a collection only once every
// watched page has rested, once per renderer, never while a page loads, and
// a page that is gone is forgotten.
#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>
#include <set>

#include "UI/Components/Zorvel/H5/idle_page_collector.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

const QString kHtml = QStringLiteral("<html><body><p>mail</p></body></html>");

class IdlePageCollectorTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    bool load(QWebEnginePage& page, const char* path) {
        return quenrak::test::loadAndWait(page, QUrl(QStringLiteral("quenrak://pages/") + QLatin1String(path)), &kHtml);
    }

    QWebEngineProfile profile_;
    std::vector<qint64> collectedIn_;
    zorvel::IdlePageCollector collector_{
        50, [this](QWebEnginePage& page) { collectedIn_.push_back(page.renderProcessPid()); }};
};

TEST_F(IdlePageCollectorTest, CollectsOnceInEachRendererAfterTheLastLoadHasRested) {
    QWebEnginePage first(&profile_), second(&profile_), unwatched(&profile_);
    collector_.watch(&first);
    collector_.watch(&second);
    collector_.watch(&first);  // watching twice changes nothing

    // Both load at once: the first one's end finds the second still
    // loading, and only the second one's end starts the wait that counts.
    QSignalSpy firstDone(&first, &QWebEnginePage::loadFinished), secondDone(&second, &QWebEnginePage::loadFinished);
    first.setHtml(kHtml, QUrl(QStringLiteral("quenrak://pages/a.html")));
    second.setHtml(kHtml, QUrl(QStringLiteral("quenrak://pages/b.html")));
    ASSERT_TRUE(firstDone.count() > 0 || firstDone.wait(20000));
    ASSERT_TRUE(secondDone.count() > 0 || secondDone.wait(20000));
    // Right after the last load, the collector waits.
    EXPECT_TRUE(collector_.isWaiting());
    EXPECT_TRUE(collectedIn_.empty());
    QTRY_VERIFY_WITH_TIMEOUT(!collectedIn_.empty(), 5000);
    QTest::qWait(200);

    const std::set<qint64> renderers{first.renderProcessPid(), second.renderProcessPid()};
    const std::set<qint64> collected(collectedIn_.begin(), collectedIn_.end());
    EXPECT_EQ(collected, renderers);
    EXPECT_EQ(collectedIn_.size(), renderers.size()) << "a renderer was asked more than once";
    EXPECT_FALSE(collector_.isWaiting());

    // A later load waits again before the next collection.
    collectedIn_.clear();
    ASSERT_TRUE(load(second, "c.html"));
    EXPECT_TRUE(collector_.isWaiting());
    EXPECT_TRUE(collectedIn_.empty());
    QTRY_COMPARE_WITH_TIMEOUT(collectedIn_.size(), renderers.size(), 5000);

    // A page nobody watches starts no wait.
    collectedIn_.clear();
    ASSERT_TRUE(load(unwatched, "v.html"));
    EXPECT_FALSE(collector_.isWaiting());
}

TEST_F(IdlePageCollectorTest, NoCollectionWhileAWatchedPageLoadsAndNoneForAPageGone) {
    auto page = std::make_unique<QWebEnginePage>(&profile_);
    collector_.watch(page.get());
    ASSERT_TRUE(load(*page, "a.html"));
    QTRY_VERIFY_WITH_TIMEOUT(!collectedIn_.empty(), 5000);

    // Asked while the page's next load runs, the collector does nothing;
    // that load's end starts the wait again.
    collectedIn_.clear();
    bool askedWhileLoading = false;
    QObject::connect(page.get(), &QWebEnginePage::loadStarted, &collector_, [&] {
        if (askedWhileLoading) return;
        askedWhileLoading = true;
        collector_.collectNow();
    });
    ASSERT_TRUE(load(*page, "b.html"));
    EXPECT_TRUE(askedWhileLoading);
    EXPECT_TRUE(collectedIn_.empty());
    QTRY_COMPARE_WITH_TIMEOUT(collectedIn_.size(), size_t{1}, 5000);

    // A destroyed page is forgotten: nothing is collected through it.
    collectedIn_.clear();
    page.reset();
    collector_.collectNow();
    EXPECT_TRUE(collectedIn_.empty());
}

}  // namespace
