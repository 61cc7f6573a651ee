// Gives back what the pages one after another left behind in their
// renderers, once the pages have rested.
//
// Each mail shown replaces the page of a reused view: the previous mail's
// document, its layout and its scripts' objects are then garbage in the
// renderer's heaps, which the engine collects only once its heaps have grown
// enough or the renderer has been idle for many seconds. Read one mail after
// another and each renderer holds several mails' worth of it (some 7 MiB).
// Half a second after the last load of any watched page started or ended,
// one full collection runs in each renderer that holds a watched page,
// through the collection function the engine exposes to scripts
// (`collectGarbageEngineFlag`); without it (a user's own --js-flags), nothing
// runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QWebEnginePage;

namespace zorvel {

// The engine flag that exposes the collection function to our scripts.
const char* collectGarbageEngineFlag();

class IdlePageCollector : public QObject {
    Q_OBJECT

public:
    // `collect` runs the collection through one page of a renderer.
    using Collect = std::function<void(QWebEnginePage&)>;
    explicit IdlePageCollector(int restMs = 500, Collect collect = {}, QObject* parent = nullptr);

    // The collector of the program's reading pages.
    static IdlePageCollector& shared();

    // Follows the page's loads until it is destroyed.
    void watch(QWebEnginePage* page);

    // Runs the collections now, in one page of each renderer holding a
    // watched page; none while a watched page is loading.
    void collectNow();

    bool isWaiting() const { return timer_.isActive(); }

private:
    struct Watched {
        QPointer<QWebEnginePage> page;
        bool loading = false;
    };
    Watched* find(QWebEnginePage* page);

    Collect collect_;
    QTimer timer_;
    std::vector<Watched> pages_;
};

}  // namespace zorvel
