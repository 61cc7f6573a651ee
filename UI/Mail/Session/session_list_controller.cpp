/*
 * Runs the mail list page: a header strip above a list of conversations or mails, fed by a
 * presenter and steered by named notices. A folder or tag notice drops what belonged to the old
 * list, sets the row filter and tells the presenter to change; the answers come back as callbacks
 * through a detachable screen object. Rows pass from the presenter's model through a filter, an
 * item model and a load-more footer into the view. Search, selection, paging, menus and scroll
 * places are left to helper objects working on this controller, so the order of their creation
 * matters.
 */
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/focus_ring.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <utility>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/session_filter_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_list_filter.h"
#include "UI/Mail/Session/session_list_menus.h"
#include "UI/Mail/Session/session_list_paging.h"
#include "UI/Mail/Session/session_list_place.h"
#include "UI/Mail/Session/session_list_screen.h"
#include "UI/Mail/Session/session_list_selection.h"
#include "UI/Mail/Session/session_row_commands.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Mail/Session/session_search_mode.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/border.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/sdk/notification_relay.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "presenters/zorvel_gen/session_search_controller.h"

namespace kvm {

namespace {

// The wait, in milliseconds, between the notice of a forced full sync and the renewed lookup of
// the folders kept out of the unread view.
constexpr qint64 kExcludedFoldersDelayMs = 2000;
constexpr qint32 kFolderTypeUnreadView = 11;
constexpr int kHeaderHeight = 64;

// Compares the exact type held: a row that carries a conversation, or an empty variant, is no
// mail, and the unread filter lets it through.
bool isMail(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANMail>(); }

}  // namespace

// ---- the controller

KVMMailSessionViewController::KVMMailSessionViewController(WANAccount account, biz::NotificationBus& bus,
                                                           biz::UISettingCenter* settings, Seams seams,
                                                           QWidget* parent)
    : QWidget(parent), account_(std::move(account)), bus_(bus), settings_(settings), seams_(std::move(seams)) {
    // Each seam the caller left empty gets its default here, before the first use: the presenter
    // seam is called further down in this constructor. The defaults that capture `this` live in a
    // member of the controller and are gone with it.
    if (!seams_.presenter) {
        seams_.presenter = [](const WANAccount& account,
                              const std::shared_ptr<zorvel_gen::SessionListInterface>& screen) {
            return WANSessionListPresenter::CreateInstance(account, screen);
        };
    }
    if (!seams_.recordVisit) {
        seams_.recordVisit = [this](const WANSession& session) {
            if (auto module = WANMailModule::GetInstance()) module->updateSessionVisitDate(account_, session);
        };
    }
    if (!seams_.folderWithRid) {
        seams_.folderWithRid = [this](quint64 rid) {
            auto module = WANFolderModule::GetInstance();
            // Without a folder module the answer is a null folder, so callers have to check
            // `isNull()` before they rely on it.
            return module ? module->folderWithFolderRid(account_, static_cast<qint64>(rid)) : WANFolder();
        };
    }

    // The account's tag list starts loading before the presenter reads the
    // first rows, so that they are painted with their tag marks instead of
    // gaining them at their next fill.
    if (auto module = WANMailModule::GetInstance()) module->getAllTags(account_);

    isInitialDefaultSelection_ = true;
    // The shell's bus and the bridge's relay both end in `onNotice`, so a notice is treated alike
    // whichever of the two carries it. The connections are kept so that the destructor can cut
    // them before the table goes.
    listening_ = connect(&bus_, &biz::NotificationBus::postedWithInfo, this,
                         [this](const QString& name, const QVariantMap& info) { onNotice(name, info); });
    if (auto* relay = bridge::NotificationRelay::instance()) {
        relayListening_ = connect(relay, &bridge::NotificationRelay::notified, this,
                                  [this](const QString& name, const QVariantMap& info) { onNotice(name, info); });
    }

    // The presenter talks to this shared screen object rather than to the controller. Both sides
    // can hold it, and detaching it is enough to silence a presenter that lives longer.
    screen_ = std::make_shared<SessionListScreen>(this);
    presenter_ = seams_.presenter(account_, screen_);
    // The helpers come before the table: `initSessionTableView` hands `menus_` to the context menu
    // at once, and its connections call `commands_`, `drag_` and `selection_`. The presenter is
    // older still, because the table's filter is built on its proxy model.
    commands_ = std::make_unique<SessionRowCommands>(*this);
    drag_ = std::make_unique<SessionRowDrag>(*this);
    menus_ = std::make_unique<SessionListMenus>(*this);
    search_ = new SessionSearchMode(*this);
    filterList_ = new SessionListFilter(*this);
    selection_ = new SessionListSelection(*this);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    headerStrip_ = new QWidget(this);
    headerStrip_->setAutoFillBackground(true);
    QPalette white = headerStrip_->palette();
    white.setColor(QPalette::Window, Qt::white);
    headerStrip_->setPalette(white);
    headerStrip_->setFixedHeight(kHeaderHeight);
    auto* stripLayout = new QVBoxLayout(headerStrip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(headerStrip_);
    initSessionTableView();
    search_->makeTable();
    tablesFiller_ = new QWidget(this);
    tablesFiller_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tablesFiller_->hide();
    layout_->addWidget(tablesFiller_);
    // Made last of the helpers, when both tables are in the layout.
    place_ = new SessionListPlace(*this);
    // Once the view is there to hear what the presenter answers.
    mailShowModeChanged();
    setupExcludedUnreadFolders();
}

KVMMailSessionViewController::~KVMMailSessionViewController() {
    // The presenter may outlive this controller; it calls no more here.
    screen_->detach();
    disconnect(listening_);
    // When there was no relay this is an empty connection, and disconnecting it merely answers
    // false.
    disconnect(relayListening_);
    // The view goes before the model it shows, and its last events are
    // none of this controller's business.
    KVMSessionListView* table = table_;
    // With the member already null, `eventFilter` and `SQLModelChanged` return early if something
    // still reaches them while the view is being destroyed.
    table_ = nullptr;
    table->viewport()->removeEventFilter(this);
    table->removeEventFilter(this);
    // Deleted by hand because the order counts: left to the parent, the view would go in the base
    // class destructor, after the members `rows_` and `delegate_` that it still points to.
    delete table;
    if (sessionHeader_) sessionHeader_->searchField()->removeEventFilter(this);
    search_->destroyTable();
}

// Shows the expanding filler while no table takes up the space. The header strip has a fixed
// height, and a box layout with nothing else visible would centre it in the free room instead of
// keeping it at the top.
void KVMMailSessionViewController::fillWhereTheTablesWere(bool fill) {
    if (tablesFiller_) tablesFiller_->setVisible(fill);
}

void KVMMailSessionViewController::setHeaderView(QWidget* header) {
    // The old header is deleted later, not here, so the call may come from one of its own signals.
    // The new one belongs to the strip from `setParent` on; null leaves the strip empty.
    if (headerView_) headerView_->deleteLater();
    headerView_ = header;
    if (header) {
        header->setParent(headerStrip_);
        headerStrip_->layout()->addWidget(header);
    }
}

KVMSessionHeaderView* KVMMailSessionViewController::sessionHeaderView() const { return sessionHeader_.data(); }

void KVMMailSessionViewController::setSessionHeaderView(KVMSessionHeaderView* header) {
    setHeaderView(header);
    // Set before `attachField`, `syncFolderListFolded` and `updateSearchField`, since the latter
    // two do nothing to the header while this member is null.
    sessionHeader_ = header;
    if (!header) return;
    // The header keeps these callbacks, and a header's life is not bound to them; the guarded
    // pointer turns a late click into nothing once the controller is gone.
    QPointer<KVMMailSessionViewController> self(this);
    header->mailFolderShowButtonToggledCallback = [self] {
        if (!self) return;
        if (self->folderListHideShowToggledBlock) self->folderListHideShowToggledBlock();
        // The header flipped its own icon; the page has the last word.
        self->syncFolderListFolded();
    };
    header->mailFilterToggledCallback = [self] {
        if (self) self->filterList_->toggle();
    };
    search_->attachField();
    syncFolderListFolded();
    updateSearchField();
}

void KVMMailSessionViewController::syncFolderListFolded() {
    // Needs both the header and the page's answer; when either is missing the icon stays as it is.
    // It is asked again each time the page is shown, because the folder list can be folded while
    // this page is hidden.
    if (sessionHeader_ && isFolderListFoldedBlock) sessionHeader_->setIsFolderlistFolded(isFolderListFoldedBlock());
}

KVMSessionFilterView* KVMMailSessionViewController::filterView() { return filterList_->view(); }
void KVMMailSessionViewController::filterTypeChanged(quint64 type) { filterList_->typeChanged(type); }

void KVMMailSessionViewController::updateSearchField() {
    QString text = localized(QStringLiteral("mail.session.seach"));
    // The placeholder names the folder only when there is one, its type is not 0 and it can be
    // searched; a tag list has a null folder and so keeps the general text. A folder without a
    // display name of its own shows its plain name.
    if (!curFolder_.isNull() && curFolder_.type() != 0 && mailsession::canSearch(curFolder_)) {
        const QString name = mailsession::displayName(curFolder_).value_or(curFolder_.name());
        text = localized(QStringLiteral("mail.session.search.placeholder.format")).arg(name);
    }
    if (sessionHeader_) sessionHeader_->updateSearchFieldPlaceHolder(text);
}

void KVMMailSessionViewController::resetHeaderForNewList() {
    if (sessionHeader_) {
        // The list itself empties the field: no search starts or ends.
        search_->changeFieldSilently([this] { sessionHeader_->clearState(); });
        sessionHeader_->showFilterView();
    }
    if (search_->suggestions()) search_->suggestions()->folderDidChanged(curFolder_);
    search_->showSessionList();
    // `viewIfMade` answers null as long as the filter view was not needed, so a change of folder
    // does not build it just to repaint it.
    if (KVMSessionFilterView* view = filterList_->viewIfMade()) view->tableView()->viewport()->update();
    updateSearchField();
}

void KVMMailSessionViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncFolderListFolded();
}

// ---- search mode

KVMSessionListView* KVMMailSessionViewController::searchTableView() const { return search_->table(); }
bridge::ACDItemModel* KVMMailSessionViewController::searchRows() const { return search_->rows(); }
SessionListPaging* KVMMailSessionViewController::searchPaging() const { return search_->paging(); }
SessionRowDelegate* KVMMailSessionViewController::searchRowDelegate() const { return search_->delegate(); }
void KVMMailSessionViewController::searchResultsChanged() { search_->resultsChanged(); }
KVMSearchDisplayController* KVMMailSessionViewController::searchDisplayController() const {
    return search_->display();
}
KVMMailSearchSuggestionController* KVMMailSessionViewController::suggestionController() const {
    return search_->suggestions();
}
QWidget* KVMMailSessionViewController::searchLoadingView() const { return search_->coverView(); }
QLabel* KVMMailSessionViewController::searchLoadingTipView() const { return search_->coverTip(); }
KVMSpinnerView* KVMMailSessionViewController::searchLoadingIndicatorView() const { return search_->coverSpinner(); }
bool KVMMailSessionViewController::isSearching() const { return search_->isSearching(); }
const QString& KVMMailSessionViewController::searchTerm() const { return search_->term(); }
qint64 KVMMailSessionViewController::searchScope() const { return search_->scope(); }
void KVMMailSessionViewController::beginSearch() { search_->beginSearch(); }
void KVMMailSessionViewController::endSearch() { search_->endSearch(); }
void KVMMailSessionViewController::showConversationsAgain() { search_->showConversationsAgain(); }
void KVMMailSessionViewController::showSearchList() { search_->showSearchList(); }
void KVMMailSessionViewController::showSessionList() { search_->showSessionList(); }
void KVMMailSessionViewController::searchInteractMails(const QString& email) { search_->interactMails(email); }

QAbstractItemView* KVMMailSessionViewController::currentTableView() const {
    // The keyboard focus and the Down key go through this choice, so they follow search mode
    // without knowing which table is showing.
    return isSearching() ? static_cast<QAbstractItemView*>(search_->table()) : table_;
}

void KVMMailSessionViewController::find() {
    if (sessionHeader_) sessionHeader_->searchField()->setFocus(Qt::ShortcutFocusReason);
}

void KVMMailSessionViewController::ShowLoading(const QString& text) {
    // Loading replaces the empty tip. Clearing the flag also lets the next `ShowEmptyView`
    // announce an empty list again: going from one empty folder to another with loading in between
    // posts the notice twice, while two empty answers in a row post it once.
    emptyShown_ = false;
    search_->showLoading(text);
}

void KVMMailSessionViewController::ShowNoResultView() { search_->showNoResult(); }

void KVMMailSessionViewController::notifySessionListEmpty() {
    bus_.post(QString::fromLatin1(kMailNotificationSessionListEmpty));
}

void KVMMailSessionViewController::suggestListChanged(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items) {
    search_->suggestListChanged(items);
}

void KVMMailSessionViewController::initSessionTableView() {
    rows_ = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat);
    // Without a presenter the filter stands on no model and the list is simply empty.
    filter_ = acd::FilterSortProxyModel::create(presenter_ ? presenter_->proxyModel() : nullptr);
    QPointer<KVMMailSessionViewController> self(this);
    // In the unread view of single mails, the mails of drafts, trash and
    // spam stay out of the list. A filter reads every row of the list, so
    // other folders get none.
    unreadFilter_ = [self](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        if (!self) return true;
        const QVariant row = bridge::toQVariant(object);
        if (!isMail(row)) return true;
        // The set is read at each test rather than copied into the filter, so new folder ids need
        // only a fresh run of it. With 7 and 9 excluded, a mail in folder 9 counts 1 and is
        // dropped, and one in folder 3 counts 0 and stays.
        return !self->excludedUnreadMailFolderRids_.count(row.value<WANMail>().folderRID());
    };
    filter_->reset();
    rows_->setSourceModel(filter_);

