// What the week and month views read their occurrences through: an observer
// of the (filtered) occurrence list that asks its view to reload once per
// finished change batch and once per reset, whatever changed, and answers
// which occurrences overlap a time range. The range [a, b) keeps an
// occurrence that ends after a and starts before b, and one that starts
// exactly at a. GUI thread (the list notifies there).
#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "acd/proxy_model.h"
#include "bridge/records/wan_calendar_instance.h"

namespace calendarui {

bool inRange(qint64 start, qint64 end, qint64 a, qint64 b);

class KVMCalendarRangeAdapterImp final : public acd::ProxyModel {
public:
    ~KVMCalendarRangeAdapterImp() override;
    void setRefresh(QObject* view, std::function<void()> refresh);
    QList<WANCalendarInstance> instancesInRange(qint64 a, qint64 b) const;

    void acdModelWillChangeContent(acd::Model*) override {}
    void acdModelDidChangeContent(acd::Model*) override { notify(); }
    void acdModelReset(acd::Model*) override { notify(); }
    void acdModelWillChangeWithDelta(acd::Model*, const IndexPathDelta&) override {}
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override {}

private:
    void notify();
    QPointer<QObject> view_;
    bool hasView_ = false;
    std::function<void()> refresh_;
};

class KVMCalendarWeeklyAdapter {
public:
    KVMCalendarWeeklyAdapter();
    ~KVMCalendarWeeklyAdapter();
    KVMCalendarWeeklyAdapter(const KVMCalendarWeeklyAdapter&) = delete;
    KVMCalendarWeeklyAdapter& operator=(const KVMCalendarWeeklyAdapter&) = delete;

    // Null detaches from the previous list.
    void setSourceModel(const std::shared_ptr<acd::Model>& source);
    // `refresh` runs while `view` lives. A view and its reload in place of
    // a `weeklyVC` property: the week and the month view share this one
    // adapter class, and nothing reads the view back.
    void setView(QObject* view, std::function<void()> refresh);
    QList<WANCalendarInstance> calendarInstancesInRange(qint64 startTime, qint64 endTime) const;
    const std::shared_ptr<KVMCalendarRangeAdapterImp>& imp() const { return imp_; }

private:
    std::shared_ptr<KVMCalendarRangeAdapterImp> imp_;
};

// The month view's adapter has the very same shape.
using KVMCalendarMonthlyAdapter = KVMCalendarWeeklyAdapter;
using KVMCalendarWeeklyUpdateAdapterImp = KVMCalendarRangeAdapterImp;
using KVMCalendarMonthlyUpdateAdapterImp = KVMCalendarRangeAdapterImp;

}  // namespace calendarui
