// The decisions of the calendar conversation's list of invitation cards:
// which conversations it lists (the business conversation's children with
// `bizType` 1 and a `bizKey`, newest first), the rows' heights (400 until a
// card has measured itself), the reset when a row now shows another
// conversation, the reload after an answer, and which rows hold a live card.
//
// Cards hold live web views, so only the rows in and near the viewport (a
// screen above and below, at most `kMaxLiveCards`) keep one; a row leaving
// that band loses its card, keeps its measured height, and is bound and
// loaded again when it returns.
//
// It holds no widget: it drives a `CalendarSessionListView`. GUI thread,
// like the list's deliveries.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "acd/model.h"
#include "bridge/records/wan_session.h"

namespace acd {
class FilterSortProxyModel;
}

namespace kvm::calendar {

// Which answer controls a card shows: none for one's own or an ended
// invitation, the pop-up once answered, else the three buttons.
enum class CardAnswerControls { None, Buttons, PopUp };
CardAnswerControls cardAnswerControls(bool canResponse, bool isExpired, int responseStatus);

class CalendarSessionListView {
public:
    virtual ~CalendarSessionListView() = default;
    // Every row again: positions, heights and the cards' bindings.
    virtual void reloadAllRows() = 0;
    virtual void rowHeightChanged(uint32_t row) = 0;
};

class CalendarSessionListController {
public:
    static constexpr double kUnmeasuredHeight = 400;
    static constexpr size_t kMaxLiveCards = 24;

    explicit CalendarSessionListController(CalendarSessionListView& view);
    ~CalendarSessionListController();
    CalendarSessionListController(const CalendarSessionListController&) = delete;
    CalendarSessionListController& operator=(const CalendarSessionListController&) = delete;

    // The business conversation's children (`bizSessionSQLModel`); `keep`
    // holds what must live as long as the list.
    void setModel(const std::shared_ptr<acd::Model>& model, std::shared_ptr<void> keep = nullptr);

    uint32_t numberOfRows() const;
    WANSession sessionAtRow(uint32_t row) const;
    double heightOfRow(uint32_t row) const;
    double topOfRow(uint32_t row) const;
    double totalHeight() const { return topOfRow(numberOfRows()); }

    // A card is bound at the row: a row that now shows another conversation
    // than when its height was measured forgets every height once.
    void willBindRow(uint32_t row);
    // A card measured itself; a repeated height changes nothing.
    void cardHeightChanged(uint32_t row, double height);
    // An answer went through: every card is bound again.
    void responseStatusChanged();
    // Forgets every height and binds every row again.
    void resetDetailCellStates();

    // The rows that keep a live card for a viewport at `top`, `height` high:
    // those within a screen above and below, at most `kMaxLiveCards`, the
    // rows nearest the viewport first.
    std::vector<uint32_t> liveRows(double top, double height) const;

private:
    class Adapter;
    struct HeightItem {
        QString identify;
        double height = 0;
    };

    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    std::shared_ptr<void> keep_;
    std::shared_ptr<Adapter> adapter_;
    CalendarSessionListView& view_;
    std::map<uint32_t, HeightItem> heights_;
};

}  // namespace kvm::calendar
