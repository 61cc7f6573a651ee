#include "Biz/App/first_rows_paint.h"

#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace biz {
namespace {

// A child of the viewport: it goes with the list, and its own deletion
// (after `then` was posted) ends the wait, so `then` can run only once.
class FirstRowsPaintWatch final : public QObject {
public:
    FirstRowsPaintWatch(QWidget* painted, std::function<bool()> hasRows, int waitMs, std::function<void()> then)
        : QObject(painted), hasRows_(std::move(hasRows)), then_(std::move(then)) {
        painted->installEventFilter(this);
        QTimer::singleShot(waitMs, this, [this] { finish(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || watched != parent() || !hasRows_ || !hasRows_()) return false;
        // A list's first paint with rows may cover part of it (the rows
        // first laid out); what waits, waits until all of it was painted
        // with rows. The filter sees each paint before the view does it; the
        // rows reach the screen when the repaint that holds the paint is
        // flushed, before the queued call below runs.
        painted_ += static_cast<QPaintEvent*>(event)->region();
        if (!(QRegion(static_cast<QWidget*>(watched)->rect()) - painted_).isEmpty()) return false;
        watched->removeEventFilter(this);
        hasRows_ = nullptr;
        QTimer::singleShot(0, this, [this] { finish(); });
        return false;
    }

private:
    void finish() {
        if (!then_) return;
        parent()->removeEventFilter(this);
        std::function<void()> then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }

    std::function<bool()> hasRows_;
    std::function<void()> then_;
    // What was painted of the list since it had rows.
    QRegion painted_;
};

}  // namespace

void afterFirstRowsPainted(QWidget* painted, std::function<bool()> hasRows, int waitMs, std::function<void()> then) {
    if (!then) return;
    if (!painted) {
        QTimer::singleShot(0, [then = std::move(then)] { then(); });
        return;
    }
    new FirstRowsPaintWatch(painted, std::move(hasRows), waitMs, std::move(then));
}

}  // namespace biz
