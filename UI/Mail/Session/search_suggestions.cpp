#include "UI/Mail/Session/search_suggestions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QSignalBlocker>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/search_drop_down.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "attendee.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"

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

QString searchAllTitle(const QString& term) {
    QString format = localized(QStringLiteral("mail.session.search.format"));
    return format.contains(QLatin1String("%@")) ? format.replace(QLatin1String("%@"), term) : format.arg(term);
}

QFont systemFont(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

void drawCheckBox(QPainter* painter, const QRect& box, bool on, const QString& title) {
    painter->setPen(QColor(160, 160, 160));
    painter->setBrush(on ? QColor(0, 122, 255) : Qt::white);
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

// ---- suggestions

QString WANSessionSuggestViewModel::attendeeKeyword() const {
    if (attendee.size() == 1) return attendee.first().email();
    QString keyword;
    if (attendee.size() > 1) {
        for (const WANAttendee& one : attendee) keyword += QStringLiteral("%1;").arg(one.email());
    }
    return keyword;
}

QMap<qint64, QList<WANSessionSuggestViewModel>> groupSuggestions(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& suggestions) {
    QMap<qint64, QList<WANSessionSuggestViewModel>> grouped;
    for (const auto& suggestion : suggestions) {
        if (!suggestion) continue;
        WANSessionSuggestViewModel item;
        item.searchTerm = QString::fromStdString(suggestion->searchTerm());
        item.scope = suggestion->scope();
        for (const auto& person : suggestion->attendee()) {
            if (person) item.attendee.push_back(WANAttendee(person));
        }
        grouped[item.scope].push_back(item);
    }
    return grouped;
}

// ---- the model

QVariant MailSearchSuggestionModel::data(const QModelIndex& index, int role) const {
    const KVMMailSearchRowObj* r = row(index.row());
    if (!r) return {};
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
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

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

QRect MailSearchSuggestionDelegate::subjectBoxRect(const QRect& row) {
    return QRect(row.left() + 16, row.top() + 52, 16, 16);
}

QRect MailSearchSuggestionDelegate::bodyBoxRect(const QRect& row) {
    return QRect(row.left() + 156, row.top() + 52, 16, 16);
}

QRect MailSearchSuggestionDelegate::segmentRect(const QRect& row, int segment) {
    return QRect(row.left() + 16 + segment * kSegmentWidth, row.top() + 8, kSegmentWidth, 24);
}

void MailSearchSuggestionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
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
        if (scopes.size() < 2) {
            painter->setPen(kText);
            painter->drawText(rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              scopes.isEmpty() ? QString() : scopeLabel(scopes.first()));
        } else {
            const auto current = controller_->currentContactScope();
            for (int i = 0; i < scopes.size(); ++i) {
                const QRect segment = segmentRect(rect, i);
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
        painter->drawText(QRect(rect.left() + 16, rect.top() + 12, rect.width() - 64, 24),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(r->title, Qt::ElideRight, rect.width() - 64));
        drawCheckBox(painter, subjectBoxRect(rect), KVMMailSearchSuggestionController::searchSubject(),
                     localized(QStringLiteral("mail.session.search.scope.subject")));
        drawCheckBox(painter, bodyBoxRect(rect), KVMMailSearchSuggestionController::searchBody(),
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
        // A letter avatar until the avatar service paints the real one.
        const QRect avatar(rect.left() + 16, rect.top() + 12, 36, 36);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(92, 142, 220));
        painter->drawEllipse(avatar);
        painter->setPen(Qt::white);
        painter->setFont(systemFont(16));
        painter->drawText(avatar, Qt::AlignCenter, main.left(1).toUpper());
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
    QListView* list = display_->tableView();
    list->setModel(model_);
    list->setItemDelegate(new MailSearchSuggestionDelegate(this, list));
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
    if (watch == watching_) return;
    watching_ = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool KVMMailSearchSuggestionController::searchSubject() {
    return defaults::standardUserDefaults().value(QLatin1String(kSearchSettingSearchSubject)).toBool();
}

bool KVMMailSearchSuggestionController::searchBody() {
    return defaults::standardUserDefaults().value(QLatin1String(kSearchSettingSearchBody)).toBool();
}

void KVMMailSearchSuggestionController::setSearchScopes(bool subject, bool body) {
    QSettings& settings = defaults::standardUserDefaults();
    settings.setValue(QLatin1String(kSearchSettingSearchSubject), subject);
    settings.setValue(QLatin1String(kSearchSettingSearchBody), body);
    settings.sync();
}

KVMMailSearchRowObj KVMMailSearchSuggestionController::searchAllRow(const QString& term) const {
    KVMMailSearchRowObj row;
    row.keyword = term;
    row.scope = kSearchScopeAll;
    row.style = KVMMailSearchRowObj::SearchAll;
    row.title = searchAllTitle(term);
    return row;
}

void KVMMailSearchSuggestionController::appendContacts(QList<KVMMailSearchRowObj>& rows) const {
    KVMMailSearchRowObj header;
    header.isGroup = true;
    rows.push_back(header);
    if (!currentContactScope_) return;
    for (const WANSessionSuggestViewModel& suggestion : suggests_.value(*currentContactScope_)) {
        KVMMailSearchRowObj row;
        const WANAttendee first = suggestion.attendee.isEmpty() ? WANAttendee() : suggestion.attendee.first();
        if (!first.isNull()) {
            row.title = first.name();
            row.subTitle = first.email();
            row.email = first.email();
        }
        row.keyword = suggestion.attendeeKeyword();
        row.scope = suggestion.scope;
        row.style = KVMMailSearchRowObj::Contact;
        rows.push_back(row);
    }
}

void KVMMailSearchSuggestionController::updateSuggestionList(
    const QMap<qint64, QList<WANSessionSuggestViewModel>>& suggestions) {
    suggests_ = suggestions;
    QList<KVMMailSearchRowObj> rows;
    QList<qint64> scopes;
    // QMap walks its keys in ascending order.
    for (auto it = suggestions.cbegin(); it != suggestions.cend(); ++it) {
        if (it.key() == kSearchScopeAll) {
            rows.push_back(searchAllRow(searchTerm_));
        } else if (it.key() >= kSearchScopeFrom && it.key() <= kSearchScopeContains) {
            scopes.push_back(it.key());
        }
    }
    if (!suggestions.isEmpty()) {
        contactScopes_ = scopes;
        currentContactScope_ = scopes.isEmpty() ? std::nullopt : std::optional<qint64>(scopes.first());
    }
    if (!folder_.isNull() && folder_.type() == kFolderTypeSent) {
        contactScopes_ = {kSearchScopeTo, kSearchScopeFrom, kSearchScopeContains};
        currentContactScope_ = kSearchScopeTo;
    }
    if (!contactScopes_.isEmpty()) appendContacts(rows);
    reload(std::move(rows));
}

void KVMMailSearchSuggestionController::updateSuggestionListWithContactScope(qint64 scope) {
    currentContactScope_ = scope;
    QList<KVMMailSearchRowObj> rows;
    const QList<WANSessionSuggestViewModel> all = suggests_.value(kSearchScopeAll);
    rows.push_back(searchAllRow(all.isEmpty() ? QString() : all.first().searchTerm));
    appendContacts(rows);
    reload(std::move(rows));
}

void KVMMailSearchSuggestionController::reload(QList<KVMMailSearchRowObj> rows) {
    model_->setRows(std::move(rows));
    // A moment later the first row is offered, unless the user chose one.
    QPointer<KVMMailSearchSuggestionController> self(this);
    const int count = model_->rowCount();
    uiClock().schedule(100, this, [self, count] {
        if (self && self->selectedRow() < 0 && count > 0) self->selectRow(0);
    });
}

int KVMMailSearchSuggestionController::selectedRow() const {
    if (!display_ || !display_->tableView()) return -1;
    const QModelIndexList selected = display_->tableView()->selectionModel()
                                         ? display_->tableView()->selectionModel()->selectedRows()
                                         : QModelIndexList();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void KVMMailSearchSuggestionController::selectRow(int row) {
    QListView* list = display_ ? display_->tableView() : nullptr;
    const QModelIndex index = model_->index(row, 0);
    if (!list || !index.isValid()) return;
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

void KVMMailSearchSuggestionController::tableViewSelectionAtRow(int row) {
    const KVMMailSearchRowObj* chosen = model_->row(row);
    if (!chosen || chosen->isGroup || !display_) return;
    QLineEdit* field = display_->searchField();
    QString keyword = chosen->keyword;
    qint64 scope = chosen->scope;
    if (row == 0) {
        const bool body = searchBody();
        const bool subject = searchSubject();
        keyword = field ? field->text() : keyword;
        scope = body == subject ? kSearchScopeAll : body ? kSearchScopeBody : kSearchScopeSubject;
    }
    if (delegate_) delegate_->mailSearchSuggestionControllerDidSelectSearchKey(this, keyword, scope);
    if (field) {
        // Shown as chosen, not typed: no new round of suggestions.
        const QSignalBlocker quiet(field);
        field->setText(keyword);
        field->clearFocus();
    }
    display_->hideTableView();
}

bool KVMMailSearchSuggestionController::eventFilter(QObject* watched, QEvent* event) {
    if (!display_ || !display_->isShown() || !display_->tableView()) return QObject::eventFilter(watched, event);
    // Each event reaches the filter once per receiver on its way up; only
    // the first receiver's is handled.
    if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
            return handleMousePress(mouse);
        }
        case QEvent::KeyPress:
            return handleKeyPress(static_cast<QKeyEvent*>(event));
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool KVMMailSearchSuggestionController::handleMousePress(QMouseEvent* event) {
    QListView* list = display_->tableView();
    const QPoint inList = list->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    if (!list->rect().contains(list->mapFromGlobal(event->globalPosition().toPoint()))) {
        display_->hideTableView();
        return true;
    }
    const QModelIndex index = list->indexAt(inList);
    const int row = index.isValid() ? index.row() : -1;
    const KVMMailSearchRowObj* hit = model_->row(row);
    const QRect rowRect = list->visualRect(index);
    if (row == 0 && hit && !hit->isGroup && hit->style == KVMMailSearchRowObj::SearchAll) {
        if (MailSearchSuggestionDelegate::subjectBoxRect(rowRect).contains(inList)) {
            setSearchScopes(!searchSubject(), searchBody());
            list->viewport()->update();
            return true;
        }
        if (MailSearchSuggestionDelegate::bodyBoxRect(rowRect).contains(inList)) {
            setSearchScopes(searchSubject(), !searchBody());
            list->viewport()->update();
            return true;
        }
        tableViewSelectionAtRow(0);
        return true;
    }
    if (hit && hit->isGroup) {
        for (int i = 0; i < contactScopes_.size(); ++i) {
            if (contactScopes_.size() >= 2 && MailSearchSuggestionDelegate::segmentRect(rowRect, i).contains(inList)) {
                updateSuggestionListWithContactScope(contactScopes_[i]);
                break;
            }
        }
        return true;
    }
    tableViewSelectionAtRow(row);
    return true;
}

bool KVMMailSearchSuggestionController::handleKeyPress(QKeyEvent* event) {
    const int last = model_->rowCount() - 1;
    const int selected = selectedRow();
    const auto isHeader = [this](int row) {
        const KVMMailSearchRowObj* r = model_->row(row);
        return r && r->isGroup;
    };
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            tableViewSelectionAtRow(selected);
            return true;
        case Qt::Key_Up:
            if (selected > 0) {
                if (!isHeader(selected - 1)) {
                    selectRow(selected - 1);
                } else if (selected >= 2) {
                    selectRow(selected - 2);
                }
            }
            return true;
        case Qt::Key_Down:
            if (selected < last) {
                if (!isHeader(selected + 1)) {
                    selectRow(selected + 1);
                } else if (selected + 2 <= last) {
                    selectRow(selected + 2);
                }
            }
            return true;
        default:
            return false;
    }
}

}  // namespace kvm
