#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"

#include "UI/Components/Common/contact_card_seam.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"
#include "bridge/records/wan_attendee.h"

namespace kvm {
namespace {

const QColor kColumnGrey(238, 238, 238);
constexpr int kHeaderLeading = 8;
constexpr int kHeaderTrailing = 10;

// Cells that take a delegate get the column's; a cell class without the
// setter gets none.
template <typename Cell>
void attachCellDelegate(Cell* cell, MailCellDelegate* delegate) {
    if constexpr (requires { cell->setCellDelegate(delegate); }) cell->setCellDelegate(delegate);
}

}  // namespace

// ---- the floating header

ConversationDetailFloatingHeader::ConversationDetailFloatingHeader(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), actions_(new QWidget(this)) {
    setFixedHeight(kHeight);
    auto* buttons = new QHBoxLayout(actions_);
    buttons->setContentsMargins(0, 0, 0, 0);
    addButton(QStringLiteral("reply"), &ConversationDetailTable::replyPressed);
    addButton(QStringLiteral("replyAll"), &ConversationDetailTable::replyAllPressed);
    addButton(QStringLiteral("forward"), &ConversationDetailTable::forwardPressed);
    addButton(QStringLiteral("delete"), &ConversationDetailTable::deletePressed);
    addButton(QStringLiteral("save"), &ConversationDetailTable::savePressed);
    addButton(QStringLiteral("print"), &ConversationDetailTable::printPressed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(title_, 1);
    row->addWidget(actions_);
    actions_->setVisible(false);
}

QToolButton* ConversationDetailFloatingHeader::addButton(const QString& name,
                                                         void (ConversationDetailTable::*action)()) {
    auto* button = new QToolButton(actions_);
    button->setObjectName(name);
    button->setText(name);
    button->setAutoRaise(true);
    actions_->layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, action] {
        if (table_) (table_->*action)();
    });
    return button;
}

void ConversationDetailFloatingHeader::setMail(const WANMail& mail) {
    title_->setText(mail.isNull() ? QString() : mail.subject());
}

void ConversationDetailFloatingHeader::setShowSegmentControl(bool shows) { actions_->setVisible(shows); }

void ConversationDetailFloatingHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && table_) {
        table_->blankAreaPressed();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ConversationDetailFloatingHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 25));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// ---- the column

ConversationDetailColumn::ConversationDetailColumn(ConversationDetailEnvironment environment, qint64 mode,
                                                   QWidget* parent, CellFactory factory)
    : QScrollArea(parent),
      factory_(std::move(factory)),
      content_(new QWidget),
      rows_(new QVBoxLayout(content_)),
      header_(new ConversationDetailFloatingHeader(this)) {
    if (!factory_) {
        factory_ = [](CellKind, uint32_t, QWidget* parent) { return new ConversationDetailStandInCell(parent); };
    }
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    view::setBackgroundColor(this, kColumnGrey);
    view::setBackgroundColor(content_, kColumnGrey);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    rows_->addStretch(1);
    setWidget(content_);
    header_->hide();
    if (!environment.showContactCard) {
        environment.showContactCard = [this](const WANMail& mail, std::optional<QPointF> at) {
            showContactCard(mail, at);
        };
    }
    table_ = std::make_unique<ConversationDetailTable>(this, std::move(environment), mode);
    header_->setTable(table_.get());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (table_) table_->tableViewDidScroll();
    });
}

ConversationDetailColumn::~ConversationDetailColumn() {
    // The table's last calls reach this view; it goes first.
    header_->setTable(nullptr);
    table_.reset();
}

QList<QWidget*> ConversationDetailColumn::rowWidgets() const {
    QList<QWidget*> out;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* w = rows_->itemAt(i)->widget()) out << w;
    }
    return out;
}

ConversationDetailColumn::CellFactory ConversationDetailColumn::mailCellFactory() {
    return [](CellKind kind, uint32_t, QWidget* parent) -> ConversationDetailCell* {
        if (kind == CellKind::Calendar) return new ConversationDetailStandInCell(parent);
        return new KVMMailComplexCellView(parent);
    };
}

ConversationDetailCell* ConversationDetailColumn::makeCell(CellKind kind, uint32_t row) {
    ConversationDetailCell* cell = factory_(kind, row, content_);
    if (auto* mailCell = dynamic_cast<KVMMailComplexCellView*>(cell)) {
        attachCellDelegate(mailCell, cellDelegate_);
        // The column outlives its cells' reports: they are its children.
        mailCell->controller().heightReported = [this](uint32_t at, double height) {
            if (table_ && at < table_->numberOfRows()) table_->rowHeightChanged(at, static_cast<uint32_t>(height));
        };
        mailCell->controller().bodyDidLoad = [this](uint32_t at) {
            if (bodyDidLoad) bodyDidLoad(this, at);
        };
    }
    if (auto* widget = dynamic_cast<QWidget*>(cell)) widget->hide();
    return cell;
}

QWidget* ConversationDetailColumn::widgetForRow(uint32_t row, bool configure) {
    ConversationDetailCell* cell = configure ? nullptr : table_->cachedCellForRow(row);
    if (!cell) cell = table_->cellForRow(row);
    if (auto* widget = dynamic_cast<QWidget*>(cell)) return widget;
    if (placeholders_.size() <= row) placeholders_.resize(row + 1);
    if (!placeholders_[row]) placeholders_[row] = new QWidget(content_);
    return placeholders_[row];
}

