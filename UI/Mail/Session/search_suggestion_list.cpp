/*
 * Suggestions for the search field pass through a row store into a list model, a delegate paints
 * them, and a controller turns keys and clicks into a choice. Since the list never has the focus,
 * the controller watches the whole application's events, but only while the list is shown. Arrow
 * keys move the selection; Return or a click asks the row store for the search text and scope,
 * hands them to the delegate and closes the list. Painting and hit testing share the same
 * rectangle functions, so a click lands on what is drawn.
 */
#include "UI/Mail/Session/search_suggestion_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/search_drop_down.h"

namespace kvm {

namespace {

const QColor kSelection(236, 244, 253);
const QColor kText = QColor::fromRgbF(0.2, 0.2, 0.2);
const QColor kDetail = QColor::fromRgbF(0.6, 0.6, 0.6);

QString scopeLabel(qint64 scope) {
    switch (scope) {
        case kSearchScopeFrom:
            return localized(QStringLiteral("mail.session.search.from"));
        case kSearchScopeTo:
            return localized(QStringLiteral("mail.session.search.to"));
        case kSearchScopeContains:
            return localized(QStringLiteral("mail.session.search.contain"));
        default:
            return QString();
    }
}

QFont systemFont(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// Leaves its own pen, brush and font on the painter, so the caller has to save and restore around
// it. The title starts 6 past the box's last pixel: a box at x 16, 16 wide, ends at 31 and its
// title begins at 37.
void drawCheckBox(QPainter* painter, const QRect& box, bool on, const QString& title) {
    painter->setPen(QColor(160, 160, 160));
    painter->setBrush(on ? QColor(0, 122, 255) : Qt::white);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (on) {
        QPen tick(Qt::white, 2);
        painter->setPen(tick);
        painter->drawPolyline(
            QPolygonF({QPointF(box.left() + 3.5, box.center().y() + 0.5), QPointF(box.left() + 6.5, box.bottom() - 3.5),
                       QPointF(box.right() - 3, box.top() + 4)}));
    }
    painter->setPen(kText);
    painter->setFont(systemFont(14));
    painter->drawText(QRect(box.right() + 6, box.top() - 4, 120, box.height() + 8), Qt::AlignVCenter | Qt::AlignLeft,
                      title);
}

}  // namespace

// ---- the model

QVariant MailSearchSuggestionModel::data(const QModelIndex& index, int role) const {
    const KVMMailSearchRowObj* r = row(index.row());
    if (!r) return {};
    // A contact without a title falls back to its subtitle, as in paint. A header has no display
    // text; the delegate draws its scopes from the controller instead.
    if (role == Qt::DisplayRole) return r->isGroup ? QString() : (r->title.isEmpty() ? r->subTitle : r->title);
    return {};
}

Qt::ItemFlags MailSearchSuggestionModel::flags(const QModelIndex& index) const {
    const KVMMailSearchRowObj* r = row(index.row());
    if (!r) return Qt::NoItemFlags;
    // The header is drawn as a row but is never selected.
    return r->isGroup ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void MailSearchSuggestionModel::setRows(QList<KVMMailSearchRowObj> rows) {
    // The reset also clears the view's selection, which is why the controller offers the first row
    // anew after each reload.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The pointer leads into rows_ and holds only until the next setRows. An index out of range, such
// as the -1 of a click that met no row, gives null.
const KVMMailSearchRowObj* MailSearchSuggestionModel::row(int index) const {
    return index >= 0 && index < rows_.size() ? &rows_[index] : nullptr;
}

// ---- the delegate

QSize MailSearchSuggestionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = dynamic_cast<const MailSearchSuggestionModel*>(index.model());
    const KVMMailSearchRowObj* r = model ? model->row(index.row()) : nullptr;
    int height = 0;
    if (r && r->isGroup) {
        height = kHeaderHeight;
    } else if (r) {
        height = r->style == KVMMailSearchRowObj::SearchAll ? kSearchAllHeight : kContactHeight;
    }
    return QSize(option.rect.width(), height);
}

// In the row's own coordinate space, so paint and handleMousePress can both use it. For a row at
// (0, 0) the box covers x 16 to 31 and y 52 to 67.
QRect MailSearchSuggestionDelegate::subjectBoxRect(const QRect& row) {
    return QRect(row.left() + 16, row.top() + 52, 16, 16);
}

MailSearchSuggestionDelegate::MailSearchSuggestionDelegate(KVMMailSearchSuggestionController* controller,
                                                           QAbstractItemView* view)
    : QStyledItemDelegate(view), controller_(controller) {
    // The callback runs whenever a picture lands, so it holds the view through a guarded pointer.
    // It repaints the whole viewport, since it is not told which address has come.
    QPointer<QAbstractItemView> shown(view);
    photos_ = new RowPhotos(kAvatarSide, [shown] {
        if (shown) shown->viewport()->update();
    }, this);
}

QRect MailSearchSuggestionDelegate::bodyBoxRect(const QRect& row) {
    return QRect(row.left() + 156, row.top() + 52, 16, 16);
}

// Segments lie edge to edge from x 16: segment 0 starts at 16, segment 1 at 16 + kSegmentWidth.
// They are drawn and can be hit only when there are at least two scopes.
QRect MailSearchSuggestionDelegate::segmentRect(const QRect& row, int segment) {
    return QRect(row.left() + 16 + segment * kSegmentWidth, row.top() + 8, kSegmentWidth, 24);
}

void MailSearchSuggestionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    // Rows are read as whole objects, not through roles, so the delegate draws nothing for a model
    // of another type.
    const auto* model = dynamic_cast<const MailSearchSuggestionModel*>(index.model());
    const KVMMailSearchRowObj* r = model ? model->row(index.row()) : nullptr;
    if (!r) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (option.state & QStyle::State_Selected) painter->fillRect(rect, kSelection);
    if (r->isGroup) {
        const QList<qint64> scopes = controller_->contactScopes();
        painter->setFont(systemFont(12));
        // With a single scope there is nothing to switch, so its name stands as a plain label;
        // with none the header stays blank.
        if (scopes.size() < 2) {
            painter->setPen(kText);
            painter->drawText(rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              scopes.isEmpty() ? QString() : scopeLabel(scopes.first()));
        } else {
            const auto current = controller_->currentContactScope();
            for (int i = 0; i < scopes.size(); ++i) {
                const QRect segment = segmentRect(rect, i);
                // Without a current scope no segment is marked.
                const bool chosen = current && *current == scopes[i];
                painter->setPen(QColor(200, 200, 200));
                painter->setBrush(chosen ? QColor(0, 122, 255) : Qt::white);
                painter->drawRect(QRectF(segment).adjusted(0.5, 0.5, -0.5, -0.5));
                painter->setPen(chosen ? Qt::white : kText);
                painter->drawText(segment, Qt::AlignCenter, scopeLabel(scopes[i]));
            }
        }
    } else if (r->style == KVMMailSearchRowObj::SearchAll) {
        painter->setPen(kText);
        painter->setFont(systemFont(14));
        // The 64 taken off is the left margin of 16 and 48 kept free on the right for the enter
        // mark. In a row 300 wide the title ends at 252, and the mark, centred on 271, spans 265
        // to 277.
        painter->drawText(QRect(rect.left() + 16, rect.top() + 12, rect.width() - 64, 24),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(r->title, Qt::ElideRight, rect.width() - 64));
        drawCheckBox(painter, subjectBoxRect(rect), searchSubjectSetting(),
                     localized(QStringLiteral("mail.session.search.scope.subject")));
        drawCheckBox(painter, bodyBoxRect(rect), searchBodySetting(),
                     localized(QStringLiteral("mail.session.search.scope.body")));
        if (index.row() == 0) {
            // The enter mark: Return searches what the row says.
            painter->setPen(QPen(kDetail, 1.5));
            const QPointF c(rect.right() - 28, rect.top() + 24);
            painter->drawPolyline(QPolygonF({c + QPointF(6, -6), c + QPointF(6, 2), c + QPointF(-6, 2)}));
            painter->drawPolyline(QPolygonF({c + QPointF(-3, -1), c + QPointF(-6, 2), c + QPointF(-3, 5)}));
        }
    } else {
        const QString main = r->title.isEmpty() ? r->subTitle : r->title;
        // The person's picture, the letter avatar until it has come.
        const QRect avatar(rect.left() + 16, rect.top() + 12, kAvatarSide, kAvatarSide);
        // Painting is what starts the picture's load, so only contacts that have been painted are
        // asked for here.
        painter->drawImage(avatar, photos_->avatar(r->email, main));
        const int textLeft = avatar.right() + 12;
        const int textWidth = rect.right() - textLeft - 16;
        painter->setPen(kText);
        painter->setFont(systemFont(14));
        painter->drawText(QRect(textLeft, rect.top() + 10, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(main, Qt::ElideRight, textWidth));
        painter->setPen(kDetail);
        painter->setFont(systemFont(12));
        painter->drawText(QRect(textLeft, rect.top() + 32, textWidth, 18), Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(r->subTitle, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

// ---- the controller

KVMMailSearchSuggestionController::KVMMailSearchSuggestionController(KVMSearchDisplayController* display,
                                                                     QObject* parent)
    : QObject(parent), display_(display), model_(new MailSearchSuggestionModel(this)) {
    // The display and its list must exist at this point: both are used unchecked here, while the
    // later methods test them.
    QListView* list = display_->tableView();
    list->setModel(model_);
    list->setItemDelegate(new MailSearchSuggestionDelegate(this, list));
    // The signal comes for every change of the shown state, whoever caused it, so the application
    // filter follows the list without the callers' help.
    connect(display_, &KVMSearchDisplayController::tableViewShownChanged, this, [this] { updateWatch(); });
    registerMonitors();
}

KVMMailSearchSuggestionController::~KVMMailSearchSuggestionController() { unregisterMonitors(); }

void KVMMailSearchSuggestionController::registerMonitors() {
    monitoring_ = true;
    updateWatch();
}

void KVMMailSearchSuggestionController::unregisterMonitors() {
    monitoring_ = false;
    updateWatch();
}

void KVMMailSearchSuggestionController::updateWatch() {
    const bool watch = monitoring_ && display_ && display_->isShown();
    // Acts only when the state changes, so the filter is installed once however often this is
    // called. Keeping it off while the list is hidden spares the application a call for each
    // event.
    if (watch == watching_) return;
    watching_ = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void KVMMailSearchSuggestionController::updateSuggestionList(
    const QMap<qint64, QList<WANSessionSuggestViewModel>>& suggestions) {
    rows_.update(suggestions);
    reload();
}

void KVMMailSearchSuggestionController::updateSuggestionListWithContactScope(qint64 scope) {
    rows_.changeContactScope(scope);
    reload();
}

void KVMMailSearchSuggestionController::reload() {
    // The model gets the store's rows in the store's order. A row number from the view can
    // therefore be passed straight to rows_, as the key and click handlers do.
    model_->setRows(rows_.rows());
    // A moment later the first row is offered, unless the user chose one.
    QPointer<KVMMailSearchSuggestionController> self(this);
    // The count belongs to this reload, and the rows may have changed by the time the call runs.
    // selectRow checks the index again, so an outdated count selects nothing that is not there.
    // After several quick reloads the first call to find no selection makes one and the others
    // leave it.
    const int count = model_->rowCount();
    uiClock().schedule(100, this, [self, count] {
        if (self && self->selectedRow() < 0 && count > 0) self->selectRow(0);
    });
}

// Answers -1 both when nothing is selected and when the list is gone, so callers need a single
// test.
int KVMMailSearchSuggestionController::selectedRow() const {
    if (!display_ || !display_->tableView() || !display_->tableView()->selectionModel()) return -1;
    const QModelIndexList selected = display_->tableView()->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void KVMMailSearchSuggestionController::selectRow(int row) {
    QListView* list = display_ ? display_->tableView() : nullptr;
    const QModelIndex index = model_->index(row, 0);
    if (!list || !index.isValid()) return;
    // Current index and selection move together, and the old selection is dropped.
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

void KVMMailSearchSuggestionController::tableViewSelectionAtRow(int row) {
    if (!display_) return;
    QLineEdit* field = display_->searchField();
    // The store weighs the row together with the typed text and the two scope settings. Without an
    // answer nothing happens: the list stays open and the field keeps its text.
    const auto chosen =
        rows_.choice(row, field ? field->text() : QString(), searchSubjectSetting(), searchBodySetting());
    if (!chosen) return;
    if (delegate_) delegate_->mailSearchSuggestionControllerDidSelectSearchKey(this, chosen->first, chosen->second);
    if (field) {
        // Shown as chosen, not typed: no new round of suggestions.
        const QSignalBlocker quiet(field);
        field->setText(chosen->first);
        field->clearFocus();
    }
    // Taking the focus from a focused field may already have hidden the list through the FocusOut
    // branch of eventFilter. This call covers a field that is gone or had no focus, and a second
    // hide emits no signal.
    display_->hideTableView();
}

bool KVMMailSearchSuggestionController::eventFilter(QObject* watched, QEvent* event) {
    // The application's filter sees every event of every object, posted
    // ones included, which may reach an object while it is being torn
    // down: nothing is asked of the receiver before the event is known to
    // be one the list cares about, and the field and its window are told
    // apart by address.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::FocusOut &&
        type != QEvent::WindowDeactivate) {
        return false;
    }
    if (!display_ || !display_->isShown() || !display_->tableView()) return false;
    QLineEdit* field = display_->searchField();
    QWidget* fieldWindow = field ? field->window() : nullptr;
    // The list completes the field's typing: once the field or its window
    // is left, nothing is aimed at the list any more. A pop-up over the
    // field (its context menu) comes back to it and keeps the list; a click
    // takes the focus before its press arrives, and the press decides.
    if (type == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == field && reason != Qt::PopupFocusReason && reason != Qt::MouseFocusReason) {
            display_->hideTableView();
        }
        return false;
    }
    if (type == QEvent::WindowDeactivate) {
        if (watched == fieldWindow) display_->hideTableView();
        return false;
    }
    // Each event reaches the filter once per receiver on its way up; only
    // the first receiver's is handled.
    if (!watched->isWidgetType()) return false;
    switch (type) {
        case QEvent::MouseButtonPress: {
            // A click in another window is that window's: it leaves the
            // list and goes on.
            if (static_cast<QWidget*>(watched)->window() != fieldWindow) {
                display_->hideTableView();
                return false;
            }
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons fall through to the base filter, which lets the press go on and leaves
            // the list open.
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
            return handleMousePress(mouse);
        }
        case QEvent::KeyPress:
            // Only the field's own keys move and choose in its list: Return
            // typed in another window or widget is that one's.
            if (watched != field) return false;
            return handleKeyPress(static_cast<QKeyEvent*>(event));
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// Called for left and right presses inside the field's window, and takes each of them: the list
// view itself never sees the press, so choosing a row happens here alone.
bool KVMMailSearchSuggestionController::handleMousePress(QMouseEvent* event) {
    QListView* list = display_->tableView();
    const QPoint inList = list->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    // A press outside the list only closes it; the widget under the pointer does not get that
    // press. The test uses the list's own coordinates, while rows are looked up in those of its
    // viewport.
    if (!list->rect().contains(list->mapFromGlobal(event->globalPosition().toPoint()))) {
        display_->hideTableView();
        return true;
    }
    const QModelIndex index = list->indexAt(inList);
    // The empty space below the last row gives -1, for which the model answers null, so both
    // special cases below are passed over.
    const int row = index.isValid() ? index.row() : -1;
    const KVMMailSearchRowObj* hit = model_->row(row);
    const QRect rowRect = list->visualRect(index);
    if (row == 0 && hit && !hit->isGroup && hit->style == KVMMailSearchRowObj::SearchAll) {
        // A box flips its own setting, hands the other back unchanged and leaves the list open;
        // paint reads the settings afresh. With the row's top at 0, a press at (20, 60) lies in
        // the subject box and one at (160, 60) in the body box. Anywhere else on the row chooses
        // it.
        if (MailSearchSuggestionDelegate::subjectBoxRect(rowRect).contains(inList)) {
            setSearchScopeSettings(!searchSubjectSetting(), searchBodySetting());
            list->viewport()->update();
            return true;
        }
        if (MailSearchSuggestionDelegate::bodyBoxRect(rowRect).contains(inList)) {
            setSearchScopeSettings(searchSubjectSetting(), !searchBodySetting());
            list->viewport()->update();
            return true;
        }
        tableViewSelectionAtRow(0);
        return true;
    }
    if (hit && hit->isGroup) {
        const QList<qint64> scopes = rows_.contactScopes();
        for (int i = 0; i < scopes.size(); ++i) {
            if (scopes.size() >= 2 && MailSearchSuggestionDelegate::segmentRect(rowRect, i).contains(inList)) {
                // This replaces the model's rows, so hit and rowRect are stale afterwards and the
                // loop has to end. The scopes are a local copy and stay usable.
                updateSuggestionListWithContactScope(scopes[i]);
                break;
            }
        }
        // A header is never chosen: a press beside its segments is taken without effect.
        return true;
    }
    tableViewSelectionAtRow(row);
    return true;
}

// True keeps the key from the field. Return therefore does not make the field emit returnPressed
// while the list is open, and the arrows do not move its cursor.
bool KVMMailSearchSuggestionController::handleKeyPress(QKeyEvent* event) {
    const int selected = selectedRow();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Also called with -1 when no row is selected; the row store then decides whether the
            // typed text alone makes a choice.
            tableViewSelectionAtRow(selected);
            return true;
        case Qt::Key_Up:
            // The store picks the neighbour. With nothing selected the key is still taken but
            // moves nothing.
            if (selected >= 0) selectRow(rows_.rowAbove(selected));
            return true;
        case Qt::Key_Down:
            if (selected >= 0) selectRow(rows_.rowBelow(selected));
            return true;
        default:
            // All other keys go on to the field, so typing continues and refreshes the
            // suggestions.
            return false;
    }
}

}  // namespace kvm
