/*
 * Shows the calendar folders as a list of fixed size whose model rows stand in the order of
 * `folders_`. The constructor does the whole setup: it fills the model with names and colours,
 * marks the chosen row, and then connects the signal that hands a picked folder to
 * `chooseFolderBlock`. The delegate reads the colour back from the decoration role and paints it
 * as a swatch left of the name.
 */
#include "UI/Calendar/Editor/calendar_folder_chooser.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/folder_display_rules.h"

namespace kvm {

void FolderSwatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QColor swatch = index.data(Qt::DecorationRole).value<QColor>();
    // initStyleOption has turned the decoration colour into an icon; it is dropped here, or the
    // style would draw it as well as the swatch painted below.
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    // The item under the pointer, or chosen from the keyboard, is filled
    // with (238, 238, 238), as the folder menu's item views are; the
    // style's own highlight is left out.
    if (opt.state & (QStyle::State_MouseOver | QStyle::State_Selected)) painter->fillRect(option.rect, QColor(238, 238, 238));
    opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_HasFocus);
    // Room for the swatch: 6 before it, its own 12 and 4 after it. sizeHint adds the same 22 to
    // the width.
    opt.rect.adjust(22, 0, 0, 0);
    opt.palette.setColor(QPalette::Text, KVMUIConfiguration::shared().t12Color());
    QStyledItemDelegate::paint(painter, opt, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(swatch.isValid() ? swatch : QColor(58, 145, 252));
    // The swatch's corners are rounded by 6, as on the editor's folder.
    painter->drawRoundedRect(QRectF(option.rect.left() + 6, option.rect.center().y() - 6, 12, 12), 6, 6);
    painter->restore();
}

QSize FolderSwatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(size.width() + 22, std::max(size.height(), 27));
}

CalendarFolderChooser::CalendarFolderChooser(QList<WANFolder> folders, quint64 selectedFolderRID, QWidget* parent)
    : QListView(parent), folders_(std::move(folders)) {
    setAccessibleName(localized(QStringLiteral("calendar.folder.title")));
    setItemDelegate(new FolderSwatchDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setFixedSize(sizeFor(int(folders_.size())));
    for (const WANFolder& folder : folders_) {
        auto* item = new QStandardItem(mailsession::calendarFolderName(folder));
        item->setData(mailsession::FolderColorCache::shared().bkColorForFolderRID(folder.rid()), Qt::DecorationRole);
        item->setData(mailsession::calendarFolderName(folder), Qt::AccessibleTextRole);
        model_.appendRow(item);
    }
    // The view gets its selection model from setModel, so marking the row and connecting to the
    // selection must both come after it.
    setModel(&model_);
    for (int row = 0; row < folders_.size(); ++row) {
        if (folders_[row].rid() == selectedFolderRID) {
            selectionModel()->select(model_.index(row, 0), QItemSelectionModel::ClearAndSelect);
        }
    }
    // Heard only from here on: the chosen folder's mark is no choice.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        // A selection that is merely cleared also arrives here, with nothing newly selected; it is
        // not a choice.
        if (selected.indexes().isEmpty()) return;
        const int row = selected.indexes().first().row();
        if (row >= 0 && row < folders_.size() && chooseFolderBlock) chooseFolderBlock(folders_[row]);
    });
}

}  // namespace kvm
