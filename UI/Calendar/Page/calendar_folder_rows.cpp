/*
 * Adds titles, check marks, colours and heights to a two-level folder model, and draws and toggles
 * the rows. KVMCalendarFolderRows is an identity proxy: it takes each folder from the source model
 * and combines it with a kept copy of the hidden set and a colour asked for at each read.
 * KVMCalendarFolderDelegate paints from those roles alone and turns a click on the box into
 * setData. That call hands the change to the owner through Source, reads the hidden set back and
 * announces the row.
 */
#include "UI/Calendar/Page/calendar_folder_rows.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "bridge/foundation/acd_item_model.h"

namespace calendarui {
namespace {

// Compared with two different values: the number a group row displays and the type of a folder.
constexpr qint32 kOwnCalendarKind = 200;

QString rowText(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

}  // namespace

KVMCalendarFolderRows::KVMCalendarFolderRows(Source source, QObject* parent)
    : QIdentityProxyModel(parent), source_(std::move(source)) {
    // Read at once, so the first paint already has the right check marks.
    readHidden();
}

// With no function set the hidden set is empty, and every folder shows as checked.
void KVMCalendarFolderRows::readHidden() { hidden_ = source_.hidden ? source_.hidden() : QSet<quint64>{}; }

WANFolder KVMCalendarFolderRows::folderAt(const QModelIndex& index) const {
    if (!index.isValid() || isGroup(index)) return {};
    // The base class is called directly because this class's own data() answers ObjectRole with
    // nothing for a folder row, and itself calls folderAt.
    return QIdentityProxyModel::data(index, bridge::ACDItemModel::ObjectRole).value<WANFolder>();
}

QModelIndex KVMCalendarFolderRows::indexOfFolder(quint64 rid) const {
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        for (int r = 0; r < rowCount(group); ++r) {
            const QModelIndex row = index(r, 0, group);
            // A row without a folder must not match, even if its rid() happens to equal the one
            // asked for.
            if (folderAt(row).rid() == rid && !folderAt(row).isNull()) return row;
        }
    }
    return {};
}

void KVMCalendarFolderRows::refreshDecorations() {
    readHidden();
    const QList<int> roles{Qt::CheckStateRole, Qt::DecorationRole, ColorRole, Qt::AccessibleDescriptionRole};
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        const int rows = rowCount(group);
        // One signal can only cover rows under the same parent, so each group gets its own. An
        // empty group is skipped, as its last row would be -1.
        if (rows > 0) emit dataChanged(index(0, 0, group), index(rows - 1, 0, group), roles);
    }
}

QVariant KVMCalendarFolderRows::data(const QModelIndex& at, int role) const {
    if (!at.isValid()) return {};
    if (isGroup(at)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The group's value is the kind of its folders.
            return QIdentityProxyModel::data(at, Qt::DisplayRole).toInt() == kOwnCalendarKind ? rowText("calendar.list.group.mycalendar")
                                                                                           : rowText("calendar.list.group.sharedcalendar");
        case Qt::SizeHintRole:
            // The first group is 30 high and later ones 41; the title is drawn at the bottom, so
            // the extra 11 pixels become a gap above it.
            return QSize(0, at.row() == 0 ? kFirstGroupHeight : kOtherGroupHeight);
        default:
            return {};
        }
    }
    const WANFolder folder = folderAt(at);
    // A row whose folder is null keeps the normal height but shows nothing.
    if (folder.isNull()) return role == Qt::SizeHintRole ? QVariant(QSize(0, kFolderHeight)) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return folder.type() == kOwnCalendarKind ? rowText("calendar.local.defaultfolderName") : folder.name();
    case FolderRidRole:
        return QVariant::fromValue<quint64>(folder.rid());
    case Qt::CheckStateRole:
        return hidden_.contains(folder.rid()) ? Qt::Unchecked : Qt::Checked;
    case ColorRole:
    case Qt::AccessibleDescriptionRole: {
        const QColor color = source_.color ? source_.color(folder.rid()) : QColor();
        // Painting falls back to gray when no valid colour is known, while the description stays
        // empty and does not name a colour that was never assigned.
        if (role == ColorRole) return color.isValid() ? color : QColor(Qt::gray);
        // The swatch's colour, for assistive tools.
        return color.isValid() ? QVariant(color.name()) : QVariant();
    }
    case Qt::SizeHintRole:
        return QSize(0, kFolderHeight);
    default:
        return {};
    }
}

