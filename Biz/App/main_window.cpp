#include "Biz/App/main_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>

#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"

namespace biz {

namespace {

constexpr int kMargin = 8;

class FolderDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        const auto folder = index.data(bridge::ACDItemModel::ObjectRole).value<WANFolder>();
        if (folder.isNull()) return;
        const QRect area = option.rect.adjusted(kMargin, 0, -kMargin, 0);
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        QString count;
        if (folder.unreadCount() > 0) count = QString::number(folder.unreadCount());
        const int countWidth = count.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(count) + kMargin;
        const QString name = option.fontMetrics.elidedText(folder.name(), Qt::ElideRight, area.width() - countWidth);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, name);
        if (!count.isEmpty()) painter->drawText(area, Qt::AlignVCenter | Qt::AlignRight, count);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {160, option.fontMetrics.height() + 2 * kMargin};
    }
};

class MailDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        const auto mail = index.data(bridge::ACDItemModel::ObjectRole).value<WANMail>();
        if (mail.isNull()) return;
        const QRect area = option.rect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
        const int line = option.fontMetrics.height();
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        QFont font = option.font;
        font.setBold(!mail.isRead());
        painter->setFont(font);
        const QFontMetrics metrics(font);
        const QString date = QDateTime::fromSecsSinceEpoch(mail.sendDate()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const int dateWidth = metrics.horizontalAdvance(date) + kMargin;
        const QRect top(area.left(), area.top(), area.width(), line);
        const auto from = mail.from().value<WANAttendee>();
        QString sender = from.isNull() ? QString() : from.name();
        if (sender.isEmpty() && !from.isNull()) sender = from.email();
        painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(sender, Qt::ElideRight, area.width() - dateWidth));
        painter->drawText(top, Qt::AlignRight | Qt::AlignVCenter, date);
        const QRect bottom(area.left(), area.top() + line + 2, area.width(), line);
        const QString subject = mail.subject().isEmpty() ? QStringLiteral("(no subject)") : mail.subject();
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(subject, Qt::ElideRight, area.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {320, 2 * option.fontMetrics.height() + 2 + kMargin};
    }
};

QListView* makeList(QWidget* parent, QStyledItemDelegate* delegate) {
    auto* list = new QListView(parent);
    list->setUniformItemSizes(true);
    list->setItemDelegate(delegate);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

}  // namespace

MainWindow::MainWindow(const QString& account, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quenrak - ") + account);
    auto* splitter = new QSplitter(this);
    folders_ = makeList(splitter, new FolderDelegate(this));
    folders_->setObjectName(QStringLiteral("folders"));
    inbox_ = makeList(splitter, new MailDelegate(this));
    inbox_->setObjectName(QStringLiteral("inbox"));
    splitter->addWidget(folders_);
    splitter->addWidget(inbox_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 580});
    setCentralWidget(splitter);
    statusBar()->showMessage(account);
    resize(960, 600);
}

void MainWindow::setFolderModel(QAbstractItemModel* model) {
    model->setParent(this);
    folders_->setModel(model);
    // Until the sidebar names the local folders (unread, flagged, outbox,
    // ...), this window lists the folders the service keeps.
    const auto hideLocal = [this, model] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto folder = model->index(row, 0).data(bridge::ACDItemModel::ObjectRole).value<WANFolder>();
            folders_->setRowHidden(row, !folder.isNull() && folder.isLocalFolder());
        }
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, hideLocal);
    connect(model, &QAbstractItemModel::modelReset, this, hideLocal);
    connect(model, &QAbstractItemModel::rowsRemoved, this, hideLocal);
    connect(model, &QAbstractItemModel::dataChanged, this, hideLocal);
    hideLocal();
}

void MainWindow::setInboxModel(QAbstractItemModel* model) {
    model->setParent(this);
    inbox_->setModel(model);
}

}  // namespace biz
