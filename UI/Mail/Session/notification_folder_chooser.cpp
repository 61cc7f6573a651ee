/*
 * Lists an account's folders in a flat table and switches a folder's push flag when its row is
 * clicked. setupAdapter sends the folder list through a sorting filter into a sectioned model,
 * which DividedRows flattens into plain rows with a divider ahead of each section. The delegate
 * reads the folder back out of a row to size and paint it, and a click hands the opposite flag to
 * the core. The table is not touched by the click itself: a new tick shows once the models report
 * changed data.
 */
#include "UI/Mail/Session/notification_folder_chooser.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <vector>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "Infrastructure/Category/nsstring_wanex.h"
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
// How long a clicked row stays highlighted before folderSelected's timer clears the selection.
constexpr qint64 kClearSelectionMs = 100;

// The type is compared exactly, so a divider, whose data is an invalid QVariant, comes back as a
// null folder. Callers test isNull() to tell the two kinds of row apart.
WANFolder folderAt(const QModelIndex& index) {
    const QVariant object = index.data(bridge::ACDItemModel::ObjectRole);
    return object.metaType() == QMetaType::fromType<WANFolder>() ? object.value<WANFolder>() : WANFolder();
}

// The sections of the folder list laid out one after another, each behind
// a divider row that holds no folder and cannot be selected. A change of
// the rows' number or order is taken as a reload; a changed folder is
// redrawn in place, so a tick follows its row without losing the
// selection.
class DividedRows : public QAbstractListModel {
public:
    explicit DividedRows(QAbstractItemModel& sections) : sections_(sections) {
        rebuild();
        // The source signals arrive after the change, so rebuild() reads the new counts. It runs
        // between begin and end of the reset because views must not use old indexes against the
        // new rows_.
        const auto reload = [this] {
            beginResetModel();
            rebuild();
            endResetModel();
        };
        connect(&sections_, &QAbstractItemModel::modelReset, this, reload);
        connect(&sections_, &QAbstractItemModel::layoutChanged, this, reload);
        connect(&sections_, &QAbstractItemModel::rowsInserted, this, reload);
        connect(&sections_, &QAbstractItemModel::rowsRemoved, this, reload);
        connect(&sections_, &QAbstractItemModel::rowsMoved, this, reload);
        connect(&sections_, &QAbstractItemModel::dataChanged, this, [this] {
            // The signal covers the whole table, since a changed source index is not mapped back
            // to its flat row. With no rows there is no valid index to send.
            if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
        });
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const QModelIndex source = sourceOf(index);
        return source.isValid() ? source.data(role) : QVariant();
    }
    // A divider gets no flags at all. The delegate's sizeHint relies on this to recognise it.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return sourceOf(index).isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    struct Row {
        int section;
        int row;  // -1: the section's divider
    };
    // Two sections with two and one folders give five rows: {0,-1}, {0,0}, {0,1}, {1,-1}, {1,0}.
    // An empty section still adds its divider.
    void rebuild() {
        rows_.clear();
        for (int s = 0; s < sections_.rowCount(); ++s) {
            rows_.push_back({s, -1});
            const int count = sections_.rowCount(sections_.index(s, 0));
            for (int r = 0; r < count; ++r) rows_.push_back({s, r});
        }
    }
    // Maps a flat row to the folder's index under its section; in the example of rebuild(), flat
    // row 4 leads to row 0 of section 1. Dividers and rows past the end give an invalid index,
    // which data() and flags() turn into an empty row.
    QModelIndex sourceOf(const QModelIndex& index) const {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        const Row& row = rows_[static_cast<size_t>(index.row())];
        if (row.row < 0) return {};
        return sections_.index(row.row, 0, sections_.index(row.section, 0));
    }

    QAbstractItemModel& sections_;
    std::vector<Row> rows_;
};
}  // namespace

// At level 2 the tick starts 28 pixels from the row's left edge. In an 18-pixel row at top 0 the
// centre is 8, so the tick covers 1 to 16 and leaves one pixel free above and below.
QRect NotificationFolderDelegate::tickRect(const QRect& row, qint64 level) {
    return QRect(row.left() + 8 + 10 * static_cast<int>(level), row.center().y() - 7, 16, 16);
}

