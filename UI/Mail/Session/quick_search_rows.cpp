/*
 * Sizes and paints the rows of a list that mixes group headings with results made of an icon, a
 * title and an optional second line. Both sizeHint and paint read the group role first and then
 * the detail text, so a row's height fits the layout drawn in it; a change to one choice must be
 * made in the other.
 */
#include "UI/Mail/Session/quick_search_rows.h"

#include <QIcon>
#include <QPainter>

#include "UI/Components/Common/kvm_table_row_view.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace kvm {

namespace {

// Every row's view: a light grey selection filling the whole row, no
// separator. The title is drawn over it unchanged.
const KVMTableRowView& rowView() {
    static const KVMTableRowView view(QColor(238, 238, 238), 0.0, 0.0, 0);
    return view;
}

}  // namespace

// Role 0 stands for no second line. It is also the value of Qt::DisplayRole, so without the test
// the title would be repeated as its own detail.
QString KVMSpotlightRowDelegate::detailOf(const QModelIndex& index) const {
    return detailRole_ != 0 ? index.data(detailRole_).toString() : QString();
}

QSize KVMSpotlightRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The group test wins over the detail, so a heading keeps its height even if its index also
    // has detail text. The cast drops any fraction of the height.
    const bool group = index.data(groupRole_).toBool();
    const double height = group                      ? groupCellViewHeight()
                          : detailOf(index).isEmpty() ? resultCellViewHeight()
                                                      : detailedResultCellViewHeight();
    return QSize(option.rect.width(), static_cast<int>(height));
}

void KVMSpotlightRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const KVMUIConfiguration& style = KVMUIConfiguration::shared();
    const QRect rect = option.rect;
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->save();
    // Headings ignore the selected state, and their title is not elided as a result's is.
    if (index.data(groupRole_).toBool()) {
        painter->fillRect(rect, style.t10Color());
        painter->setFont(style.m12Font());
        painter->setPen(style.t4Color());
        painter->drawText(rect.adjusted(12, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    } else {
        // Background, selection and content go down in this order, as each would cover what was
        // painted before it.
        rowView().drawBackground(*painter, rect, rect);
        if (option.state & QStyle::State_Selected) rowView().drawSelection(*painter, rect, false);
        const QRect iconRect(rect.left() + 12, rect.center().y() - 9, 18, 18);
        const QVariant decoration = index.data(Qt::DecorationRole);
        // An image is scaled to the 18-pixel square. With neither an icon nor an image the square
        // stays blank and the text keeps its place, so titles line up.
        if (decoration.canConvert<QIcon>()) {
            decoration.value<QIcon>().paint(painter, iconRect);
        } else if (decoration.canConvert<QImage>()) {
            painter->drawImage(iconRect, decoration.value<QImage>());
        }
        const QFont font = style.r13Font();
        const QString detail = detailOf(index);
        // In a 300-pixel row at left 0 the icon ends at 29, the text starts at 39 and its width is
        // 250, which leaves 11 pixels free on the right.
        const int left = iconRect.right() + 10;
        const int width = rect.right() - iconRect.right() - 20;
        // With a second line the title takes the upper half.
        const QRect textRect = detail.isEmpty() ? QRect(left, rect.top(), width, rect.height())
                                                : QRect(left, rect.top() + 4, width, rect.height() / 2 - 2);
        painter->setFont(font);
        painter->setPen(style.t3Color());
        painter->drawText(textRect, Qt::AlignLeft | (detail.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom) |
                                        Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, textRect.width()));
        if (!detail.isEmpty()) {
            const QFont small = style.r12Font();
            // The two lines meet without overlapping: in a 44-pixel row the title takes 4 to 23,
            // aligned to its bottom, and the detail 24 to 39, aligned to its top, with four pixels
            // left below.
            const QRect detailRect(left, rect.top() + rect.height() / 2 + 2, width, rect.height() / 2 - 6);
            painter->setFont(small);
            painter->setPen(style.t4Color());
            painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              QFontMetrics(small).elidedText(detail, Qt::ElideRight, detailRect.width()));
        }
    }
    painter->restore();
}

}  // namespace kvm
