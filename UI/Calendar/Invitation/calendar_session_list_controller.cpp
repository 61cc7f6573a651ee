#include "UI/Calendar/Invitation/calendar_session_list_controller.h"

#include <algorithm>
#include <cmath>

#include "acd/filter_sort_proxy_model.h"
#include "acd/list_model.h"
#include "acd/model_delegate.h"
#include "bridge/foundation/class_registry.h"

namespace kvm::calendar {

namespace {

constexpr qint32 kCalendarBizType = 1;

WANSession sessionOfVariant(const acd::ACDVariant& value) {
    const QVariant ui = ACDVariantUiConvertor::toUi(value);
    return ui.canConvert<WANSession>() ? ui.value<WANSession>() : WANSession();
}

}  // namespace

CardAnswerControls cardAnswerControls(bool canResponse, bool isExpired, int responseStatus) {
    if (!canResponse || isExpired) return CardAnswerControls::None;
    return responseStatus != 0 ? CardAnswerControls::PopUp : CardAnswerControls::Buttons;
}

// Any change of the list lays every row out again: rows come and go at the
// top (a new invitation), and the cards belong to rows, not conversations.
// A delta that changes no row is no change: the live list sends one for
// every write to the conversations that touched none of its rows (each page
// of a folder's sync), and binding every card again for it costs "main"
// about 10 ms a time.
class CalendarSessionListController::Adapter final : public acd::ModelDelegate {
public:
    explicit Adapter(CalendarSessionListView& view) : view_(&view) {}
    void detach() { view_ = nullptr; }
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta& delta) override {
        if (view_ && !delta.empty()) view_->reloadAllRows();
    }
    void acdModelReset(acd::Model*) override {
        if (view_) view_->reloadAllRows();
    }

private:
    CalendarSessionListView* view_;
};

CalendarSessionListController::CalendarSessionListController(CalendarSessionListView& view) : view_(view) {}

CalendarSessionListController::~CalendarSessionListController() {
    if (adapter_) {
        adapter_->detach();
        if (proxy_) proxy_->removeDelegate(adapter_);
    }
}

void CalendarSessionListController::setModel(const std::shared_ptr<acd::Model>& model, std::shared_ptr<void> keep) {
    if (adapter_) {
        adapter_->detach();
        if (proxy_) proxy_->removeDelegate(adapter_);
    }
    auto proxy = acd::FilterSortProxyModel::create(model ? model : std::make_shared<acd::ListModel>());
    proxy->setFilterFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        const WANSession session = sessionOfVariant(object);
        return !session.isNull() && session.bizType() == kCalendarBizType && !session.bizKey().isEmpty();
    });
    // "sendDate:0": newest first.
    proxy->setSortFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& a, const acd::ACDVariant& b) {
        const qint64 left = sessionOfVariant(a).sendDate();
        const qint64 right = sessionOfVariant(b).sendDate();
        return left == right ? 0 : (left > right ? -1 : 1);
    });
    proxy->reset();
    proxy_ = proxy;
    keep_ = std::move(keep);
    adapter_ = std::make_shared<Adapter>(view_);
    proxy_->addDelegate(adapter_);
    heights_.clear();
    view_.reloadAllRows();
}

uint32_t CalendarSessionListController::numberOfRows() const {
    return proxy_ ? static_cast<uint32_t>(proxy_->numberOfObjects()) : 0;
}

WANSession CalendarSessionListController::sessionAtRow(uint32_t row) const {
    if (!proxy_ || row >= numberOfRows()) return WANSession();
    bool isGroupRow = false;
    const ACDIP ip = proxy_->acdipForRow(row, false, isGroupRow);
    if (isGroupRow) return WANSession();
    return sessionOfVariant(proxy_->objectAtACDIP(ip));
}

double CalendarSessionListController::heightOfRow(uint32_t row) const {
    const auto found = heights_.find(row);
    // A height of 0 is kept, but the row stays as tall as an unmeasured one.
    if (found == heights_.end() || found->second.height == 0) return kUnmeasuredHeight;
    return found->second.height;
}

double CalendarSessionListController::topOfRow(uint32_t row) const {
    double top = 0;
    const uint32_t count = std::min(row, numberOfRows());
    for (uint32_t i = 0; i < count; ++i) top += heightOfRow(i);
    return top;
}

void CalendarSessionListController::willBindRow(uint32_t row) {
    const QString id = sessionAtRow(row).isNull() ? QString() : sessionAtRow(row).sessionID();
    const auto found = heights_.find(row);
    if (found == heights_.end()) {
        heights_[row] = HeightItem{id, 0};
        return;
    }
    // A new invitation at the top moves every row down by one: the heights
    // measured for the rows' old conversations no longer fit.
    if (found->second.identify != id) {
        heights_.clear();
        heights_[row] = HeightItem{id, 0};
        view_.reloadAllRows();
    }
}

void CalendarSessionListController::cardHeightChanged(uint32_t row, double height) {
    const auto found = heights_.find(row);
    if (found != heights_.end()) {
        if (found->second.height != 0 && found->second.height == height) return;
        found->second.height = height;
    }
    view_.rowHeightChanged(row);
}

void CalendarSessionListController::responseStatusChanged() { view_.reloadAllRows(); }

void CalendarSessionListController::resetDetailCellStates() {
    heights_.clear();
    view_.reloadAllRows();
}

std::vector<uint32_t> CalendarSessionListController::liveRows(double top, double height) const {
    const uint32_t count = numberOfRows();
    std::vector<std::pair<double, uint32_t>> near;  // distance to the viewport, row
    const double bandTop = top - height;
    const double bandBottom = top + 2 * height;
    double y = 0;
    for (uint32_t row = 0; row < count; ++row) {
        const double h = heightOfRow(row);
        const double bottom = y + h;
        if (bottom > bandTop && y < bandBottom) {
            const double distance = bottom <= top ? top - bottom : (y >= top + height ? y - (top + height) : 0);
            near.emplace_back(distance, row);
        }
        if (y >= bandBottom) break;
        y = bottom;
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (near.size() > kMaxLiveCards) near.resize(kMaxLiveCards);
    std::vector<uint32_t> rows;
    for (const auto& [distance, row] : near) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace kvm::calendar