QImage NotificationFolderDelegate::tickImage(bool selected) {
    return kvm::string::namedImage(selected ? QStringLiteral("selected-indicator-highlighted")
                                            : QStringLiteral("selected-indicator-normal"));
}

// The inbox counts as ticked whatever its stored flag says, matching folderSelected, which never
// switches it.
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
            painter->drawImage(tick, tickImage(selected));
        }
        painter->setPen(selected ? QColor(Qt::white) : kChooserText);
        painter->setFont(KVMUIConfiguration::systemFont(12));
        // Starts two pixels after the tick and ends on the row's right edge: in a 200-pixel row at
        // level 0 the tick ends at 23 and the name fills 26 to 199. A deeper level narrows the
        // name by 10 pixels.
        const QRect name(tick.right() + 1 + 2, option.rect.top(), option.rect.right() - tick.right() - 2, option.rect.height());
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, displayName(folder).value_or(QString()));
    }
    painter->restore();
}

QSize NotificationFolderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool divider = !(index.flags() & Qt::ItemIsSelectable);
    return QSize(option.rect.width(), divider ? kDividerHeight : kRowHeight);
}

// rows_ keeps a reference to *sections_, so sections_ has to be declared first: it is then built
// before rows_ and destroyed after it. The view does not take ownership of the model passed to
// setModel.
KVMMailFolderSubscribeSettingView::KVMMailFolderSubscribeSettingView(FolderSidebarCore& core, QWidget* parent)
    : QWidget(parent),
      core_(core),
      sections_(std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Sections)),
      rows_(std::make_unique<DividedRows>(*sections_)) {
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
    // The table is clear: the view's grey shows below the last row.
    table_->setPalette(palette);
    table_->viewport()->setAutoFillBackground(false);
    table_->setSpacing(0);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table_);
    connect(table_, &QAbstractItemView::clicked, this, [this] { folderSelected(); });
    resize(200, 185);
}

// Defined here because the header only forward-declares ACDItemModel, and unique_ptr needs the
// complete type to delete it.
KVMMailFolderSubscribeSettingView::~KVMMailFolderSubscribeSettingView() = default;

// Needs the core to have its folder module and account already. If either or the folder list is
// absent, it returns with no source set and the table stays empty.
void KVMMailFolderSubscribeSettingView::setupAdapter() {
    auto folders = core_.folderModule();
    const auto account = core_.account();
    if (!folders || !account) return;
    auto list = folders->mailFolderModel(*account);
    if (!list || !list->sourceModel()) return;
    auto proxy = acd::FilterSortProxyModel::create(list->sourceModel());
    proxy->setSortTerms("calculatedOrder");
    // Rows that hold no folder are refused before value() is called, as it would otherwise yield a
    // null folder. Local folders are dropped whatever their type, and types 3 to 7 are dropped for
    // the rest.
    proxy->setFilterFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        const QVariant row = bridge::toQVariant(object);
        if (row.metaType() != QMetaType::fromType<WANFolder>()) return false;
        const WANFolder folder = row.value<WANFolder>();
        if (folder.isLocalFolder()) return false;
        const qint64 type = folder.type();
        return type != 5 && type != 6 && type != 7 && type != 4 && type != 3;
    });
    proxy->reset();
    sections_->setSourceModel(proxy);
}

void KVMMailFolderSubscribeSettingView::folderSelected() {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const WANFolder folder = folderAt(selected.front());
    QPointer<KVMMailFolderSubscribeSettingView> self(this);
    // Shared by the inbox and the switched folders, so both give the same brief highlight. The
    // page may be closed within the delay, hence the weak pointer and the check before table_ is
    // used.
    auto clearLater = [self] {
        kvm::uiClock().schedule(kClearSelectionMs, self, [self] {
            if (self) self->table_->clearSelection();
        });
    };
    if (folder.isNull()) return;
    // The inbox always notifies.
    if (isInbox(folder)) return clearLater();
    // The new value is the opposite of the flag in the row's folder at the time of the click. The
    // callback checks the hook too, because calling an empty std::function throws.
    core_.setFolderPush(folder, !folder.shouldPush(), this, [self] {
        if (self && self->selectionDidChanged_) self->selectionDidChanged_();
    });
    clearLater();
}

}  // namespace mailsession
