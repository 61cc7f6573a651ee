#include "UI/Components/Common/kvm_ui_clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVariant>

namespace kvm {
namespace {

class SteadyUiClock final : public UiClock {
public:
    SteadyUiClock() { elapsed_.start(); }
    qint64 nowMs() override { return elapsed_.elapsed(); }
    void schedule(qint64 delayMs, QObject* guard, std::function<void()> fire) override {
        QPointer<QObject> watched(guard);
        const bool guarded = guard != nullptr;
        QTimer::singleShot(std::max<qint64>(delayMs, 0), [watched, guarded, fire = std::move(fire)] {
            if (!guarded || watched) fire();
        });
    }

private:
    QElapsedTimer elapsed_;
};

std::shared_ptr<UiClock>& installedUiClock() {
    static std::shared_ptr<UiClock> clock = std::make_shared<SteadyUiClock>();
    return clock;
}

constexpr char kFadeGenerationProperty[] = "quenrak_fadeGeneration";
constexpr qint64 kFadeFrameMs = 16;

qint64 nextFadeGeneration(QObject* guard) {
    const qint64 generation = guard->property(kFadeGenerationProperty).toLongLong() + 1;
    guard->setProperty(kFadeGenerationProperty, generation);
    return generation;
}

struct FadeRun {
    QPointer<QObject> guard;
    qint64 generation;
    qint64 start;
    double from, to;
    qint64 duration;
    QEasingCurve curve;
    std::function<void(double)> apply;
    std::function<void()> done;
};

void fadeStep(const std::shared_ptr<FadeRun>& run) {
    if (!run->guard || run->guard->property(kFadeGenerationProperty).toLongLong() != run->generation) return;
    const qint64 spent = uiClock().nowMs() - run->start;
    const double progress = run->duration <= 0 ? 1.0 : std::min(1.0, double(spent) / double(run->duration));
    run->apply(run->from + (run->to - run->from) * run->curve.valueForProgress(progress));
    if (progress >= 1.0) {
        if (run->done) run->done();
        return;
    }
    uiClock().schedule(std::min(kFadeFrameMs, run->duration - spent), run->guard, [run] { fadeStep(run); });
}

}  // namespace

UiClock& uiClock() { return *installedUiClock(); }

void setUiClock(std::shared_ptr<UiClock> clock) {
    installedUiClock() = clock ? std::move(clock) : std::make_shared<SteadyUiClock>();
}

void ManualUiClock::schedule(qint64 delayMs, QObject* guard, std::function<void()> fire) {
    queue_.emplace(std::make_pair(now_ + std::max<qint64>(delayMs, 0), seq_++),
                   Entry{QPointer<QObject>(guard), guard != nullptr, std::move(fire)});
}

void ManualUiClock::advance(qint64 byMs) {
    const qint64 until = now_ + byMs;
    while (!queue_.empty() && queue_.begin()->first.first <= until) {
        auto node = queue_.extract(queue_.begin());
        now_ = node.key().first;
        if (!node.mapped().guarded || node.mapped().guard) node.mapped().fire();
    }
    now_ = until;
}

QEasingCurve easeOutCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    return curve;
}

void fadeValue(QObject* guard, double from, double to, qint64 durationMs, const QEasingCurve& curve,
               std::function<void(double)> apply, std::function<void()> done) {
    if (!guard) return;
    auto run = std::make_shared<FadeRun>(FadeRun{guard, nextFadeGeneration(guard), uiClock().nowMs(), from, to,
                                                 durationMs, curve, std::move(apply), std::move(done)});
    run->apply(from);
    fadeStep(run);
}

void stopFade(QObject* guard) {
    if (guard) nextFadeGeneration(guard);
}

}  // namespace kvm
