/*
 * Shows the mails of one business conversation as a live list of hand-painted rows. The list takes
 * its mails from the given source or, without one, from the mail module, sorts them through a
 * proxy and hands that to the item model the view displays. The delegate reads each row's record
 * from that model when it paints. The parts rest on each other in that order, so they are taken
 * down from the view's end first.
 */
#include "UI/Mail/Session/folded_biz_sessions.h"

#include <QPainter>
#include <QPainterPath>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include <QPointer>

#include "UI/Mail/Session/session_row_view_model.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/mail/wan_mail_module.h"

namespace kvm {

namespace {


// Returns the live list and moves the module's model that supplied it into `holder`, which the
// caller must keep as long as it uses the list. Null, with `holder` untouched, when there is no
// module, account or model.
std::shared_ptr<acd::Model> askMailModule(const WANSession& bizSession, std::unique_ptr<QObject>& holder) {
    auto module = WANMailModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) return nullptr;
    std::unique_ptr<WANSessionSQLModel> model = module->bizSessionSQLModel(*account, bizSession);
    if (!model) return nullptr;
    std::shared_ptr<acd::Model> live = model->imp();
    holder = std::move(model);
    return live;
}

}  // namespace

FoldedBizSessionDelegate::FoldedBizSessionDelegate(QAbstractItemView* view) : QStyledItemDelegate(view) {
    // A picture can arrive after the view has gone, so the callback holds a guarded pointer; it
    // also copes with the default null view.
    QPointer<QAbstractItemView> shown(view);
    photos_ = new RowPhotos(kAvatarSide, [shown] {
        if (shown) shown->viewport()->update();
    }, this);
}

void FoldedBizSessionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    WANSessionViewModel model(index.data(bridge::ACDItemModel::ObjectRole));
    // The answers are read only after `fill`, on a view model that lives for this one paint.
    model.fill();
    const SessionRowAnswers& a = model.answers();
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (option.state & QStyle::State_Selected) {
        // Insets top 5, left 7, bottom 5, right 12; radius 8.
        QPainterPath card;
        card.addRoundedRect(QRectF(r).adjusted(7, 5, -12, -5), 8, 8);
        painter->fillPath(card, ui.t8Color());
    }
    // In a 300 x 64 row at the origin the avatar starts at 16, 14 and ends at pixel 51, so the
    // text starts at 63 and is 299 - 16 - 63 = 220 wide. In a very narrow row the width would turn
    // negative, hence the floor of 0 below.
    const QRect avatar(r.left() + 16, r.top() + (r.height() - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    if (!a.sender.isNull()) {
        // The attendee's own picture, the letter avatar until it has come.
        const QString nick = a.sender.name().isEmpty() ? a.sender.email() : a.sender.name();
        painter->drawImage(avatar, photos_->avatar(a.sender.email(), nick));
    }
    const int left = avatar.right() + 12;
    const int width = std::max(0, r.right() - 16 - left);
    const QFont senderFont = ui.m14Font();
    const QFont subjectFont = ui.r12Font();
    painter->setFont(senderFont);
    painter->setPen(QColor::fromRgbF(0.2, 0.2, 0.2));
    // The two text lines take 12 to 32 and 34 to 52 of the 64-pixel row, which leaves 12 pixels
    // free above and below.
    painter->drawText(QRect(left, r.top() + 12, width, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(senderFont).elidedText(a.senderName, Qt::ElideRight, width));
    painter->setFont(subjectFont);
    painter->setPen(QColor(121, 121, 121));
    painter->drawText(QRect(left, r.top() + 34, width, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(subjectFont).elidedText(a.subject, Qt::ElideRight, width));
    painter->restore();
}

QSize FoldedBizSessionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kRowHeight);
}

FoldedBizSessionList::FoldedBizSessionList(WANSession bizSession, SourceFactory source, QWidget* parent)
    : QListView(parent), bizSession_(std::move(bizSession)), delegate_(std::make_unique<FoldedBizSessionDelegate>(this)) {
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    QPalette colours = palette();
    const QColor background = QColor::fromRgbF(250.0 / 255, 250.0 / 255, 250.0 / 255);
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    // The view does not own its delegate. `delegate_` does, and as a member it is destroyed before
    // the base class deletes its remaining children, so the delegate is not deleted twice even
    // though the view is also its parent.
    setItemDelegate(delegate_.get());
    setupDataSource(source);
}

FoldedBizSessionList::~FoldedBizSessionList() {
    // The view lets go of the model before it is destroyed. The proxy, the live list and its
    // holder follow in reverse order of declaration, so each outlives what reads from it.
    setModel(nullptr);
    rows_.reset();
}

void FoldedBizSessionList::setupDataSource(const SourceFactory& source) {
    // A given source replaces the mail module entirely: if it returns null the module is not
    // asked, and the item model stays without a source, which shows as an empty list.
    live_ = source ? source(bizSession_) : askMailModule(bizSession_, holder_);
    rows_ = std::make_unique<bridge::ACDItemModel>();
    if (live_) {
        // Newest first; every mail shown.
        proxy_ = acd::FilterSortProxyModel::create(live_);
        proxy_->setSortTerms("sendDate:0");
        proxy_->setFilterFunc({});
        proxy_->reset();
        rows_->setSourceModel(proxy_);
    }
    setModel(rows_.get());
}

}  // namespace kvm