    // Rows going away move the selection of the view; that is no choice of
    // the user and leaves the row the list moves on from as it was. This
    // runs before the selection model hears of the removal.
    connect(rows_.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Stays true until the `rowsRemoved` connection below, which is made after the view has
        // its model and so runs late in the removal. The rows still exist at this point, which is
        // what lets `holdSelectedRows` read their objects.
        removingRows_ = true;
        holdSelectedRows(first, last);
    });
    table_ = new KVMSessionListView(this);
    table_->setAccessibleName(tr("Mail list"));
    mailsession::installFocusRing(table_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setModel(rows_.get());
    // The load-more footer sits between the rows and the view.
    std::function<void()> ask;
    if (presenter_) ask = [self] {
            if (self) self->presenter_->LoadMore();
        };
    paging_ = new SessionListPaging(table_, rows_.get(), std::move(ask), this);
    connect(rows_.get(), &QAbstractItemModel::rowsRemoved, this, [this] { removingRows_ = false; });
    // A view does not own its delegate, so the controller keeps it, and it has to outlive the
    // table.
    delegate_ = std::make_unique<SessionRowDelegate>(bridge::ACDItemModel::ObjectRole);
    table_->setItemDelegate(delegate_.get());
    delegate_->attach(table_);
    rows_->setAccessibleText([this](const QModelIndex& row) {
        // `rows_` hands over an index of its own, while the delegate works with indexes of the
        // model the view shows; the footer translates between the two.
        return delegate_ ? delegate_->spokenText(paging_->footer()->mapFromSource(row)) : QString();
    });
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows drag onto the sidebar's folders.
    rows_->setRowsDraggable(true);
    table_->setDragEnabled(true);
    table_->setDragDropMode(QAbstractItemView::DragOnly);
    table_->setDefaultDropAction(Qt::MoveAction);
    // Only row numbers go to the drag helper, as the indexes belong to the view's model and not to
    // `rows_`. Once the controller is gone there is nothing to drag.
    table_->writeRows = [self](const QModelIndexList& indexes) -> QMimeData* {
        if (!self) return nullptr;
        QList<int> rows;
        for (const QModelIndex& index : indexes) rows.push_back(index.row());
        return self->drag_->writeRows(rows);
    };
    // Key presses reach the table, wheel and resize events its viewport, so both are watched.
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    layout_->addWidget(table_, 1);
    KVMTableContextMenu::install(table_, menus_.get());

    // Connected only after the footer is in place: a view that is given another model also gets
    // another selection model, and a connection to the earlier one would hear nothing more.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selection_->changed(); });
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { commands_->open(table_); });
    // Qt calls these two slots in the order they are connected. `rowsArrived` may put off
    // selecting row 0 to the next turn, and `selectHeldRows` runs before that turn comes, so a
    // choice that is put back wins over the first row.
    connect(rows_.get(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsArrived(first, last); });
    connect(rows_.get(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { selectHeldRows(first, last); });
    // A large change is one layout change, which keeps the selection on its
    // conversations; a list left without one selects its first row.
    connect(rows_.get(), &QAbstractItemModel::modelReset, this, [this] { selectFirstRowIfNone(); });
    connect(rows_.get(), &QAbstractItemModel::layoutChanged, this, [this] { selectFirstRowIfNone(); });
    connect(delegate_.get(), &SessionRowDelegate::avatarPressed, this,
            [this](const QModelIndex& index) { commands_->avatarPressed(index); });
    connect(delegate_.get(), &SessionRowDelegate::readDotPressed, this,
            [this](const QModelIndex& index) { commands_->readDotPressed(index); });
    connect(delegate_.get(), &SessionRowDelegate::readStatusHovered, this,
            [this](const QModelIndex& index, bool entered) { commands_->readStatusHovered(index, entered); });
}

