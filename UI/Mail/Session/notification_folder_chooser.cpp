#include "UI/Mail/Session/notification_folder_chooser.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/border.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace mailsession {

namespace {
const QColor kChooserBackground(240, 240, 240);
const QColor kChooserSelected(61, 146, 253);
const QColor kChooserText(34, 34, 34);
constexpr qint64 kClearSelectionMs = 100;

WANFolder folderAt(const QModelIndex& index) {
    const QVariant object = index.data(bridge::ACDItemModel::ObjectRole);
    return object.metaType() == QMetaType::fromType<WANFolder>() ? object.value<WANFolder>() : WANFolder();
}
}  // namespace

QRect NotificationFolderDelegate::tickRect(const QRect& row, qint64 level) {
    return QRect(row.left() + 8 + 10 * static_cast<int>(level), row.center().y() - 7, 16, 16);
}

bool NotificationFolderDelegate::ticked(const WANFolder& folder) {
    return !folder.isNull() && (isInbox(folder) || folder.shouldPush());
}

void NotificationFolderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const WANFolder folder = folderAt(index);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? kChooserSelected : kChooserBackground);
    if (!folder.isNull()) {
        const QRect tick = tickRect(option.rect, folder.level());
        if (ticked(folder)) {
            painter->drawImage(tick, kvm::icon::imageWithIconName(QStringLiteral("accept"), 16, selected ? Qt::white : kChooserText));
        }
        painter->setPen(selected ? QColor(Qt::white) : kChooserText);
        painter->setFont(KVMUIConfiguration::systemFont(12));
        const QRect name(tick.right() + 1 + 2, option.rect.top(), option.rect.right() - tick.right() - 2, option.rect.height());
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, displayName(folder).value_or(QString()));
    }
    painter->restore();
}

QSize NotificationFolderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kRowHeight);
}

KVMMailFolderSubscribeSettingView::KVMMailFolderSubscribeSettingView(FolderSidebarCore& core, QWidget* parent)
    : QWidget(parent), core_(core), rows_(std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kChooserBackground);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new QListView(this);
    table_->setItemDelegate(new NotificationFolderDelegate(table_));
    table_->setModel(rows_.get());
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSpacing(0);
    table_->setUniformItemSizes(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table_);
    connect(table_, &QAbstractItemView::clicked, this, [this] { folderSelected(); });
    resize(200, 185);
}

KVMMailFolderSubscribeSettingView::~KVMMailFolderSubscribeSettingView() = default;

void KVMMailFolderSubscribeSettingView::setupAdapter() {
    auto folders = core_.folderModule();
    const auto account = core_.account();
    if (!folders || !account) return;
    auto list = folders->mailFolderModel(*account);
    if (!list || !list->sourceModel()) return;
    auto proxy = acd::FilterSortProxyModel::create(list->sourceModel());
    proxy->setSortTerms("calculatedOrder");
    proxy->setFilterFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        const QVariant row = bridge::toQVariant(object);
        if (row.metaType() != QMetaType::fromType<WANFolder>()) return false;
        const WANFolder folder = row.value<WANFolder>();
        if (folder.isLocalFolder()) return false;
        const qint64 type = folder.type();
        return type != 5 && type != 6 && type != 7 && type != 4 && type != 3;
    });
    proxy->reset();
    rows_->setSourceModel(proxy);
}

void KVMMailFolderSubscribeSettingView::folderSelected() {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const WANFolder folder = folderAt(selected.front());
    QPointer<KVMMailFolderSubscribeSettingView> self(this);
    auto clearLater = [self] {
        kvm::uiClock().schedule(kClearSelectionMs, self, [self] {
            if (self) self->table_->clearSelection();
        });
    };
    if (folder.isNull()) return;
    // The inbox always notifies.
    if (isInbox(folder)) return clearLater();
    core_.setFolderPush(folder, !folder.shouldPush(), this, [self] {
        if (self && self->selectionDidChanged_) self->selectionDidChanged_();
    });
    clearLater();
}

}  // namespace mailsession
