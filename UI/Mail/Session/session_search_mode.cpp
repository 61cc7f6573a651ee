/*
 * Runs the mail list's search, in which a second table of results takes the conversations' place.
 * Typing goes through `beginSearch` and a search on each change, while Return or a chosen
 * suggestion goes to `startSearch`; emptying the field brings the conversations back. `listShown_`
 * says which table is chosen, the cover whether either may show, and `showTables` applies both.
 * `term_` and `scope_` name the search being paged, and `searching_` lets result selections reach
 * the list. `makeTable` has to run first, since `showTables` and `resultsFor` use what it makes
 * unchecked.
 */
#include "UI/Mail/Session/session_search_mode.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_spinner_view.h"
#include "UI/Components/Common/kvm_table_extensions.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/focus_ring.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_list_menus.h"
#include "UI/Mail/Session/session_list_paging.h"
#include "UI/Mail/Session/session_list_selection.h"
#include "UI/Mail/Session/session_list_screen.h"
#include "UI/Mail/Session/session_row_commands.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "acd/proxy_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_search_controller.h"

namespace kvm {

namespace {

// The header strip is 64 high with its filter view and 40 while a search hides that view; the
// suggestions' inset uses the same 40.
constexpr int kFullHeaderHeight = 64;
constexpr int kSearchModeHeaderHeight = 40;
constexpr int kCoverTop = 40;
constexpr int kCoverHeight = 300;

bool searchIsSession(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANSession>(); }
bool searchIsMail(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANMail>(); }

}  // namespace

SessionSearchMode::SessionSearchMode(KVMMailSessionViewController& list) : QObject(&list), list_(list) {}

SessionSearchMode::~SessionSearchMode() {
    // The search controller may outlive the list; it calls no more here.
    if (screen_) screen_->detach();
}

// Works without a presenter too: the table, paging and delegate are still made, but no rows come
// and nothing is asked for. Later uses of `controller_` therefore test it, while those of
// `paging_` need not.
void SessionSearchMode::makeTable() {
    const auto& presenter = list_.presenter();
    // The search reports to a screen object of its own, so that its answers
    // about more results never reach the conversations' paging.
    screen_ = std::make_shared<SessionListScreen>(&list_, SessionListScreen::Table::SearchResults);
    if (presenter) presenter->SetSearchUIInterface(screen_);
    controller_ = presenter ? presenter->searchController() : nullptr;
    rows_ = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat);
    if (controller_) rows_->setSourceModel(controller_->searchProxyModel());
    table_ = new KVMSessionListView(&list_);
    table_->setObjectName(QStringLiteral("searchResultTableView"));
    // Named apart from the conversations, which it takes the place of.
    table_->setAccessibleName(KVMMailSessionViewController::tr("Search results"));
    mailsession::installFocusRing(table_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setModel(rows_.get());
    std::function<void()> ask;
    // Left empty without a controller, so paging has nothing to call.
    if (controller_) ask = [this] { controller_->LoadMore(); };
    paging_ = new SessionListPaging(table_, rows_.get(), std::move(ask), this);
    // A delegate of its own: it paints results, with the folder before the
    // subject and the term marked.
    delegate_ = std::make_unique<SessionRowDelegate>(bridge::ACDItemModel::ObjectRole);
    delegate_->setSearching(true);
    table_->setItemDelegate(delegate_.get());
    delegate_->attach(table_);
    // The lambdas keep a reference to the list's commands, which must live as long as these
    // connections. Naming `this` as context cuts them when this object goes.
    SessionRowCommands& commands = list_.commands();
    connect(delegate_.get(), &SessionRowDelegate::avatarPressed, this,
            [&commands](const QModelIndex& index) { commands.avatarPressed(index); });
    connect(delegate_.get(), &SessionRowDelegate::readDotPressed, this,
            [&commands](const QModelIndex& index) { commands.readDotPressed(index); });
    connect(delegate_.get(), &SessionRowDelegate::readStatusHovered, this,
            [&commands](const QModelIndex& index, bool entered) { commands.readStatusHovered(index, entered); });
    // A result is spoken as a conversation's row is.
    rows_->setAccessibleText([this](const QModelIndex& row) {
        // The model hands over an index of its own, while the delegate reads indexes of the
        // footer's model, so the row is mapped first.
        return delegate_ ? delegate_->spokenText(paging_->footer()->mapFromSource(row)) : QString();
    });
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keys arrive at the table and mouse events at its viewport, so the list filters both.
    table_->installEventFilter(&list_);
    table_->viewport()->installEventFilter(&list_);
    // Starts hidden; from here on `showTables` decides which of the two tables is seen.
    table_->hide();
    list_.layout_->addWidget(table_, 1);
    KVMTableContextMenu::install(table_, list_.menus_.get());
    // Setting a model gives a view a new selection model, so this connection has to come after the
    // model is in place.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { list_.commands().open(table_); });
}

// Needs a table from `makeTable`. The member is cleared before the delete, so a `resultsChanged`
// arriving meanwhile or later finds no table and returns. The list's filter comes off first, so
// that it is not handed the dying table's own events.
void SessionSearchMode::destroyTable() {
    KVMSessionListView* table = table_;
    table_ = nullptr;
    table->removeEventFilter(&list_);
    delete table;
}

void SessionSearchMode::resultsChanged() {
    if (!table_) return;
    table_->viewport()->update();
    paging_->modelChanged();
}

// A search is the pair of term and scope: "plan" in scope 0 and "plan" in scope 2 are two
// searches, while the same pair again keeps the paging and the marks as they are.
void SessionSearchMode::resultsFor(const QString& term, qint64 scope) {
    // The search controller goes on with a search asked for again.
    if (term == term_ && scope == scope_) return;
    term_ = term;
    scope_ = scope;
    // Another search starts its paging afresh: its first page says whether
    // more exists.
    paging_->forget();
    paging_->hasMoreChanged(false);
    delegate_->setSearching(true, term, static_cast<quint64>(scope));
}

// Does its work once, guarded by `display_`. While there is no header it does nothing and may be
// called again later.
void SessionSearchMode::attachField() {
    KVMSessionHeaderView* header = list_.sessionHeaderView();
    if (!header || display_) return;
    display_ = new KVMSearchDisplayController(header->searchField(), &list_, &list_);
    suggestions_ = new KVMMailSearchSuggestionController(display_, &list_);
    display_->setContentInset(QMargins(10, kSearchModeHeaderHeight, 10, 0));
    display_->setTableViewHeight(400);
    if (QListView* dropDown = display_->tableView()) {
        auto* shadow = new QGraphicsDropShadowEffect(dropDown);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(10);
        // An alpha of 153 out of 255 is black at 60 percent.
        shadow->setColor(QColor(0, 0, 0, 153));
        dropDown->setGraphicsEffect(shadow);
        // Rounded at 6: the list paints its own white behind a clear viewport,
        // so that the corners stay clipped.
        dropDown->viewport()->setAutoFillBackground(false);
        dropDown->setStyleSheet(QStringLiteral("QListView { background: white; border: none; border-radius: 6px; }"));
    }
    display_->setDelegate(this);
    suggestions_->setDelegate(this);
    // The suggestions are told the folder already open, since they are made after it was chosen.
    suggestions_->folderDidChanged(list_.curFolder());
    header->searchField()->installEventFilter(&list_);
}

void SessionSearchMode::setFieldSilently(const QString& text) {
    KVMSessionHeaderView* header = list_.sessionHeaderView();
    if (!header) return;
    // Two guards work together: the blocker stops the field's own signals, and `settingField_`
    // turns away a change that reaches this object through the display controller. The lambda runs
    // before the call returns, so holding `text` by reference is sound.
    changeFieldSilently([header, &text] {
        // Not typed: the drop-down of suggestions does not open for it.
        const QSignalBlocker quiet(header->searchField());
        if (text.isEmpty()) {
            header->searchField()->clear();
        } else {
            header->searchField()->setText(text);
        }
    });
}

// Covers only what is reported while `change` runs, not what is queued for later. Calls must not
// be nested, because the inner one lowers the flag for the rest of the outer one.
void SessionSearchMode::changeFieldSilently(const std::function<void()>& change) {
    settingField_ = true;
    change();
    settingField_ = false;
}

// The term is trimmed, so a field holding only spaces counts as empty and brings the conversations
// back.
void SessionSearchMode::searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController* controller) {
    if (settingField_) return;
    const QString term = controller->searchField()->text().trimmed();
    if (!term.isEmpty()) {
        beginSearch();
        noResultShown_ = false;
        // Paging is reset before the controller is told. The other way round, a controller
        // answering at once would have its word about more results wiped.
        resultsFor(term, 0);
        if (controller_) controller_->SearchTermDidChange(term);
        if (suggestions_) suggestions_->searchTermDidChange(term);
        return;
    }
    // Unlike `endSearch`, this leaves the focus and the field alone, since the user may go on
    // typing.
    showConversationsAgain();
    searching_ = false;
}