// The view shows the footer's model, so an index of `rows_` must not be given to it or to its
// selection model. The row number is the same in both and serves to cross over.
QModelIndex KVMMailSessionViewController::viewIndex(int row) const { return table_->model()->index(row, 0); }

void KVMMailSessionViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_->placeButtons();
    search_->placeCover();
}

void KVMMailSessionViewController::setupExcludedUnreadFolders() {
    excludedUnreadMailFolderRids_.clear();
    for (qint32 type : {kFolderTypeTrash, kFolderTypeSpam, kFolderTypeDrafts}) {
        const qint64 rid = ridWithFolderType(type);
        // -1 stands for an account without a folder of that type. It has to be left out before the
        // cast, which would turn it into the largest 64-bit number.
        if (rid != -1) excludedUnreadMailFolderRids_.insert(static_cast<quint64>(rid));
    }
    if (filter_ && !curFolder_.isNull() && curFolder_.type() == kFolderTypeUnreadView) {
        // The set was refilled under a filter that is already in use, so the rows are judged anew.
        // In other folders the filter is not set, and refilling the set is enough.
        filter_->updateFilterFunc(unreadFilter_);
    }
}

void KVMMailSessionViewController::onNotice(const QString& name, const QVariantMap& info) {
    if (name == QLatin1String("kFolderSelected")) {
        // A notice without this entry yields a default, null folder, which `folderSelected`
        // ignores; the tag below works the same way.
        folderSelected(info.value(QStringLiteral("folder")).value<WANFolder>());
    } else if (name == QLatin1String("kMailNotificationTagSelected")) {
        tagSelected(info.value(QStringLiteral("tag")).value<WANTag>());
    } else if (name == QLatin1String(kMailNotificationSessionMoved) ||
               name == QLatin1String(kMailNotificationMailRemoved) ||
               name == QLatin1String(kMailNotificationSessionRemoved)) {
        // Whichever way conversations or mails leave the list, the selection moves on. The notice
        // carries details, but the next row is found from the list's own state.
        moveToNextSession();
    } else if (name == QLatin1String(kSignificantTimeChangeOccurs)) {
        // What the delegate has prepared for the rows is dropped before the repaint; repainting
        // alone could show the old form again.
        delegate_->invalidateAll();
        table_->viewport()->update();
    } else if (name == QLatin1String(kMailNotificationMailShowModeChanged)) {
        mailShowModeChanged();
    } else if (name == QLatin1String(kMailNotificationSessionShowModeChanged)) {
        qInfo() << "session list show mode changed";
        delegate_->invalidateAll();
        table_->viewport()->update();
    } else if (name == QLatin1String(kMailNotificationSearchInteractMails)) {
        search_->interactMails(info.value(QStringLiteral("email")).toString());
    } else if (name == WANNotificationConstants::ForceFullSyncOccured) {
        QPointer<KVMMailSessionViewController> self(this);
        uiClock().schedule(kExcludedFoldersDelayMs, this, [self] {
            if (self) self->setupExcludedUnreadFolders();
        });
    }
}

