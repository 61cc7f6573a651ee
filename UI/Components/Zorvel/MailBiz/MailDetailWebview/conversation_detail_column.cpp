#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"

#include "UI/Components/Common/contact_card_seam.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/unset_seam.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_print.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"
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

// ---- the floating header's presses, to the table

class ConversationDetailColumn::HeaderActions final : public KVMFloatingDetailHeaderViewDelegate {
public:
    explicit HeaderActions(ConversationDetailColumn& column) : column_(column) {}
    void avatarButtonPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::avatarButtonPressed); }
    void senderTokenFieldPressed(FloatingDetailHeaderController&, QPointF at) override {
        if (ConversationDetailTable* table = column_.table()) table->senderTokenFieldPressed(at);
    }
    void blankAreaPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::blankAreaPressed); }
    void replyPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::replyPressed); }
    void replyAllPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::replyAllPressed); }
    void forwardPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::forwardPressed); }
    void deletePressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::deletePressed); }
    void unreadDotPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::unreadDotPressed); }
    void savePressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::savePressed); }
    void printPressed(FloatingDetailHeaderController&) override { act(&ConversationDetailTable::printPressed); }

private:
    void act(void (ConversationDetailTable::*action)()) {
        if (ConversationDetailTable* table = column_.table()) (table->*action)();
    }
    ConversationDetailColumn& column_;
};

// ---- the column

ConversationDetailColumn::ConversationDetailColumn(ConversationDetailEnvironment environment, qint64 mode,
                                                   QWidget* parent, CellFactory factory)
    : KVMSessionDetailView(parent),
      factory_(std::move(factory)),
      content_(new QWidget),
      rows_(new QVBoxLayout(content_)),
      header_(KVMFloatingDetailHeaderView::loadFromNib(this)),
      headerActions_(std::make_unique<HeaderActions>(*this)) {
    if (!factory_) factory_ = mailCellFactory();
    view::setBackgroundColor(this, kColumnGrey);
    view::setBackgroundColor(content_, kColumnGrey);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    rows_->addStretch(1);
    setTableView(content_);
    header_->hide();
    // The pinned header repeats a mail's own header: a screen reader tells
    // the two apart by its name.
    header_->setAccessibleName(localized(QStringLiteral("mail.reader.header")));
    // Tab stops here (the arrows scroll the mails) under a name.
    setAccessibleName(localized(QStringLiteral("mail.reader.conversation")));
    if (!environment.showContactCard) {
        environment.showContactCard = [this](const WANMail& mail, std::optional<QPointF> at) {
            showContactCard(mail, at);
        };
    }
    if (!environment.printRow) environment.printRow = [this](uint32_t row) { printConversation(row); };
    table_ = std::make_unique<ConversationDetailTable>(this, std::move(environment), mode);
    // Every column hears every recall's end through the one relay and hands
    // it to the cell of that mail, if it shows it.
    MailRecallListener recall;
    recall.finished = [this](const QString& id, qint64 status, qint32 failed) {
        if (table_) table_->onRevokeTaskFinished(id, status, failed);
    };
    recall.failed = [this](const QString& id) {
        if (table_) table_->onRevokeFailed(id);
    };
    recall.cancelled = [this](const QString& id) {
        if (table_) table_->onRevokeCanceld(id);
    };
    MailRecallRelay::shared().listen(this, std::move(recall));
    header_->setDelegate(headerActions_.get());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (table_) table_->tableViewDidScroll();
    });
}

ConversationDetailColumn::~ConversationDetailColumn() {
    // The table's last calls reach this view; it goes first.
    header_->setDelegate(nullptr);
    table_.reset();
}

QList<QWidget*> ConversationDetailColumn::rowWidgets() const {
    QList<QWidget*> out;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* w = rows_->itemAt(i)->widget()) out << w;
    }
    return out;
}

namespace {
ConversationDetailColumn::CellFactory& calendarCellMaker() {
    static ConversationDetailColumn::CellFactory maker;
    return maker;
}
}  // namespace