void SessionSearchMode::searchDisplayDidPerformSearch(KVMSearchDisplayController* controller) {
    const QString term = controller->searchField()->text().trimmed();
    if (term.isEmpty()) return;
    // The suggestions would cover the results.
    controller->hideTableView();
    startSearch(term, kSearchScopeAll);
}

void SessionSearchMode::mailSearchSuggestionControllerDidSelectSearchKey(KVMMailSearchSuggestionController*,
                                                                         const QString& keyword, qint64 scope) {
    startSearch(keyword, scope);
}

// Does not raise `searching_`: typing has done so through `beginSearch`, and `interactMails` does
// it itself. A caller that comes neither way must raise it, or selections among the results are
// ignored.
void SessionSearchMode::startSearch(const QString& term, qint64 scope) {
    noResultShown_ = false;
    showSearchList();
    resultsFor(term, scope);
    if (controller_) controller_->StartSearch(term, static_cast<qint64>(scope));
}

// Only the first change of a search does this work; later keystrokes return at once, so the
// results table is not reset at each letter.
void SessionSearchMode::beginSearch() {
    if (searching_) return;
    searching_ = true;
    showSearchList();
    if (KVMSessionHeaderView* header = list_.sessionHeaderView()) header->hideFilterView();
    list_.headerStrip()->setFixedHeight(kSearchModeHeaderHeight);
}

