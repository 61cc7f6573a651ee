#include "UI/Mail/Session/session_filter_view.h"

#include <QEvent>
#include <QListWidget>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

KVMSessionFilterView::KVMSessionFilterView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KVMSessionFilterView"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView_ = new QListWidget(this);
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setFocusPolicy(Qt::NoFocus);
    tableView_->setFont(KVMUIConfiguration::shared().r12Font());
    // The title keeps its colour on the chosen row, which is square.
    // Rounded by 6 px: the list paints its own rounded background over a
    // transparent viewport, and the viewport is cut to the same corners, so
    // that a square first or last row stays inside them.
    tableView_->viewport()->setAutoFillBackground(false);
    tableView_->viewport()->installEventFilter(this);
    tableView_->setStyleSheet(QStringLiteral(
        "QListWidget { background: white; border: none; border-radius: 6px; outline: none; }"
        "QListWidget::item { color: rgb(60,59,79); padding-left: 12px; border: none; }"
        "QListWidget::item:selected, QListWidget::item:selected:active {"
        " background: rgb(238,238,238); color: rgb(60,59,79); border-radius: 0px; }"));
    for (const char* key : {"mail.filter.all", "mail.filter.unread"}) {
        auto* item = new QListWidgetItem(kvm::localized(QString::fromLatin1(key)), tableView_);
        item->setSizeHint(QSize(kWidth, kHeight / 2));
    }
    // One row is always chosen: all mail to begin with.
    tableView_->setCurrentRow(0);
    connect(tableView_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        tableViewSelectionDidChange();
    });
    // A Control-click would leave no row chosen; the current one stays.
    connect(tableView_, &QListWidget::itemSelectionChanged, this, [this] {
        if (tableView_->selectedItems().isEmpty() && tableView_->currentItem()) tableView_->currentItem()->setSelected(true);
    });
    layout->addWidget(tableView_);
}

void KVMSessionFilterView::chooseRow(int row) {
    if (row < 0 || row >= tableView_->count()) return;
    tableView_->setCurrentRow(row);
}

void KVMSessionFilterView::tableViewSelectionDidChange() {
    filterType_ = tableView_->currentRow() == 0 ? 0 : 1;
    if (filterTypeChangedBlock) filterTypeChangedBlock(filterType_);
}

bool KVMSessionFilterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableView_->viewport() && event->type() == QEvent::Resize) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(tableView_->viewport()->rect()), 6, 6);
        tableView_->viewport()->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}