void ConversationDetailColumn::setCalendarCellMaker(CellFactory maker) { calendarCellMaker() = std::move(maker); }

ConversationDetailColumn::CellFactory ConversationDetailColumn::mailCellFactory() {
    return [](CellKind kind, uint32_t row, QWidget* parent) -> ConversationDetailCell* {
        if (kind == CellKind::Calendar) {
            if (const auto& maker = calendarCellMaker()) return maker(kind, row, parent);
            // Without the invitation cell the invitation shows as the mail it is.
            kvm::reportUnsetSeam("ConversationDetailColumn::setCalendarCellMaker");
        }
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
        // A body that cannot come (no service) was opened all the same: the
        // pane marks its mail read as for a loaded one.
        mailCell->controller().bodyDidFail = [this](uint32_t at) {
            if (bodyDidLoad) bodyDidLoad(this, at);
        };
    } else if (cell) {
        cell->setMailCellDelegate(cellDelegate_);
        cell->setHeightReport([this](uint32_t at, double height) {
            if (table_ && at < table_->numberOfRows()) table_->rowHeightChanged(at, static_cast<uint32_t>(height));
        });
    }
    if (auto* widget = dynamic_cast<QWidget*>(cell)) widget->hide();
    return cell;
}

void ConversationDetailColumn::releaseCell(ConversationDetailCell* cell) {
    // The column's children are its cells: a cell still in the layout goes
    // out of it with its widget.
    delete dynamic_cast<QWidget*>(cell);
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
    // Rows updated in place keep their places: each is bound again, and the
    // column is laid out again only when a row now takes another widget (a
    // mail that became an invitation, say). A new height comes through the
    // cell's own report.
    bool sameWidgets = true;
    for (uint32_t row : reloaded) {
        if (row >= table_->numberOfRows()) continue;
        ConversationDetailCell* cell = table_->cellForRow(row);
        QLayoutItem* item = rows_->itemAt(static_cast<int>(row));
        if (!cell || !item || item->widget() != dynamic_cast<QWidget*>(cell)) sameWidgets = false;
    }
    if (!sameWidgets) layOutRows(false);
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

void ConversationDetailColumn::setFloatingHeaderMail(const WANMail& mail, uint32_t row) {
    header_->setMail(mail);
    header_->setRow(row);
}

void ConversationDetailColumn::showContactCard(const WANMail& mail, std::optional<QPointF> at) {
    QVariant senderValue = mail.sender();
    const WANAttendee sender =
        senderValue.canConvert<WANAttendee>() ? senderValue.value<WANAttendee>() : WANAttendee();
    QWidget* card = sender.isNull() ? makeContactCard(QString(), QString()) : makeContactCard(sender.name(), sender.email());
    const QRect rect = at ? QRect(at->toPoint(), QSize(1, 1)) : header_->avatarButton()->geometry();
    card_.show(card, header_, rect, Qt::BottomEdge);
}

std::vector<ConversationPrintEntry> ConversationDetailColumn::printEntries() const {
    std::vector<ConversationPrintEntry> out;
    if (!table_) return out;
    for (uint32_t row = 0; row < table_->numberOfRows(); ++row) {
        const WANMail mail = table_->mailAtRow(row);
        if (mail.isNull()) continue;
        ConversationPrintEntry entry;
        entry.subject = mail.subject();
        entry.fallbackText = mail.brief();
        ConversationDetailCell* cell = table_->cachedCellForRow(row);
        const std::shared_ptr<MailDetailViewModel> model = cell ? cell->viewModel() : nullptr;
        if (model) {
            entry.sender = model->senderName();
            entry.sendTime = model->sendDate();
            if (servedBody) {
                entry.bodyHtml = servedBody(*model);
            } else if (const auto served = zorvel::readerSchemeHandler().servedContent(
                           MailDetailReaderMailSource::addressOf(*model))) {
                // The body as the reader shows it, sanitised when it was served.
                entry.bodyHtml = served->body;
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// The pinned header stands for the conversation it scrolls through: its
// Print gives the whole conversation as text on A4, where a card's own
// Print gives its one mail.
void ConversationDetailColumn::printConversation(uint32_t row) {
    const std::vector<ConversationPrintEntry> mails = printEntries();
    if (mails.empty()) return;
    const WANMail shown = table_ ? table_->mailAtRow(row) : WANMail();
    const QString name = shown.isNull() ? mails.front().subject : shown.subject();
    kvm::printConversation(mails, name, window());
}

void ConversationDetailColumn::placeHeader() {
    const QRect port = viewport()->geometry();
    header_->setGeometry(port.x() + kHeaderLeading, port.y() + static_cast<int>(headerOffset_),
                         qMax(0, port.width() - kHeaderLeading - kHeaderTrailing), kFloatingHeaderHeight);
}

void ConversationDetailColumn::resizeEvent(QResizeEvent* event) {
    KVMSessionDetailView::resizeEvent(event);
    syncContentSize();
    placeHeader();
}

// ---- the two columns

namespace {

// A screen reader is told of the shown column alone: the one beneath it
// holds the next conversation, which nobody sees before the swap.
class StackAccessible final : public QAccessibleWidget {
public:
    explicit StackAccessible(QStackedWidget* stack) : QAccessibleWidget(stack, QAccessible::LayeredPane) {}

    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QWidget* column = shown();
        return index == 0 && column ? QAccessible::queryAccessibleInterface(column) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* column = shown();
        return child && column && child->object() == column ? 0 : -1;
    }

private:
    QWidget* shown() const {
        auto* stack = static_cast<QStackedWidget*>(widget());
        QWidget* column = stack->currentWidget();
        return column && !column->isHidden() ? column : nullptr;
    }
};

QAccessibleInterface* stackAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("kvm::ConversationDetailStack")) return nullptr;
    auto* stack = qobject_cast<ConversationDetailStack*>(object);
    return stack ? new StackAccessible(stack) : nullptr;
}

}  // namespace

ConversationDetailStack::ConversationDetailStack(const ConversationDetailEnvironment& environment, qint64 mode,
                                                 QWidget* parent, ConversationDetailColumn::CellFactory factory)
    : QStackedWidget(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(stackAccessibleFactory);
        return true;
    }();
    (void)accessible;
    // Both columns take the stack's whole place and either may be shown:
    // the shown one on top, the next one beneath it while it loads.
    if (auto* stacking = qobject_cast<QStackedLayout*>(layout())) stacking->setStackingMode(QStackedLayout::StackAll);
    for (auto*& column : columns_) {
        column = new ConversationDetailColumn(environment, mode, this, factory);
        addWidget(column);
    }
    setCurrentIndex(0);
    columns_[0]->raise();
    columns_[1]->hide();
}

void ConversationDetailStack::showColumn(int index) {
    if (index == currentIndex()) {
        columns_[index]->table()->setHidden(false);
        return;
    }
    swapColumns();
}

void ConversationDetailStack::showColumnBeneath(int index) {
    if (index < 0 || index > 1 || index == currentIndex()) return;
    ConversationDetailColumn* column = columns_[index];
    column->stackUnder(shownColumn());
    column->table()->setHidden(false);
}

bool ConversationDetailStack::isBeneath(int index) const {
    return index >= 0 && index <= 1 && index != currentIndex() && !columns_[index]->isHidden();
}

void ConversationDetailStack::swapColumns() {
    ConversationDetailColumn* leaving = shownColumn();
    ConversationDetailColumn* coming = hiddenColumn();
    const bool wasBeneath = !coming->isHidden();
    coming->table()->setHidden(false);
    // Raised over the leaving one, which then hides.
    setCurrentWidget(coming);
    leaving->table()->setHidden(true);
    if (wasBeneath && QAccessible::isActive()) {
        // It was shown before, unseen: a screen reader learns of it now.
        QAccessibleEvent shown(coming, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

}  // namespace kvm