void SessionSearchMode::showConversationsAgain() {
    // With the term emptied, the same words searched again count as a new search. Otherwise
    // `resultsFor` would return early and leave the paging cleared here.
    term_.clear();
    paging_->forget();
    paging_->hasMoreChanged(false);
    if (controller_) controller_->ClearSearchStatus();
    showSessionList();
    if (KVMSessionHeaderView* header = list_.sessionHeaderView()) header->showFilterView();
    list_.headerStrip()->setFixedHeight(kFullHeaderHeight);
}

void SessionSearchMode::endSearch() {
    if (!searching_) return;
    showConversationsAgain();
    if (display_) display_->hideTableView();
    list_.sessionTableView()->setFocus(Qt::OtherFocusReason);
    // Cleared silently, or the emptied field would be reported as a change and bring the
    // conversations back a second time.
    setFieldSilently({});
    searching_ = false;
    noResultShown_ = false;
    // While the cover was up, `showSessionList` kept both tables hidden, so the conversations are
    // shown here once it is gone. `listShown_` is already false by now.
    if (cover_ && !cover_->isHidden()) {
        cover_->hide();
        showTables(true);
    }
}

// Only drops the state; tables, field and header are not touched.
void SessionSearchMode::forget() {
    searching_ = false;
    term_.clear();
    // The new list's rows are its own choice: nothing of the list left is
    // taken back when the conversations show again.
    listShown_ = false;
}

// The cover sits on the list's top: while it shows, neither list does (its
// bar would sit on the first row's senders); hiding it shows the chosen one.
void SessionSearchMode::showSearchList() {
    // Set before `showTables`, which reads it to choose the table.
    listShown_ = true;
    showTables(!cover_ || cover_->isHidden());
    // A reset clears the selection without a selection signal, so each search starts with no row
    // chosen and `selectionChanged` does not run for it.
    table_->reset();
}

void SessionSearchMode::showSessionList() {
    // Lowers the flag and keeps its old value in one step: `showTables` needs the new one, the
    // test below the old. When the conversations were showing already, their selection is not
    // announced again.
    const bool fromResults = std::exchange(listShown_, false);
    showTables(!cover_ || cover_->isHidden());
    list_.sessionTableView()->viewport()->update();
    // The conversation chosen before the search is the choice again: the
    // reading pane goes back to it.
    if (fromResults) list_.selection_->changed();
}

// With `shown` true exactly one table is visible, the one `listShown_` names. With false neither
// is, and the list is told to fill the space they leave.
void SessionSearchMode::showTables(bool shown) {
    list_.sessionTableView()->setVisible(shown && !listShown_);
    table_->setVisible(shown && listShown_);
    list_.fillWhereTheTablesWere(!shown);
}

void SessionSearchMode::interactMails(const QString& email) {
    if (email.isEmpty()) return;
    // Raised by hand because the field is set silently and so never reaches `beginSearch`. The
    // silence also keeps the typed path from starting a search of its own in scope 0 beside this
    // one.
    searching_ = true;
    setFieldSilently(email);
    startSearch(email, 6);
}

