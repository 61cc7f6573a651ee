/*
 * Builds the title header and the scroll area around a conversation's table. The header creates
 * its children once in its constructor and places them by hand on each resize, with no layout
 * involved. The scroll area hands its table to Qt's ownership and keeps only a guarded pointer to
 * it.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_session_detail_views.h"

#include <QFrame>

#include "UI/Components/Common/kvm_ui_configuration.h"

namespace {

constexpr int kTitleLeft = 20;
const QColor kSeparatorColor(221, 221, 221);

QWidget* colouredView(QWidget* parent, const QColor& color) {
    auto* view = new QWidget(parent);
    // A plain child widget doesn't paint its Window colour by itself; without this the palette set
    // below would not show.
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, color);
    view->setPalette(p);
    return view;
}

}  // namespace

KVMSessionDetailHeaderView::KVMSessionDetailHeaderView(QWidget* parent)
    : KVMMoveableView(parent),
      background_(colouredView(this, Qt::white)),
      titleView_(new QLabel(this)),
      // The line along the bottom edge: half a point on a doubled screen,
      // one pixel here.
      seperatorView_(colouredView(this, kSeparatorColor)) {
    KVMUIConfiguration::shared().formatTextField(titleView_, 8);
    titleView_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleView_->setCursor(Qt::IBeamCursor);
    background_->lower();
    resize(sizeHint());
}

KVMSessionDetailHeaderView* KVMSessionDetailHeaderView::loadFromNib(QWidget* parent) {
    return new KVMSessionDetailHeaderView(parent);
}

void KVMSessionDetailHeaderView::setSessionTitle(const QString& title) {
    sessionTitle_ = title;
    titleView_->setText(title);
    titleView_->setToolTip(title);
}

void KVMSessionDetailHeaderView::resizeEvent(QResizeEvent* event) {
    KVMMoveableView::resizeEvent(event);
    background_->setGeometry(rect());
    const int lineHeight = titleView_->sizeHint().height();
    // At 640 by 56 with a 16-pixel line, the title sits at (20, 20) and is 600 wide; below 40
    // wide, the clamp keeps the width at zero.
    titleView_->setGeometry(kTitleLeft, (height() - lineHeight) / 2, std::max(0, width() - 2 * kTitleLeft),
                            lineHeight);
    seperatorView_->setGeometry(0, height() - 1, width(), 1);
}

KVMSessionDetailView::KVMSessionDetailView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

KVMSessionDetailView* KVMSessionDetailView::loadFromNib(QWidget* parent) { return new KVMSessionDetailView(parent); }

void KVMSessionDetailView::setTableView(QWidget* table) {
    tableView_ = table;
    // QScrollArea deletes the table it held before, so pointers to a replaced table must not be
    // kept.
    setWidget(table);
}
