/*
 * Passes the change notices of an occurrence list on to one view and scans that list for a time
 * range. The weekly adapter forwards to a shared imp, which observes the source model and holds
 * the refresh callback.
 */
#include "UI/Calendar/Grid/calendar_range_adapter.h"

#include "UI/Calendar/Shared/calendar_sql_model_cache.h"

namespace calendarui {

// For [100, 200), 50 to 100 is out because its end is not after 100, while 100 to 100 is kept by
// the second test alone.
bool inRange(qint64 start, qint64 end, qint64 a, qint64 b) { return (end > a && start < b) || start == a; }

KVMCalendarRangeAdapterImp::~KVMCalendarRangeAdapterImp() = default;

void KVMCalendarRangeAdapterImp::setRefresh(QObject* view, std::function<void()> refresh) {
    view_ = view;
    // Tells a view that has died from none given: without a view, refresh_ still runs.
    hasView_ = view != nullptr;
    refresh_ = std::move(refresh);
}

void KVMCalendarRangeAdapterImp::notify() {
    // A view that is gone hears nothing.
    if (!refresh_ || (hasView_ && !view_)) return;
    refresh_();
}

QList<WANCalendarInstance> KVMCalendarRangeAdapterImp::instancesInRange(qint64 a, qint64 b) const {
    QList<WANCalendarInstance> found;
    if (!source_ || source_->numberOfSections() == 0) return found;
    const uint32_t n = source_->numberOfRowsInSection(0);
    for (uint32_t i = 0; i < n; ++i) {
        const WANCalendarInstance row = instanceOf(source_->objectAtACDIP(makeACDIP(0, i)));
        if (row.isNull()) continue;
        if (inRange(row.startTime(), row.endTime(), a, b)) found.push_back(row);
    }
    return found;
}

KVMCalendarWeeklyAdapter::KVMCalendarWeeklyAdapter() : imp_(std::make_shared<KVMCalendarRangeAdapterImp>()) {}

KVMCalendarWeeklyAdapter::~KVMCalendarWeeklyAdapter() {
    // The callback goes first, so nothing raised while detaching reaches the view; imp() may have
    // handed out owners that outlive this adapter.
    imp_->setRefresh(nullptr, {});
    if (imp_->sourceModel()) imp_->setSourceModel(nullptr);
}

void KVMCalendarWeeklyAdapter::setSourceModel(const std::shared_ptr<acd::Model>& source) { imp_->setSourceModel(source); }

void KVMCalendarWeeklyAdapter::setView(QObject* view, std::function<void()> refresh) {
    imp_->setRefresh(view, std::move(refresh));
}

QList<WANCalendarInstance> KVMCalendarWeeklyAdapter::calendarInstancesInRange(qint64 startTime, qint64 endTime) const {
    return imp_->instancesInRange(startTime, endTime);
}

}  // namespace calendarui