// ---- presenter callbacks

void KVMMailSessionViewController::SQLModelChanged() {
    if (!table_) return;
    table_->viewport()->update();
    paging_->modelChanged();
}

void KVMMailSessionViewController::HasMoreChanged(bool hasMore) { paging_->hasMoreChanged(hasMore); }

void KVMMailSessionViewController::LoadMoreFinished(bool hasMore) { paging_->loadMoreFinished(hasMore); }

KVMLoadMoreFooter* KVMMailSessionViewController::footer() const { return paging_->footer(); }
bool KVMMailSessionViewController::hasMore() const { return paging_->hasMore(); }
bool KVMMailSessionViewController::loadingMore() const { return paging_->loading(); }

void KVMMailSessionViewController::ShowEmptyView() {
    // Both row numbers are reset even during a search, because the list behind it has no rows left
    // to point at.
    currentSelectedRow_ = -1;
    firstOperatingRow_ = -1;
    // A search says "no result" itself.
    if (search_->isSearching() || search_->noResultShown()) return;
    search_->showCoverTip(localized(QStringLiteral("mail.session.empty")));
    const bool wasShown = emptyShown_;
    emptyShown_ = true;
    // With the announced conversation forgotten, the next one selected is compared with nothing
    // from the emptied list.
    curSelectionDao_ = QVariant();
    // The reading pane lets go of the last folder's conversation.
    if (!wasShown) notifySessionListEmpty();
}