void ConversationDetailColumn::layOutRows(bool configure) {
    if (!table_) return;
    QList<QWidget*> previous = rowWidgets();
    QList<QWidget*> shown;
    const uint32_t count = table_->numberOfRows();
    for (uint32_t row = 0; row < count; ++row) shown << widgetForRow(row, configure);
    while (QLayoutItem* item = rows_->takeAt(0)) delete item;
    for (uint32_t row = 0; row < count; ++row) {
        QWidget* widget = shown[static_cast<int>(row)];
        widget->setFixedHeight(static_cast<int>(table_->heightOfRow(row)));
        rows_->addWidget(widget);
        widget->show();
    }
    rows_->addStretch(1);
    for (QWidget* widget : previous) {
        if (!shown.contains(widget)) widget->hide();
    }
    syncContentSize();
}

void ConversationDetailColumn::syncContentSize() {
    // At once rather than on the next layout pass, so that a scroll the
    // table asks for right after a new height lands where it should.
    const double rowsHeight = table_ ? table_->topOfRow(table_->numberOfRows()) : 0;
    content_->resize(viewport()->width(), qMax(viewport()->height(), static_cast<int>(rowsHeight)));
    rows_->activate();
}

void ConversationDetailColumn::reloadAllRows() { layOutRows(true); }

void ConversationDetailColumn::applyRowChanges(const std::vector<uint32_t>& reloaded,
                                               const std::vector<uint32_t>& removed,
                                               const std::vector<uint32_t>& inserted) {
    // Cells belong to rows, not mails: once rows come or go, every row from
    // the first change on may show another mail, so all are asked again
    // (the first mismatch resets the cells once).
    if (!removed.empty() || !inserted.empty()) {
        layOutRows(true);
        return;
    }
    for (uint32_t row : reloaded) {
        if (row < table_->numberOfRows()) table_->cellForRow(row);
    }
    layOutRows(false);
}

void ConversationDetailColumn::rowHeightChanged(uint32_t row) {
    if (!table_) return;
    if (QLayoutItem* item = rows_->itemAt(static_cast<int>(row)); item && item->widget()) {
        item->widget()->setFixedHeight(static_cast<int>(table_->heightOfRow(row)));
    }
    syncContentSize();
}

double ConversationDetailColumn::width() const { return viewport()->width(); }
double ConversationDetailColumn::viewportTop() const { return verticalScrollBar()->value(); }
double ConversationDetailColumn::viewportHeight() const { return viewport()->height(); }

void ConversationDetailColumn::scrollTo(double y) {
    verticalScrollBar()->setValue(static_cast<int>(y));
}

void ConversationDetailColumn::setTableHidden(bool hidden) { setVisible(!hidden); }

void ConversationDetailColumn::setFloatingHeaderHidden(bool hidden) {
    header_->setVisible(!hidden);
    if (!hidden) header_->raise();
}

void ConversationDetailColumn::setFloatingHeaderOffset(double offset) {
    headerOffset_ = offset;
    placeHeader();
}

void ConversationDetailColumn::setFloatingHeaderShowsActions(bool shows) { header_->setShowSegmentControl(shows); }

void ConversationDetailColumn::setFloatingHeaderMail(const WANMail& mail, uint32_t) { header_->setMail(mail); }

void ConversationDetailColumn::showContactCard(const WANMail& mail, std::optional<QPointF> at) {
    if (card_) popover::close(card_);
    QVariant senderValue = mail.sender();
    const WANAttendee sender =
        senderValue.canConvert<WANAttendee>() ? senderValue.value<WANAttendee>() : WANAttendee();
    QWidget* card = sender.isNull() ? makeContactCard(QString(), QString()) : makeContactCard(sender.name(), sender.email());
    card_ = card;
    const QRect rect = at ? QRect(at->toPoint(), QSize(1, 1)) : header_->titleLabel()->geometry();
    popover::popoverWithPositioningView(card, header_, rect, Qt::BottomEdge);
}

void ConversationDetailColumn::placeHeader() {
    const QRect port = viewport()->geometry();
    header_->setGeometry(port.x() + kHeaderLeading, port.y() + static_cast<int>(headerOffset_),
                         qMax(0, port.width() - kHeaderLeading - kHeaderTrailing),
                         ConversationDetailFloatingHeader::kHeight);
}

void ConversationDetailColumn::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    syncContentSize();
    placeHeader();
}

// ---- the two columns

ConversationDetailStack::ConversationDetailStack(const ConversationDetailEnvironment& environment, qint64 mode,
                                                 QWidget* parent, ConversationDetailColumn::CellFactory factory)
    : QStackedWidget(parent) {
    for (auto*& column : columns_) {
        column = new ConversationDetailColumn(environment, mode, this, factory);
        addWidget(column);
    }
    setCurrentIndex(0);
}

void ConversationDetailStack::showColumn(int index) {
    if (index == currentIndex()) {
        columns_[index]->table()->setHidden(false);
        return;
    }
    swapColumns();
}

void ConversationDetailStack::swapColumns() {
    ConversationDetailColumn* leaving = shownColumn();
    ConversationDetailColumn* coming = hiddenColumn();
    coming->table()->setHidden(false);
    setCurrentWidget(coming);
    leaving->table()->setHidden(true);
}

}  // namespace kvm
