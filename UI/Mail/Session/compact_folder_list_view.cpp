/*
 * Paints the compact rows and passes the user's input on to the controller, which takes the
 * decisions. The widget shows the controller's own row model, and the delegate works out a row's
 * look from its record at each paint or tool tip, so no look is stored here. Clicks and the
 * controller's own `selectRow` both end in the selection model's signal, which calls the
 * controller back. The controller must outlive the widget, whose destructor still uses it.
 */
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/focus_ring.h"

#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "bridge/foundation/acd_item_model.h"

namespace mailsession {

namespace {
const QColor kSelected(221, 221, 221);
const QColor kDotRed(255, 59, 48);
}  // namespace

void CompactFolderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CompactFolderRowLook look = compactRowLook(index.data(bridge::ACDItemModel::ObjectRole));
    painter->save();
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, kSelected);
    const QImage icon = compactRowIcon(look);
    // Centres the 24-pixel icon: in a 40-pixel row starting at y 0 the integer centre is 19, so
    // the icon begins at 8 and leaves 8 pixels above and below.
    const QRect iconRect(option.rect.center().x() - 11, option.rect.center().y() - 11, 24, 24);
    if (!icon.isNull()) painter->drawImage(iconRect, icon);
    if (look.dot) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(kDotRed);
        painter->setBrush(kDotRed);
        // The dot overhangs the icon's corner: with the icon's left edge at 8, `right()` is 31 and
        // the dot spans 28 to 35, three pixels past the icon, and starts two pixels above it.
        painter->drawEllipse(QRectF(iconRect.right() - 3, iconRect.top() - 2, 7, 7));
    }
    painter->restore();
}

QSize CompactFolderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), CompactFolderListController::kRowHeight);
}

bool CompactFolderDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem&,
                                      const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return false;
    const QString name = compactRowLook(index.data(bridge::ACDItemModel::ObjectRole)).displayName;
    // An empty name makes Qt hide a tip that is still showing, so an unnamed row does not keep its
    // neighbour's.
    QToolTip::showText(event->globalPos(), name, view);
    return true;
}

CompactFolderListWidget::CompactFolderListWidget(CompactFolderListController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // Without this Qt would not fill the widget with the palette's white.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    compose_ = new KVMButton1(this);
    KVMUIConfiguration::shared().formatButton(compose_, 0);
    // Set after `formatButton`, so these values are the last ones written. Eight pixels on each
    // side of the 40 x 32 button leave 24 x 16, just high enough for the 16-pixel pencil.
    compose_->imagePadding = QMarginsF(8, 8, 8, 8);
    compose_->titlePadding = QMarginsF(0, 0, 0, 0);
    installFocusRing(compose_);
    compose_->setFixedSize(40, 32);
    // The narrow list's compose button has no room for its title: the
    // pencil says what it does.
    compose_->setImage(kvm::icon::imageWithIconName(QStringLiteral("edit"), 16, Qt::white));
    compose_->setToolTip(kvm::localized(QStringLiteral("mail.compose")));
    connect(compose_, &QAbstractButton::clicked, this, [this] { controller_.onCreateNew(); });
    layout->addWidget(compose_, 0, Qt::AlignHCenter);
    list_ = new QListView(this);
    list_->setItemDelegate(new CompactFolderDelegate(list_));
    list_->setModel(controller_.rows());
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    layout->addWidget(list_, 1);
    // Must follow `setModel`, which gives the list a new selection model; a connection made
    // earlier would listen to the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { controller_.tableViewSelectionDidChange(); });
    // Comes last, because the controller may call back as soon as it has a view, and those calls
    // need `list_` and its selection model.
    controller_.setView(this);
    controller_.viewDidLoad();
}

// The delayed default selection may still be pending; with the view cleared it returns without
// touching this widget.
CompactFolderListWidget::~CompactFolderListWidget() { controller_.setView(nullptr); }

int CompactFolderListWidget::selectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CompactFolderListWidget::selectRow(int row) {
    const QModelIndex index = controller_.rows()->index(row, 0);
    // A row outside the model gives an invalid index and changes nothing. Setting the current
    // index along with the selection lets the arrow keys continue from this row.
    if (index.isValid()) list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void CompactFolderListWidget::reloadRows() {
    list_->doItemsLayout();
    list_->viewport()->update();
}

}  // namespace mailsession
