// The mails of one business conversation (a conversation whose `bizType` is
// not 0) as a compact live list: one 64 px row per mail with the avatar, the
// sender and the subject, newest first. The list follows the core's live
// list, so mails that join or leave the business conversation appear and
// disappear without a reload. GUI thread. It is the business conversation's
// whole screen: a list view, with no controller of its own to speak of.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

#include "UI/Mail/Session/row_photos.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_session.h"

namespace acd {
class Model;
class FilterSortProxyModel;
}  // namespace acd

namespace kvm {

// Draws a folded row from a view model made afresh for each drawing: the
// rows are few and the list shows the current record.
class FoldedBizSessionDelegate final : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kGroupRowHeight = 1;
    static constexpr int kAvatarSide = 36;
    // `view` repaints when a sender's picture arrives.
    explicit FoldedBizSessionDelegate(QAbstractItemView* view = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    RowPhotos* photos_;
};

class FoldedBizSessionList final : public QListView {
public:
    // The live list of the business conversation's mails; the default asks
    // the mail module for the first account. Null: an empty list.
    using SourceFactory = std::function<std::shared_ptr<acd::Model>(const WANSession& bizSession)>;

    explicit FoldedBizSessionList(WANSession bizSession, SourceFactory source = {}, QWidget* parent = nullptr);
    ~FoldedBizSessionList() override;

    const WANSession& bizSession() const { return bizSession_; }
    bridge::ACDItemModel* rows() const { return rows_.get(); }

private:
    void setupDataSource(const SourceFactory& source);

    WANSession bizSession_;
    // The mail module's own model, kept for its live list.
    std::unique_ptr<QObject> holder_;
    std::shared_ptr<acd::Model> live_;
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    std::unique_ptr<bridge::ACDItemModel> rows_;
    std::unique_ptr<FoldedBizSessionDelegate> delegate_;
};

}  // namespace kvm