bool KVMCalendarFolderRows::setData(const QModelIndex& at, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || isGroup(at)) return false;
    const WANFolder folder = folderAt(at);
    if (folder.isNull() || !source_.setChecked) return false;
    // A partially checked value counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    // Asking for the state the row already has succeeds without calling the owner or sending a
    // signal.
    if ((data(at, Qt::CheckStateRole).toInt() == Qt::Checked) == checked) return true;
    // The order matters: the owner stores the change first, then the set is read back, so the row
    // shows what was really stored. If the owner kept the old set, the check mark does not move.
    source_.setChecked(folder.rid(), checked);
    readHidden();
    emit dataChanged(at, at, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags KVMCalendarFolderRows::flags(const QModelIndex& at) const {
    if (!at.isValid()) return Qt::NoItemFlags;
    // Groups are neither selectable nor checkable; the delegate's editorEvent relies on the
    // missing checkable flag to ignore them.
    if (isGroup(at)) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// --- delegate -------------------------------------------------------------------

QRectF KVMCalendarFolderDelegate::checkBoxRect(const QRect& row) {
    // Painting and hit testing share this rectangle, so the clickable area matches the drawn
    // circle. In a row 28 high starting at 0 the box runs from 7 to 21, and from 6 to 20 across.
    constexpr qreal side = 14;
    return QRectF(row.left() + 6, row.top() + (row.height() - side) / 2, side, side);
}

void KVMCalendarFolderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const QString title = index.data(Qt::DisplayRole).toString();
    if (KVMCalendarFolderRows::isGroup(index)) {
        // The group title's text style (0) of the UI configuration.
        const QFont font = KVMUIConfiguration::shared().r12Font();
        painter->setFont(font);
        painter->setPen(QColor::fromRgbF(0.4, 0.4, 0.4));
        const QRect text = row.adjusted(4, 0, -4, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }
    if (option.state & QStyle::State_Selected) painter->fillRect(row, QColor(238, 238, 238));
    const QColor color = index.data(KVMCalendarFolderRows::ColorRole).value<QColor>();
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QRectF box = checkBoxRect(row);
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(box);
        QPainterPath tick;
        // With the box at 0,0 the tick runs from (3.5, 7) through (6, 10) to (10.5, 4).
        tick.moveTo(box.left() + 3.5, box.center().y());
        tick.lineTo(box.left() + 6, box.bottom() - 4);
        tick.lineTo(box.right() - 3.5, box.top() + 4);
        painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else {
        painter->setPen(QPen(color, 1.5));
        painter->setBrush(Qt::NoBrush);
        // The inset is half the pen's width of 1.5, so the outer edge of the ring lines up with
        // the filled circle of a checked row.
        painter->drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // The folder name's text style (1) of the UI configuration.
    const QFont font = KVMUIConfiguration::shared().r12Font();
    painter->setFont(font);
    painter->setPen(QColor::fromRgbF(0.4, 0.4, 0.4));
    // For a row 200 wide starting at 0, box.right() is 20 and row.right() is 199: the text starts
    // at 28 and is 167 wide.
    const QRect text(int(box.right()) + 8, row.top(), row.right() - int(box.right()) - 12, row.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(title, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize KVMCalendarFolderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize given = index.data(Qt::SizeHintRole).toSize();
    return QSize(option.rect.width(), given.height() > 0 ? given.height() : KVMCalendarFolderRows::kFolderHeight);
}

bool KVMCalendarFolderDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) {
    if (!(model->flags(index) & Qt::ItemIsUserCheckable)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning false leaves other clicks to the view, so a click beside the box selects the
        // row without changing its check mark.
        if (mouse->button() != Qt::LeftButton || !checkBoxRect(option.rect).contains(mouse->position())) return false;
        // The press and double-click on the box are taken so that only the
        // release toggles.
        if (event->type() != QEvent::MouseButtonRelease) return true;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    case QEvent::KeyPress:
        // The base class toggles the check through setData on Space or Select.
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    default:
        return false;
    }
}

}  // namespace calendarui