void SessionSearchMode::selectRow(int row) {
    // Rows outside the results are ignored, so an empty result list selects nothing.
    if (row < 0 || row >= rows_->rowCount()) return;
    table_->selectionModel()->setCurrentIndex(rows_->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SessionSearchMode::selectionChanged() {
    // Once a search is over, changes in the hidden results table must not replace the conversation
    // chosen in the list.
    if (!searching_) return;
    const int row = list_.commands().chosenRow(*table_);
    // With 20 results the last valid row is 19; -1 and 20 both leave the list's choice as it was.
    if (row < 0 || row >= rows_->rowCount()) return;
    // The list moves on from here after a removal.
    list_.currentSelectedRow_ = row;
    list_.firstOperatingRow_ = row;
    const QVariant object = rows_->data(rows_->index(row, 0), bridge::ACDItemModel::ObjectRole);
    // Results may be mails or conversations, and each goes to its own setter. A row of another
    // type moves the remembered row but selects nothing.
    if (searchIsMail(object)) {
        list_.setSelectedMail(object.value<WANMail>());
    } else if (searchIsSession(object)) {
        list_.setSelectedSession(object.value<WANSession>());
    }
}

// Built at the first call and kept. It comes back placed but still hidden the first time, so
// callers show it themselves. It lies over the list rather than in its layout, hence the placing
// at each call.
QWidget* SessionSearchMode::cover() {
    if (!cover_) {
        cover_ = new QWidget(&list_);
        cover_->setObjectName(QStringLiteral("searchLoadingView"));
        auto* column = new QVBoxLayout(cover_);
        column->setContentsMargins(0, 48, 0, 0);
        column->setSpacing(16);
        coverSpinner_ = new KVMSpinnerView(cover_);
        coverSpinner_->setStyle(KVMSpinnerView::Style::Spinning);
        coverSpinner_->setColor(Qt::black);
        coverSpinner_->setFixedSize(48, 48);
        auto* faded = new QGraphicsOpacityEffect(coverSpinner_);
        faded->setOpacity(0.6);
        coverSpinner_->setGraphicsEffect(faded);
        column->addWidget(coverSpinner_, 0, Qt::AlignHCenter);
        coverTip_ = new QLabel(cover_);
        // The tip can hold the words searched for, so it is shown as plain text and a "<b>" stays
        // as typed.
        coverTip_->setTextFormat(Qt::PlainText);
        coverTip_->setAlignment(Qt::AlignCenter);
        coverTip_->setWordWrap(true);
        coverTip_->setFont(KVMUIConfiguration::shared().l14Font());
        QPalette palette = coverTip_->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.4, 0.4, 0.4));
        coverTip_->setPalette(palette);
        column->addWidget(coverTip_);
        column->addStretch();
        cover_->hide();
    }
    placeCover();
    return cover_;
}

void SessionSearchMode::placeCover() {
    // The width follows the list while the height is fixed: the cover takes 300 pixels from 40
    // down. Before the cover is made there is nothing to place.
    if (cover_) cover_->setGeometry(0, kCoverTop, list_.width(), kCoverHeight);
}

void SessionSearchMode::showCoverTip(const QString& tip) {
    QWidget* view = cover();
    showTables(false);
    // The spinner may still be turning from `showLoading`; a plain tip stands without it.
    coverSpinner_->stopAnimation();
    coverSpinner_->hide();
    coverTip_->setText(tip);
    view->raise();
    view->show();
}

void SessionSearchMode::hideCover() {
    if (!cover_) return;
    // Passes true outright: the cover is not hidden yet at this point, so the test used in
    // `showSearchList` would keep both tables away.
    showTables(true);
    cover_->hide();
    coverSpinner_->stopAnimation();
}

void SessionSearchMode::showLoading(const QString& text) {
    QWidget* view = cover();
    showTables(false);
    // During a search `text` is the term and is set into the localized sentence; at other times it
    // is the whole tip.
    coverTip_->setText(searching_ ? localized(QStringLiteral("mail.search.tip_format")).arg(text) : text);
    view->raise();
    view->show();
    // `showCoverTip` may have hidden the spinner, so it is shown again before it turns.
    coverSpinner_->show();
    coverSpinner_->startAnimation();
}

void SessionSearchMode::showNoResult() {
    noResultShown_ = true;
    showCoverTip(localized(QStringLiteral("mail.search.no_result")));
    QPointer<KVMMailSessionViewController> owner(&list_);
    // The list is told from the event loop, after the cover is up and the caller has finished.
    // With the list as context, the call is dropped if the list is destroyed first.
    QTimer::singleShot(0, &list_, [owner] {
        if (owner) owner->notifySessionListEmpty();
    });
}

void SessionSearchMode::suggestListChanged(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items) {
    // The suggestions exist only after `attachField`; items that come earlier are dropped.
    if (suggestions_) suggestions_->updateSuggestionList(groupSuggestions(items));
}

}  // namespace kvm