void KVMMailSessionViewController::HideEmptyView() {
    if (!emptyShown_) return;
    emptyShown_ = false;
    // The empty tip and the search's tip share one cover, so it stays while the search still says
    // that nothing was found.
    if (!search_->noResultShown()) search_->hideCover();
}

// ---- choosing a folder or a tag

// What a folder or tag change forgets of the list shown before: search,
// the announced row, a pending keyboard move, loading and the tip.
void KVMMailSessionViewController::forgetShownList() {
    search_->forget();
    // A conversation may appear in the new list too; without this, one held from the old list
    // would be selected there although the user never chose it.
    forgetHeldSelection();
    curSelectionDao_ = QVariant();
    isInitialDefaultSelection_ = true;
    keyMove_ = false;
    ++keyMoveGeneration_;
    paging_->forget();
    place_->hideNewMailTip();
    delegate_->invalidateAll();
}

void KVMMailSessionViewController::folderSelected(const WANFolder& folder) {
    if (folder.isNull()) return;
    // Has to happen while the old rows are still shown and `curFolder_` still names their folder;
    // afterwards the scroll position would be that of another list.
    if (!curFolder_.isNull()) place_->remember(curFolder_.folderID());
    curFolder_ = folder;
    curTag_ = WANTag();
    forgetShownList();
    // The stored place comes back once the folder's first rows are in.
    restorePending_ = true;
    // Takes effect with the presenter's new list.
    filter_->setFilterFunc(folder.type() == kFolderTypeUnreadView ? unreadFilter_ : acd::FilterSortProxyModel::FilterFunc());
    // The filter is set and the old list forgotten by now, so the rows this call brings meet the
    // new state. The header follows, as its placeholder and the suggestions depend on
    // `curFolder_`.
    if (presenter_) presenter_->ChangeFolder(folder);
    resetHeaderForNewList();
    headerStrip_->setFixedHeight(kHeaderHeight);
}

