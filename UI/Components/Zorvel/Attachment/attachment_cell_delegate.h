// Paints the attachment strip's cells: chips (style 0, 40 px high) or
// tiles (style 1, 48 px), each with the file-type icon, the file name and
// its size, a progress bar while a transfer runs, the failure text of an
// upload, and the selected look. Widths follow the texts; fonts and
// metrics are made once per style. GUI thread.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

namespace kvm::attachment {

class AttachmentCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AttachmentCellDelegate(QObject* parent);

    void setStyle(qint64 style);
    void setEditable(bool editable) { editable_ = editable; }
    QSize itemSize() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The type icon of an extension at a size: the named image of its
    // kind, else one drawn here (a page with the type's label).
    static QImage typeIcon(const QString& extension, int size);

private:
    int iconSize() const { return style_ == 1 ? 32 : 24; }
    // The line under the name: the size, and in the wide tile the expiry.
    QString sizeLine(const QModelIndex& index) const;

    qint64 style_ = 0;
    bool editable_ = false;
    QFont nameFont_;
    QFont sizeFont_;
};

}  // namespace kvm::attachment
