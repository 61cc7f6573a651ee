/*
 * Runs one garbage collection per renderer process after the watched pages have been quiet for a
 * while. `watch` ties a page's load signals to a loading mark and to one single-shot timer shared
 * by the pages. The timeout calls `collectNow`, which gives up while a page is loading and
 * otherwise picks one page for each process.
 */
#include "UI/Components/Zorvel/H5/idle_page_collector.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <set>

namespace zorvel {

namespace {

// An unlikely name, so that no page's own global is taken or shadows it.
#define QUENRAK_COLLECT_FUNCTION "quenrakCollectGarbage"

void collectThroughScript(QWebEnginePage& page) {
    page.runJavaScript(QStringLiteral("typeof " QUENRAK_COLLECT_FUNCTION " === 'function' && " QUENRAK_COLLECT_FUNCTION
                                      "()"),
                       QWebEngineScript::ApplicationWorld);
}

}  // namespace

const char* collectGarbageEngineFlag() { return "--js-flags=--expose-gc-as=" QUENRAK_COLLECT_FUNCTION; }

IdlePageCollector::IdlePageCollector(int restMs, Collect collect, QObject* parent)
    : QObject(parent), collect_(collect ? std::move(collect) : Collect(collectThroughScript)) {
    timer_.setSingleShot(true);
    timer_.setInterval(restMs);
    connect(&timer_, &QTimer::timeout, this, &IdlePageCollector::collectNow);
}

IdlePageCollector& IdlePageCollector::shared() {
    // The application object owns the collector, so it has to exist before the first call.
    static auto* const collector = new IdlePageCollector(500, {}, QCoreApplication::instance());
    return *collector;
}

IdlePageCollector::Watched* IdlePageCollector::find(QWebEnginePage* page) {
    for (auto& watched : pages_)
        if (watched.page == page) return &watched;
    return nullptr;
}

void IdlePageCollector::watch(QWebEnginePage* page) {
    // A page watched twice would have its signals connected twice.
    if (!page || find(page)) return;
    pages_.push_back({page, false});
    connect(page, &QWebEnginePage::loadStarted, this, [this, page] {
        if (auto* watched = find(page)) watched->loading = true;
        // Starting a running timer begins the wait anew: with a rest of 500 ms, a load from 0 to
        // 300 ms puts the collection at 800 ms.
        timer_.start();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page] {
        if (auto* watched = find(page)) watched->loading = false;
        timer_.start();
    });
    connect(page, &QObject::destroyed, this, [this, page] {
        // The guarded pointer may already be null when `destroyed` arrives, hence both tests; the
        // raw pointer is only compared, not followed.
        std::erase_if(pages_, [page](const Watched& watched) { return !watched.page || watched.page == page; });
    });
}

void IdlePageCollector::collectNow() {
    std::erase_if(pages_, [](const Watched& watched) { return !watched.page; });
    // A load still running ends with its own finish, which waits again.
    if (std::any_of(pages_.begin(), pages_.end(), [](const Watched& watched) { return watched.loading; })) return;
    std::set<qint64> renderers;
    for (const auto& watched : pages_) {
        const qint64 pid = watched.page->renderProcessPid();
        // A page that never loaded has no renderer to collect in.
        if (pid <= 0 || !renderers.insert(pid).second) continue;
        collect_(*watched.page);
    }
}

}  // namespace zorvel