void KVMMailSessionViewController::hideNoResultView() {
    search_->setNoResultShown(false);
    HideLoading();
}

void KVMMailSessionViewController::HideLoading() {
    // The core ends a search that found nothing with this call too, right
    // after the no-result tip: the tip stays while nothing was found.
    if (search_->noResultShown() && search_->isSearching() && search_->rows()->rowCount() == 0) return;
    search_->setNoResultShown(false);
    search_->hideCover();
    // The user typing in the search field keeps the focus.
    const bool typing = sessionHeader_ && sessionHeader_->searchField()->hasFocus();
    if (!typing && isVisible()) currentTableView()->setFocus(Qt::OtherFocusReason);
    // The first window of the list is in: loads compare with it.
    paging_->firstWindowIn();
    // Leaving here keeps `restorePending_` as it is. If the first rows come in under a filter, the
    // stored place waits for a later `HideLoading` with neither search nor filter.
    if (!restorePending_ || search_->isSearching() || currentFilterType_ != 0) return;
    restorePending_ = false;
    // On the next turn, when the view has laid out the rows.
    QPointer<KVMMailSessionViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->restoreScrollPosition();
    });
}

void KVMMailSessionViewController::tagSelected(const WANTag& tag) {
    if (tag.isNull()) return;
    curTag_ = tag;
    // Folder and tag exclude each other, and the null folder is what tells the other methods that
    // a tag is shown. There is no place stored for a tag, so nothing is left to restore, and the
    // filter of the unread view is taken off.
    curFolder_ = WANFolder();
    forgetShownList();
    restorePending_ = false;
    filter_->setFilterFunc({});
    if (presenter_) presenter_->ChangeTag(tag);
    resetHeaderForNewList();
    headerStrip_->setFixedHeight(kHeaderHeight);
}

void KVMMailSessionViewController::mailShowModeChanged() {
    // The presenter knows two modes: 0 stays 0, any other setting, such as 2, becomes 1, and
    // missing settings count as 0.
    if (presenter_) presenter_->SessionDisplayModeChanged(settings_ && settings_->mailShowMode() != 0 ? 1 : 0);
}

std::optional<KVMMailSessionViewController::DisplayStatus> KVMMailSessionViewController::displayStatus(
    const QString& folderId) const {
    return place_->displayStatus(folderId);
}

QPushButton* KVMMailSessionViewController::newMailButton() const { return place_->newMailButton(); }
QPushButton* KVMMailSessionViewController::scrollToTopButton() const { return place_->scrollToTopButton(); }
void KVMMailSessionViewController::scrollToTop() { place_->scrollToTop(); }

void KVMMailSessionViewController::restoreScrollPosition() {
    // Asked again here because a turn of the event loop has passed since `HideLoading` scheduled
    // this, and a search, a filter or a tag may have come in between.
    if (search_->isSearching() || currentFilterType_ != 0 || curFolder_.isNull()) return;
    place_->restore(curFolder_.folderID());
}

// ---- selection

QVariant KVMMailSessionViewController::objectAtRow(int row) const {
    // Measured against `rows_` and not the view's model, so a row the footer adds below answers an
    // empty variant instead of an object.
    if (row < 0 || row >= rows_->rowCount()) return {};
    return rows_->data(rows_->index(row, 0), bridge::ACDItemModel::ObjectRole);
}

void KVMMailSessionViewController::selectRow(int row) {
    if (row < 0 || row >= rows_->rowCount()) return;
    const QModelIndex index = viewIndex(row);
    // Replaces the whole selection and moves the keyboard's current row with it. `selectHeldRows`
    // selects without clearing, because it may put back several rows.
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

namespace {

// What a row of the list stands for, across its removal and return: its
// conversation or its mail.
QString rowIdentity(const QVariant& object) {
    if (object.metaType() == QMetaType::fromType<WANSession>()) {
        return QStringLiteral("s:") + object.value<WANSession>().sessionID();
    }
    if (object.metaType() == QMetaType::fromType<WANMail>()) return QStringLiteral("m:") + object.value<WANMail>().itemID();
    return {};
}

}  // namespace

void KVMMailSessionViewController::holdSelectedRows(int first, int last) {
    // A conversation whose row changes (a newer mail, the calendar
    // conversation's answers) is taken out and put back, often in the same
    // place: the user's choice is held through it rather than left to the
    // first row.
    QItemSelectionModel* selection = table_->selectionModel();
    if (!selection) return;
    for (int row = first; row <= last && row < rows_->rowCount(); ++row) {
        if (!selection->isSelected(viewIndex(row))) continue;
        const QString identity = rowIdentity(objectAtRow(row));
        if (identity.isEmpty() || heldSelection_.contains(identity)) continue;
        heldSelection_.append(identity);
        // The current row is remembered apart from the selected ones, since several rows may be
        // selected but only one takes the keyboard. An identity whose row does not return stays
        // held until the list is changed.
        if (selection->currentIndex().row() == row) heldCurrent_ = identity;
    }
}

void KVMMailSessionViewController::selectHeldRows(int first, int last) {
    if (heldSelection_.isEmpty()) return;
    QItemSelectionModel* selection = table_->selectionModel();
    // Marks the selection changes below as putting back, not choosing. The former value is
    // restored at the end rather than false, so a nested call does not end the mark of the outer
    // one.
    const bool restoring = std::exchange(restoringSelection_, true);
    for (int row = first; row <= last && row < rows_->rowCount(); ++row) {
        const QString identity = rowIdentity(objectAtRow(row));
        // Takes the identity out as it finds it. Say "s:A" and "s:B" are held with "s:B" current,
        // and rows 2 and 3 bring them back: row 2 is added to the selection, row 3 also becomes
        // current, and the empty list makes later insertions return at once.
        if (!heldSelection_.removeOne(identity)) continue;
        const QModelIndex index = viewIndex(row);
        if (identity == heldCurrent_) {
            selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            heldCurrent_.clear();
        } else {
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    restoringSelection_ = restoring;
}

void KVMMailSessionViewController::forgetHeldSelection() {
    heldSelection_.clear();
    heldCurrent_.clear();
}

void KVMMailSessionViewController::selectFirstRowIfNone() {
    // Safe to call after any change, as an existing selection is left alone; the delayed call from
    // `rowsArrived` counts on this when the selection has come back meanwhile.
    if (rows_->rowCount() == 0 || table_->selectionModel()->hasSelection()) return;
    selectRow(0);
}

void KVMMailSessionViewController::moveToNextSession() { selection_->moveToNext(); }
void KVMMailSessionViewController::setSelectedSession(const WANSession& session) {
    selection_->announceSession(session);
}
void KVMMailSessionViewController::setSelectedMail(const WANMail& mail) { selection_->announceMail(mail); }

// ---- rows arriving, scrolling

void KVMMailSessionViewController::rowsArrived(int first, int last) {
    // Mail came into a list that said it had none.
    if (emptyShown_ && !search_->isSearching()) HideEmptyView();
    // Only rows inserted at the very top count as arrivals: rows 0 to 2 make 3. Rows that come in
    // further down, such as older ones being loaded, do not.
    if (first == 0) place_->rowsArrivedAtTop(last - first + 1);
    if (!table_->selectionModel()->hasSelection()) {
        // The view places the rows first; then row 0 is selected.
        QPointer<KVMMailSessionViewController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->selectFirstRowIfNone();
        });
    }
}

// ---- keys

bool KVMMailSessionViewController::eventFilter(QObject* watched, QEvent* event) {
    if (!table_) return QWidget::eventFilter(watched, event);
    KVMSessionListView* searchTable = search_->table();
    // Comes before the row commands so that Escape in the results ends the search instead of being
    // handled as a key on a row.
    if (event->type() == QEvent::KeyPress && searchKey(watched, static_cast<QKeyEvent*>(event))) return true;
    if (watched == searchTable && event->type() == QEvent::KeyPress) {
        return commands_->handleKey(*searchTable, static_cast<QKeyEvent*>(event));
    }
    if (watched == searchTable) return QWidget::eventFilter(watched, event);
    if (searchTable && watched == searchTable->viewport() && event->type() == QEvent::Wheel &&
        static_cast<QWheelEvent*>(event)->angleDelta().y() < 0) {
        search_->paging()->wheelTurnedDown();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        return commands_->handleKey(*table_, static_cast<QKeyEvent*>(event));
    }
    if (watched == table_->viewport() && event->type() == QEvent::Wheel &&
        static_cast<QWheelEvent*>(event)->angleDelta().y() < 0) {
        paging_->wheelTurnedDown();
    }
    if (watched == table_->viewport() && event->type() == QEvent::Resize) place_->placeButtons();
    return QWidget::eventFilter(watched, event);
}

// Escape in the search field or the results ends the search; Down in the
// field goes to the list shown.
bool KVMMailSessionViewController::searchKey(QObject* watched, QKeyEvent* event) {
    const bool inField = sessionHeader_ && watched == sessionHeader_->searchField();
    // Keys from elsewhere, the main list included, are not for the search and go on to the other
    // checks.
    if (watched != search_->table() && !inField) return false;
    if (event->key() == Qt::Key_Escape) {
        endSearch();
        return true;
    }
    // Only the field gives Down away. In the results it has to fall through, so that the row
    // commands can move the selection.
    if (inField && event->key() == Qt::Key_Down) {
        currentTableView()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

// ---- the parts' commands

void KVMMailSessionViewController::performAction(quint64 type, const QVariant& dao, const WANFolder& folder,
                                                 bool fromSearch) {
    commands_->performAction(type, dao, folder, fromSearch);
}

void KVMMailSessionViewController::sessionCellDoubleClick(QAbstractItemView* table) { commands_->open(table); }

QMimeData* KVMMailSessionViewController::writeRowsToPasteboard(const QList<int>& rows) {
    return drag_->writeRows(rows);
}

QMenu* KVMMailSessionViewController::contextMenuForDAOs(const QVariantList& daos) {
    return menus_->menuForObjects(daos);
}

std::optional<bool> KVMMailSessionViewController::shouldShowMenuForRow(QAbstractItemView& view, int row) {
    return menus_->shouldShowMenuForRow(view, row);
}

std::optional<bool> KVMMailSessionViewController::shouldShowMenuForRows(QAbstractItemView& view,
                                                                       const QList<int>& rows) {
    return menus_->shouldShowMenuForRows(view, rows);
}

std::optional<QMenu*> KVMMailSessionViewController::menuForRows(QAbstractItemView& view, const QList<int>& rows) {
    return menus_->menuForRows(view, rows);
}

WANFolder KVMMailSessionViewController::folderWithRid(quint64 rid) const { return seams_.folderWithRid(rid); }

}  // namespace kvm
