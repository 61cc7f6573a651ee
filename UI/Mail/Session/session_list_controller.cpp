#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/focus_ring.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "Biz/Settings/notification_bus.h"
#include "Biz/Settings/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "UI/Mail/Session/session_filter_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Mail/Session/session_windows.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/border.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/sdk/notification_relay.h"
#include "bridge/records/wan_attendee.h"
#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "presenters/zorvel_gen/session_search_controller.h"

namespace kvm {

namespace {

constexpr qint64 kMoveOnDelayMs = 300;
constexpr qint64 kLoadMoreDelayMs = 300;
constexpr qint64 kExcludedFoldersDelayMs = 2000;
constexpr int kNewMailTipStep = 89;
constexpr int kNewMailTipStepOtherMode = 104;
constexpr qint32 kFolderTypeUnreadView = 11;
constexpr int kDragImageSide = 48;
constexpr int kHeaderHeight = 64;
constexpr int kFilterViewLeft = 9;
constexpr int kFilterViewTop = 66;
constexpr int kSearchHeaderHeight = 40;
constexpr int kLoadingViewTop = 40;
constexpr int kLoadingViewHeight = 300;

bool isSession(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANSession>(); }
bool isMail(const QVariant& v) { return v.metaType() == QMetaType::fromType<WANMail>(); }

WANAttendee personOf(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<WANAttendee>() ? v.value<WANAttendee>() : WANAttendee();
}

QImage dragPlaceholder() {
    QImage image(kDragImageSide, kDragImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(58, 145, 252), 2));
    p.setBrush(Qt::white);
    const QRectF envelope(4, 10, 40, 28);
    p.drawRoundedRect(envelope, 3, 3);
    p.drawLine(envelope.topLeft() + QPointF(2, 2), QPointF(24, 26));
    p.drawLine(envelope.topRight() + QPointF(-2, 2), QPointF(24, 26));
    return image;
}

}  // namespace

// The presenter's screen object: it forwards to the controller while the
// controller lives (the presenter may call after the controller is gone).
class KVMMailSessionViewController::Screen final : public zorvel_gen::SessionListInterface {
public:
    explicit Screen(KVMMailSessionViewController* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }
    void SQLModelChanged() override {
        if (owner_) owner_->SQLModelChanged();
    }
    void AccountChanged() override {}
    void LoadMoreFinished(bool hasMore) override {
        if (owner_) owner_->LoadMoreFinished(hasMore);
    }
    void HasMoreChanged(bool hasMore) override {
        if (owner_) owner_->HasMoreChanged(hasMore);
    }
    void ShowEmptyView() override {
        if (owner_) owner_->ShowEmptyView();
    }
    void HideEmptyView() override {
        if (owner_) owner_->HideEmptyView();
    }
    // Search mode's callbacks.
    void ShowLoading(const std::string& text) override {
        if (owner_) owner_->ShowLoading(QString::fromStdString(text));
    }
    void HideLoading() override {
        if (owner_) owner_->HideLoading();
    }
    void ShowNoResultView() override {
        if (owner_) owner_->ShowNoResultView();
    }
    void hideNoResultView() override {
        if (owner_) owner_->hideNoResultView();
    }
    void suggestListChanged(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items) override {
        if (owner_) owner_->suggestListChanged(items);
    }

private:
    QPointer<KVMMailSessionViewController> owner_;
};

// ---- the list view

QMimeData* KVMSessionListView::mimeDataFor(const QModelIndexList& indexes) const {
    return writeRows ? writeRows(indexes) : nullptr;
}

void KVMSessionListView::startDrag(Qt::DropActions supportedActions) {
    QModelIndexList indexes = selectionModel()->selectedRows();
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QMimeData* data = mimeDataFor(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(dragPlaceholder()));
    // The image sits up and left of the pointer, as the placeholder's
    // envelope is meant to hang below it.
    drag->setHotSpot(QPoint(20, 28));
    const Qt::DropAction done = drag->exec(supportedActions, Qt::MoveAction);
    qInfo() << "drag end with operation =" << static_cast<unsigned long>(done);
}

// ---- the controller

KVMMailSessionViewController::KVMMailSessionViewController(WANAccount account, biz::NotificationBus& bus,
                                                           biz::UISettingCenter* settings, Seams seams,
                                                           QWidget* parent)
    : QWidget(parent), account_(std::move(account)), bus_(bus), settings_(settings), seams_(std::move(seams)) {
    if (!seams_.presenter) {
        seams_.presenter = [](const WANAccount& account,
                              const std::shared_ptr<zorvel_gen::SessionListInterface>& screen) {
            return zorvel_gen::SessionListPresenter::CreateInstance(account.toCore(), screen);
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
            return module ? module->folderWithFolderRid(account_, static_cast<qint64>(rid)) : WANFolder();
        };
    }

    isInitialDefaultSelection_ = true;
    lastScrollBottom_ = 0;
    listening_ = connect(&bus_, &biz::NotificationBus::postedWithInfo, this,
                         [this](const QString& name, const QVariantMap& info) { onNotice(name, info); });
    if (auto* relay = bridge::NotificationRelay::instance()) {
        relayListening_ = connect(relay, &bridge::NotificationRelay::notified, this,
                                  [this](const QString& name, const QVariantMap& info) { onNotice(name, info); });
    }

    screen_ = std::make_shared<Screen>(this);
    presenter_ = seams_.presenter(account_, screen_);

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
    initSearchResultTableView();
    initFloatingButtons();
    // Once the view is there to hear what the presenter answers.
    mailShowModeChanged();
    setupExcludedUnreadFolders();
}

KVMMailSessionViewController::~KVMMailSessionViewController() {
    if (filterView_) qApp->removeEventFilter(this);
    // The presenter may outlive this controller; it calls no more here.
    screen_->detach();
    disconnect(listening_);
    disconnect(relayListening_);
    // The view goes before the model it shows, and its last events are
    // none of this controller's business.
    KVMSessionListView* table = table_;
    table_ = nullptr;
    table->viewport()->removeEventFilter(this);
    table->removeEventFilter(this);
    delete table;
    if (sessionHeader_) sessionHeader_->searchField()->removeEventFilter(this);
    KVMSessionListView* searchTable = searchTable_;
    searchTable_ = nullptr;
    searchTable->removeEventFilter(this);
    delete searchTable;
}

void KVMMailSessionViewController::setHeaderView(QWidget* header) {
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
    sessionHeader_ = header;
    if (!header) return;
    QPointer<KVMMailSessionViewController> self(this);
    header->mailFolderShowButtonToggledCallback = [self] {
        if (!self) return;
        if (self->folderListHideShowToggledBlock) self->folderListHideShowToggledBlock();
        // The header flipped its own icon; the page has the last word.
        self->syncFolderListFolded();
    };
    header->mailFilterToggledCallback = [self] {
        if (!self) return;
        KVMSessionFilterView* view = self->filterView();
        if (view->isVisible()) {
            view->hide();
        } else {
            view->raise();
            view->show();
        }
    };
    initSearchController();
    syncFolderListFolded();
    updateSearchField();
}

void KVMMailSessionViewController::syncFolderListFolded() {
    if (sessionHeader_ && isFolderListFoldedBlock) sessionHeader_->setIsFolderlistFolded(isFolderListFoldedBlock());
}

KVMSessionFilterView* KVMMailSessionViewController::filterView() {
    if (!filterView_) {
        filterView_ = KVMSessionFilterView::loadFromNib(this);
        auto* shadow = new QGraphicsDropShadowEffect(filterView_);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(6);
        shadow->setColor(QColor(0, 0, 0, 153));
        filterView_->setGraphicsEffect(shadow);
        filterView_->setGeometry(kFilterViewLeft, kFilterViewTop, KVMSessionFilterView::kWidth,
                                 KVMSessionFilterView::kHeight);
        filterView_->hide();
        // A press anywhere else closes the open list, and does nothing more.
        qApp->installEventFilter(this);
        QPointer<KVMMailSessionViewController> self(this);
        filterView_->filterTypeChangedBlock = [self](quint64 type) {
            if (self) self->filterTypeChanged(type);
        };
    }
    return filterView_;
}

void KVMMailSessionViewController::filterTypeChanged(quint64 type) {
    if (sessionHeader_) {
        sessionHeader_->updateFilterButtonTitle(
            localized(type != 0 ? QStringLiteral("mail.filter.unread") : QStringLiteral("mail.filter.all")));
    }
    if (filterView_) filterView_->hide();
    if (presenter_ && (type == 0 || type == 1)) presenter_->ApplyFilter(type == 1 ? 1 : 0);
    currentFilterType_ = static_cast<qint64>(type);
    loading_ = false;
    if (footer_) footer_->setLoadMoreLoading(false);
}

void KVMMailSessionViewController::updateSearchField() {
    QString text = localized(QStringLiteral("mail.session.seach"));
    if (!curFolder_.isNull() && curFolder_.type() != 0 && mailsession::canSearch(curFolder_)) {
        const QString name = mailsession::displayName(curFolder_).value_or(curFolder_.name());
        text = localized(QStringLiteral("mail.session.search.placeholder.format")).arg(name);
    }
    if (sessionHeader_) sessionHeader_->updateSearchFieldPlaceHolder(text);
}

void KVMMailSessionViewController::resetHeaderForNewList() {
    if (sessionHeader_) {
        settingField_ = true;
        sessionHeader_->clearState();
        settingField_ = false;
        sessionHeader_->showFilterView();
    }
    if (suggestions_) suggestions_->folderDidChanged(curFolder_);
    showSessionList();
    if (filterView_) filterView_->tableView()->viewport()->update();
    updateSearchField();
}

void KVMMailSessionViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncFolderListFolded();
}

// ---- search mode

void KVMMailSessionViewController::initSearchResultTableView() {
    searchController_ = presenter_ ? presenter_->searchController() : nullptr;
    searchRows_ = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat);
    if (searchController_) searchRows_->setSourceModel(searchController_->searchProxyModel());
    searchTable_ = new KVMSessionListView(this);
    searchTable_->setObjectName(QStringLiteral("searchResultTableView"));
    // Named apart from the conversations, which it takes the place of.
    searchTable_->setAccessibleName(tr("Search results"));
    mailsession::installFocusRing(searchTable_);
    searchTable_->setFrameShape(QFrame::NoFrame);
    searchTable_->setModel(searchRows_.get());
    searchTable_->setItemDelegate(delegate_.get());
    // A result is spoken as a conversation's row is.
    searchRows_->setAccessibleText(
        [this](const QModelIndex& row) { return delegate_ ? delegate_->spokenText(row) : QString(); });
    searchTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    searchTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    searchTable_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    searchTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchTable_->installEventFilter(this);
    searchTable_->hide();
    layout_->addWidget(searchTable_, 1);
    KVMTableContextMenu::install(searchTable_, this);
    connect(searchTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { searchSelectionChanged(); });
    connect(searchTable_, &QAbstractItemView::doubleClicked, this, [this] { sessionCellDoubleClick(searchTable_); });
}

void KVMMailSessionViewController::initSearchController() {
    if (!sessionHeader_ || searchDisplay_) return;
    searchDisplay_ = new KVMSearchDisplayController(sessionHeader_->searchField(), this, this);
    suggestions_ = new KVMMailSearchSuggestionController(searchDisplay_, this);
    searchDisplay_->setContentInset(QMargins(10, kSearchHeaderHeight, 10, 0));
    searchDisplay_->setTableViewHeight(400);
    if (QListView* dropDown = searchDisplay_->tableView()) {
        auto* shadow = new QGraphicsDropShadowEffect(dropDown);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(10);
        shadow->setColor(QColor(0, 0, 0, 153));
        dropDown->setGraphicsEffect(shadow);
    }
    searchDisplay_->setDelegate(this);
    suggestions_->setDelegate(this);
    suggestions_->folderDidChanged(curFolder_);
    sessionHeader_->searchField()->installEventFilter(this);
}

QAbstractItemView* KVMMailSessionViewController::currentTableView() const {
    return isSearching_ ? static_cast<QAbstractItemView*>(searchTable_) : table_;
}

void KVMMailSessionViewController::searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController* controller) {
    if (settingField_) return;
    const QString term = controller->searchField()->text().trimmed();
    if (!term.isEmpty()) {
        beginSearch();
        noResultShown_ = false;
        if (searchController_) searchController_->SearchTermDidChange(term.toStdString());
        if (suggestions_) suggestions_->searchTermDidChange(term);
        searchTerm_ = term;
        searchScope_ = 0;
        return;
    }
    showConversationsAgain();
    isSearching_ = false;
}

void KVMMailSessionViewController::searchDisplayDidPerformSearch(KVMSearchDisplayController* controller) {
    const QString term = controller->searchField()->text().trimmed();
    if (term.isEmpty()) return;
    // The suggestions would cover the results.
    controller->hideTableView();
    startSearch(term, kSearchScopeAll);
}

void KVMMailSessionViewController::mailSearchSuggestionControllerDidSelectSearchKey(
    KVMMailSearchSuggestionController*, const QString& keyword, qint64 scope) {
    startSearch(keyword, scope);
}

void KVMMailSessionViewController::startSearch(const QString& term, qint64 scope) {
    noResultShown_ = false;
    showSearchList();
    if (searchController_) searchController_->StartSearch(term.toStdString(), static_cast<int32_t>(scope));
    searchTerm_ = term;
    searchScope_ = scope;
}

void KVMMailSessionViewController::beginSearch() {
    if (isSearching_) return;
    isSearching_ = true;
    showSearchList();
    if (sessionHeader_) sessionHeader_->hideFilterView();
    headerStrip_->setFixedHeight(kSearchHeaderHeight);
}

void KVMMailSessionViewController::showConversationsAgain() {
    searchTerm_.clear();
    if (searchController_) searchController_->ClearSearchStatus();
    showSessionList();
    if (sessionHeader_) sessionHeader_->showFilterView();
    headerStrip_->setFixedHeight(kHeaderHeight);
}

void KVMMailSessionViewController::endSearch() {
    if (!isSearching_) return;
    showConversationsAgain();
    if (searchDisplay_) searchDisplay_->hideTableView();
    table_->setFocus(Qt::OtherFocusReason);
    if (sessionHeader_) {
        settingField_ = true;
        sessionHeader_->searchField()->clear();
        settingField_ = false;
    }
    isSearching_ = false;
    noResultShown_ = false;
    if (loadingView_ && !loadingView_->isHidden()) {
        loadingView_->hide();
        showTables(true);
    }
}

// The loading view covers the list's top: while it shows, neither list
// does (its bar would sit on the first row's senders); `HideLoading` shows
// the chosen one.
void KVMMailSessionViewController::showSearchList() {
    searchListShown_ = true;
    showTables(!loadingView_ || loadingView_->isHidden());
    searchTable_->reset();
}

void KVMMailSessionViewController::showSessionList() {
    searchListShown_ = false;
    showTables(!loadingView_ || loadingView_->isHidden());
    const int row = selectedRows().isEmpty() ? -1 : selectedRows().back();
    table_->viewport()->update();
    if (row != -1 && row < rows_->rowCount() && selectedRows().isEmpty()) selectRow(row);
}

void KVMMailSessionViewController::showTables(bool shown) {
    table_->setVisible(shown && !searchListShown_);
    searchTable_->setVisible(shown && searchListShown_);
}

void KVMMailSessionViewController::searchInteractMails(const QString& email) {
    if (email.isEmpty()) return;
    isSearching_ = true;
    if (sessionHeader_) {
        settingField_ = true;
        sessionHeader_->searchField()->setText(email);
        settingField_ = false;
    }
    startSearch(email, 6);
}

void KVMMailSessionViewController::find() {
    if (sessionHeader_) sessionHeader_->searchField()->setFocus(Qt::ShortcutFocusReason);
}

void KVMMailSessionViewController::searchSelectionChanged() {
    if (!isSearching_) return;
    const QModelIndexList selected = searchTable_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const QVariant object = searchRows_->data(searchRows_->index(selected.back().row(), 0), bridge::ACDItemModel::ObjectRole);
    if (isMail(object)) {
        setSelectedMail(object.value<WANMail>());
    } else if (isSession(object)) {
        setSelectedSession(object.value<WANSession>());
    }
}

QWidget* KVMMailSessionViewController::loadingView() {
    if (!loadingView_) {
        loadingView_ = new QWidget(this);
        loadingView_->setObjectName(QStringLiteral("searchLoadingView"));
        auto* column = new QVBoxLayout(loadingView_);
        column->setContentsMargins(0, 48, 0, 0);
        column->setSpacing(16);
        loadingSpinner_ = new QProgressBar(loadingView_);
        loadingSpinner_->setRange(0, 0);
        loadingSpinner_->setTextVisible(false);
        loadingSpinner_->setFixedSize(48, 6);
        column->addWidget(loadingSpinner_, 0, Qt::AlignHCenter);
        loadingTip_ = new QLabel(loadingView_);
        loadingTip_->setTextFormat(Qt::PlainText);
        loadingTip_->setAlignment(Qt::AlignCenter);
        loadingTip_->setWordWrap(true);
        loadingTip_->setFont(KVMUIConfiguration::shared().l14Font());
        QPalette palette = loadingTip_->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.4, 0.4, 0.4));
        loadingTip_->setPalette(palette);
        column->addWidget(loadingTip_);
        column->addStretch();
        loadingView_->hide();
    }
    loadingView_->setGeometry(0, kLoadingViewTop, width(), kLoadingViewHeight);
    return loadingView_;
}

void KVMMailSessionViewController::ShowLoading(const QString& text) {
    emptyShown_ = false;
    QWidget* view = loadingView();
    showTables(false);
    loadingTip_->setText(isSearching_ ? localized(QStringLiteral("mail.search.tip_format")).arg(text) : text);
    view->raise();
    view->show();
    loadingSpinner_->show();
}

void KVMMailSessionViewController::ShowNoResultView() {
    noResultShown_ = true;
    QWidget* view = loadingView();
    showTables(false);
    loadingSpinner_->hide();
    loadingTip_->setText(localized(QStringLiteral("mail.search.no_result")));
    view->raise();
    view->show();
    QPointer<KVMMailSessionViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->notifySessionListEmpty();
    });
}

void KVMMailSessionViewController::notifySessionListEmpty() {
    bus_.post(QString::fromLatin1(kMailNotificationSessionListEmpty));
}

void KVMMailSessionViewController::suggestListChanged(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items) {
    if (suggestions_) suggestions_->updateSuggestionList(groupSuggestions(items));
}

void KVMMailSessionViewController::initSessionTableView() {
    rows_ = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Flat);
    filter_ = acd::FilterSortProxyModel::create(presenter_ ? presenter_->proxyModel() : nullptr);
    QPointer<KVMMailSessionViewController> self(this);
    // In the unread view of single mails, the mails of drafts, trash and
    // spam stay out of the list. A filter reads every row of the list, so
    // other folders get none.
    unreadFilter_ = [self](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        if (!self) return true;
        const QVariant row = bridge::toQVariant(object);
        if (!isMail(row)) return true;
        return !self->excludedUnreadMailFolderRids_.count(row.value<WANMail>().folderRID());
    };
    filter_->reset();
    rows_->setSourceModel(filter_);

    // Rows going away move the selection of the view; that is no choice of
    // the user and leaves the row the list moves on from as it was. This
    // runs before the selection model hears of the removal.
    connect(rows_.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { removingRows_ = true; });
    table_ = new KVMSessionListView(this);
    table_->setAccessibleName(tr("Mail list"));
    mailsession::installFocusRing(table_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setModel(rows_.get());
    // The load-more footer sits between the rows and the view; its row is
    // drawn apart from the mail rows.
    footer_ = KVMLoadMoreFooter::setupLoadMore(table_, this);
    footerDelegate_ = new QStyledItemDelegate(this);
    connect(footer_, &QAbstractItemModel::rowsInserted, this, [this] { placeFooterDelegate(); });
    connect(footer_, &QAbstractItemModel::rowsRemoved, this, [this] { placeFooterDelegate(); });
    connect(footer_, &QAbstractItemModel::modelReset, this, [this] { placeFooterDelegate(); });
    // What the presenter said before there was a view.
    footer_->setHasMore(hasMore_);
    connect(rows_.get(), &QAbstractItemModel::rowsRemoved, this, [this] { removingRows_ = false; });
    delegate_ = std::make_unique<SessionRowDelegate>(bridge::ACDItemModel::ObjectRole);
    table_->setItemDelegate(delegate_.get());
    delegate_->attach(table_);
    rows_->setAccessibleText([this](const QModelIndex& row) {
        return delegate_ ? delegate_->spokenText(footer_->mapFromSource(row)) : QString();
    });
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setDragEnabled(true);
    table_->setDragDropMode(QAbstractItemView::DragOnly);
    table_->setDefaultDropAction(Qt::MoveAction);
    table_->writeRows = [self](const QModelIndexList& indexes) -> QMimeData* {
        if (!self) return nullptr;
        QList<int> rows;
        for (const QModelIndex& index : indexes) rows.push_back(index.row());
        return self->writeRowsToPasteboard(rows);
    };
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    layout_->addWidget(table_, 1);
    KVMTableContextMenu::install(table_, this);

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { sessionCellDoubleClick(table_); });
    connect(rows_.get(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsArrived(first, last); });
    connect(rows_.get(), &QAbstractItemModel::modelReset, this, [this] { selectFirstRowIfNone(); });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { tableViewDidScroll(); });
    connect(delegate_.get(), &SessionRowDelegate::avatarPressed, this,
            [this](const QModelIndex& index) { avatarPressed(index); });
    connect(delegate_.get(), &SessionRowDelegate::readDotPressed, this,
            [this](const QModelIndex& index) { readDotPressed(index); });
    connect(delegate_.get(), &SessionRowDelegate::readStatusHovered, this,
            [this](const QModelIndex& index, bool entered) { readStatusHovered(index, entered); });
}

void KVMMailSessionViewController::placeFooterDelegate() {
    if (!table_ || !footer_) return;
    const int footerRow = footer_->rowCount() > rows_->rowCount() ? rows_->rowCount() : -1;
    if (footerRow == footerDelegateRow_) return;
    if (footerDelegateRow_ >= 0) table_->setItemDelegateForRow(footerDelegateRow_, nullptr);
    footerDelegateRow_ = footerRow;
    if (footerRow >= 0) table_->setItemDelegateForRow(footerRow, footerDelegate_);
}

QModelIndex KVMMailSessionViewController::viewIndex(int row) const { return table_->model()->index(row, 0); }

void KVMMailSessionViewController::initFloatingButtons() {
    scrollToTopButton_ = new QPushButton(QStringLiteral("\u2191"), table_->viewport());
    scrollToTopButton_->setFixedSize(36, 36);
    scrollToTopButton_->setFlat(true);
    scrollToTopButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:rgba(0,0,0,204);color:white;border:none;border-radius:4px;}"));
    scrollToTopButton_->hide();
    newMailButton_ = new QPushButton(localized(QStringLiteral("mail.newmail.tip")), table_->viewport());
    newMailButton_->setFixedHeight(30);
    newMailButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:white;color:rgb(58,145,252);border:none;border-radius:15px;"
                       "padding:0 14px;}"));
    newMailButton_->adjustSize();
    newMailButton_->hide();
    connect(scrollToTopButton_, &QPushButton::clicked, this, [this] { scrollToTop(); });
    connect(newMailButton_, &QPushButton::clicked, this, [this] { scrollToTop(); });
    placeFloatingButtons();
}

void KVMMailSessionViewController::placeFloatingButtons() {
    if (!table_) return;
    const QSize area = table_->viewport()->size();
    newMailButton_->move((area.width() - newMailButton_->width()) / 2, 12);
    scrollToTopButton_->move(area.width() - scrollToTopButton_->width() - 16,
                             area.height() - scrollToTopButton_->height() - 16);
}

void KVMMailSessionViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloatingButtons();
    if (loadingView_) loadingView_->setGeometry(0, kLoadingViewTop, width(), kLoadingViewHeight);
}

void KVMMailSessionViewController::setupExcludedUnreadFolders() {
    excludedUnreadMailFolderRids_.clear();
    for (qint32 type : {kFolderTypeTrash, kFolderTypeSpam, kFolderTypeDrafts}) {
        const qint64 rid = ridWithFolderType(type);
        if (rid != -1) excludedUnreadMailFolderRids_.insert(static_cast<quint64>(rid));
    }
    if (filter_ && !curFolder_.isNull() && curFolder_.type() == kFolderTypeUnreadView) {
        filter_->updateFilterFunc(unreadFilter_);
    }
}

void KVMMailSessionViewController::onNotice(const QString& name, const QVariantMap& info) {
    if (name == QLatin1String("kFolderSelected")) {
        folderSelected(info.value(QStringLiteral("folder")).value<WANFolder>());
    } else if (name == QLatin1String("kMailNotificationTagSelected")) {
        tagSelected(info.value(QStringLiteral("tag")).value<WANTag>());
    } else if (name == QLatin1String(kMailNotificationSessionMoved) ||
               name == QLatin1String(kMailNotificationMailRemoved) ||
               name == QLatin1String(kMailNotificationSessionRemoved)) {
        moveToNextSession();
    } else if (name == QLatin1String(kSignificantTimeChangeOccurs)) {
        delegate_->invalidateAll();
        table_->viewport()->update();
    } else if (name == QLatin1String(kMailNotificationMailShowModeChanged)) {
        mailShowModeChanged();
    } else if (name == QLatin1String(kMailNotificationSessionShowModeChanged)) {
        qInfo() << "session list show mode changed";
        delegate_->invalidateAll();
        table_->viewport()->update();
    } else if (name == QLatin1String(kMailNotificationSearchInteractMails)) {
        searchInteractMails(info.value(QStringLiteral("email")).toString());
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
    // A refresh: a load that waited for the user asks again while the end
    // of the list is in view.
    if (!waitForUser_) return;
    waitForUser_ = false;
    if (bottomVisible()) loadMore();
}

void KVMMailSessionViewController::HasMoreChanged(bool hasMore) {
    hasMore_ = hasMore;
    if (hasMore) waitForUser_ = false;
    // The footer shows its row and, when the list's end is in view, asks.
    if (footer_) footer_->setHasMore(hasMore);
}

void KVMMailSessionViewController::LoadMoreForTableView(QAbstractItemView&) {
    // The footer asks when the end comes into view (a scroll, rows coming or
    // going, more becoming known).
    loadMore();
}

void KVMMailSessionViewController::ShowEmptyView() {
    currentSelectedRow_ = -1;
    firstOperatingRow_ = -1;
    // A search says "no result" itself.
    if (isSearching_ || noResultShown_) return;
    QWidget* view = loadingView();
    showTables(false);
    loadingSpinner_->hide();
    loadingTip_->setText(localized(QStringLiteral("mail.session.empty")));
    view->raise();
    view->show();
    const bool wasShown = emptyShown_;
    emptyShown_ = true;
    curSelectionDao_ = QVariant();
    // The reading pane lets go of the last folder's conversation.
    if (!wasShown) notifySessionListEmpty();
}

void KVMMailSessionViewController::HideEmptyView() {
    if (!emptyShown_) return;
    emptyShown_ = false;
    if (noResultShown_ || !loadingView_) return;
    showTables(true);
    loadingView_->hide();
}

void KVMMailSessionViewController::LoadMoreFinished(bool hasMore) {
    hasMore_ = hasMore;
    loading_ = false;
    if (footer_) {
        footer_->setHasMore(hasMore);
        footer_->setLoadMoreLoading(false);
    }
    // The presenter also loads on its own while the list is shorter than a
    // screen; such a load is measured from the last answer too.
    const bool added = rows_->rowCount() > rowsBeforeLoad_;
    rowsBeforeLoad_ = rows_->rowCount();
    // Only a load that brought rows goes on by itself: a failed page
    // answers that more exists, and asking again at once would ask for
    // ever.
    waitForUser_ = !added;
    if (!added || !hasMore) return;
    QPointer<KVMMailSessionViewController> self(this);
    uiClock().schedule(kLoadMoreDelayMs, this, [self] {
        if (self && self->hasMore_ && !self->loading_ && !self->waitForUser_ && self->bottomVisible()) self->loadMore();
    });
}

bool KVMMailSessionViewController::bottomVisible() const {
    // An empty list has no end to reach: its first rows are still coming.
    if (rows_->rowCount() == 0) return false;
    const QScrollBar* bar = table_->verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void KVMMailSessionViewController::loadMore() {
    if (loading_ || !hasMore_ || !presenter_ || rows_->rowCount() == 0) {
        // The footer marks itself loading before it asks.
        if (footer_) footer_->setLoadMoreLoading(loading_);
        return;
    }
    loading_ = true;
    if (footer_) footer_->setLoadMoreLoading(true);
    waitForUser_ = false;
    rowsBeforeLoad_ = rows_->rowCount();
    presenter_->LoadMore();
}

// ---- choosing a folder or a tag

// What a folder or tag change forgets of the list shown before: search,
// the announced row, a pending keyboard move, loading and the tip.
void KVMMailSessionViewController::forgetShownList() {
    isSearching_ = false;
    searchTerm_.clear();
    curSelectionDao_ = QVariant();
    isInitialDefaultSelection_ = true;
    keyMove_ = false;
    ++keyMoveGeneration_;
    loading_ = false;
    waitForUser_ = false;
    newMailButton_->hide();
    delegate_->invalidateAll();
    rowsBeforeLoad_ = 0;
}

void KVMMailSessionViewController::folderSelected(const WANFolder& folder) {
    if (folder.isNull()) return;
    if (!curFolder_.isNull()) {
        const QModelIndexList selected = table_->selectionModel()->selectedRows();
        const QModelIndex current = table_->selectionModel()->currentIndex();
        const int row = current.isValid() && table_->selectionModel()->isSelected(current)
                            ? current.row()
                            : (selected.isEmpty() ? -1 : selected.back().row());
        displayStatusCache_.insert(curFolder_.folderID(), {row, table_->verticalScrollBar()->value()});
    }
    curFolder_ = folder;
    curTag_ = WANTag();
    forgetShownList();
    // The stored place comes back once the folder's first rows are in.
    restorePending_ = true;
    // Takes effect with the presenter's new list.
    filter_->setFilterFunc(folder.type() == kFolderTypeUnreadView ? unreadFilter_ : acd::FilterSortProxyModel::FilterFunc());
    if (presenter_) presenter_->ChangeFolder(folder.toCore());
    resetHeaderForNewList();
    headerStrip_->setFixedHeight(kHeaderHeight);
}

void KVMMailSessionViewController::hideNoResultView() {
    noResultShown_ = false;
    HideLoading();
}

void KVMMailSessionViewController::HideLoading() {
    // The core ends a search that found nothing with this call too, right
    // after the no-result tip: the tip stays while nothing was found.
    if (noResultShown_ && isSearching_ && searchRows_->rowCount() == 0) return;
    noResultShown_ = false;
    if (loadingView_) {
        showTables(true);
        loadingView_->hide();
    }
    // The user typing in the search field keeps the focus.
    const bool typing = sessionHeader_ && sessionHeader_->searchField()->hasFocus();
    if (!typing && isVisible()) currentTableView()->setFocus(Qt::OtherFocusReason);
    // The first window of the list is in: loads compare with it.
    if (!loading_) rowsBeforeLoad_ = rows_->rowCount();
    if (!restorePending_ || isSearching_ || currentFilterType_ != 0) return;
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
    curFolder_ = WANFolder();
    forgetShownList();
    restorePending_ = false;
    filter_->setFilterFunc({});
    if (presenter_) presenter_->ChangeTag(tag.toCore());
    resetHeaderForNewList();
    headerStrip_->setFixedHeight(kHeaderHeight);
}

void KVMMailSessionViewController::mailShowModeChanged() {
    if (presenter_) presenter_->SessionDisplayModeChanged(settings_ && settings_->mailShowMode() != 0 ? 1 : 0);
}

std::optional<KVMMailSessionViewController::DisplayStatus> KVMMailSessionViewController::displayStatus(
    const QString& folderId) const {
    const auto found = displayStatusCache_.constFind(folderId);
    if (found == displayStatusCache_.constEnd()) return std::nullopt;
    return *found;
}

void KVMMailSessionViewController::restoreScrollPosition() {
    if (isSearching_ || currentFilterType_ != 0 || curFolder_.isNull()) return;
    const auto found = displayStatusCache_.constFind(curFolder_.folderID());
    if (found == displayStatusCache_.constEnd()) return;
    const DisplayStatus status = *found;
    table_->doItemsLayout();
    table_->verticalScrollBar()->setValue(status.scrollPosition);
    lastScrollBottom_ = table_->verticalScrollBar()->value() + table_->viewport()->height();
    if (status.selectedRow == -1) return;
    QPointer<KVMMailSessionViewController> self(this);
    const int row = status.selectedRow;
    QTimer::singleShot(0, this, [self, row] {
        if (!self || row >= self->rows_->rowCount()) return;
        const int scroll = self->table_->verticalScrollBar()->value();
        self->selectRow(row);
        // Selecting keeps the place the list had.
        self->table_->verticalScrollBar()->setValue(scroll);
    });
}

// ---- selection

QVariant KVMMailSessionViewController::objectAtRow(int row) const {
    if (row < 0 || row >= rows_->rowCount()) return {};
    return rows_->data(rows_->index(row, 0), bridge::ACDItemModel::ObjectRole);
}

QList<int> KVMMailSessionViewController::selectedRows() const { return selectedRows(*table_); }

bridge::ACDItemModel* KVMMailSessionViewController::rowsOf(const QAbstractItemView& view) const {
    return isSearchTable(view) ? searchRows_.get() : rows_.get();
}

QVariant KVMMailSessionViewController::objectAtRow(const QAbstractItemView& view, int row) const {
    bridge::ACDItemModel* rows = rowsOf(view);
    if (!rows || row < 0 || row >= rows->rowCount()) return {};
    return rows->data(rows->index(row, 0), bridge::ACDItemModel::ObjectRole);
}

QList<int> KVMMailSessionViewController::selectedRows(const QAbstractItemView& view) const {
    QList<int> out;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) out.push_back(index.row());
    std::sort(out.begin(), out.end());
    return out;
}

int KVMMailSessionViewController::operatingRow(const QAbstractItemView& view) const {
    if (!isSearchTable(view)) return static_cast<int>(currentSelectedRow_);
    // The search table's current row when selected, else its last selected
    // row, as its selection is announced.
    const QModelIndex current = view.selectionModel()->currentIndex();
    if (current.isValid() && view.selectionModel()->isSelected(current)) return current.row();
    const QList<int> rows = selectedRows(view);
    return rows.isEmpty() ? -1 : rows.back();
}

WANFolder KVMMailSessionViewController::actionFolder(const QAbstractItemView& view, const QVariant& object) const {
    if (!isSearchTable(view)) return curFolder_;
    if (!isMail(object)) return {};
    return folderWithRid(object.value<WANMail>().folderRID());
}

void KVMMailSessionViewController::selectRow(int row) {
    if (row < 0 || row >= rows_->rowCount()) return;
    const QModelIndex index = viewIndex(row);
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void KVMMailSessionViewController::selectFirstRowIfNone() {
    if (rows_->rowCount() == 0 || table_->selectionModel()->hasSelection()) return;
    selectRow(0);
}

void KVMMailSessionViewController::selectionChanged() {
    if (removingRows_) return;
    const QModelIndex current = table_->selectionModel()->currentIndex();
    int row = -1;
    if (current.isValid() && table_->selectionModel()->isSelected(current)) {
        row = current.row();
    } else {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty()) row = rows.back();
    }
    if (row < 0 || row >= rows_->rowCount()) return;
    currentSelectedRow_ = row;
    firstOperatingRow_ = row;
    if (!keyMove_) {
        ++keyMoveGeneration_;
        announceRow(row);
        return;
    }
    // A keyboard move: announced once the selection has rested.
    const quint64 generation = ++keyMoveGeneration_;
    QPointer<KVMMailSessionViewController> self(this);
    uiClock().schedule(keyRestMs_, this, [self, generation] {
        if (!self || generation != self->keyMoveGeneration_) return;
        self->announceRow(static_cast<int>(self->currentSelectedRow_));
    });
}

void KVMMailSessionViewController::announceRow(int row) {
    const QVariant object = objectAtRow(row);
    if (isSession(object)) {
        setSelectedSession(object.value<WANSession>());
    } else if (isMail(object)) {
        setSelectedMail(object.value<WANMail>());
    }
}

void KVMMailSessionViewController::setSelectedSession(const WANSession& session) {
    if (isSession(curSelectionDao_) && curSelectionDao_.value<WANSession>().sessionID() == session.sessionID()) return;
    curSelectionDao_ = QVariant::fromValue(session);
    bus_.post(QString::fromLatin1(kSessionSelected), {{QStringLiteral("session"), QVariant::fromValue(session)}});
    // The automatic first selection after a folder change is no visit.
    if (!isInitialDefaultSelection_) seams_.recordVisit(session);
    isInitialDefaultSelection_ = false;
}

void KVMMailSessionViewController::setSelectedMail(const WANMail& mail) {
    curSelectionDao_ = QVariant::fromValue(mail);
    const bool shouldShowSession = !isSearching_ && currentFilterType_ != 1;
    QVariantMap info{{QStringLiteral("mail"), QVariant::fromValue(mail)},
                     {QStringLiteral("shouldShowSession"), shouldShowSession}};
    if (!searchTerm_.isEmpty() && (searchScope_ == 0 || searchScope_ == 1)) {
        info.insert(QStringLiteral("searchTerm"), searchTerm_);
    }
    bus_.post(QString::fromLatin1(kSessionSelected), info);
    isInitialDefaultSelection_ = false;
}

void KVMMailSessionViewController::moveToNextSession() {
    const qint64 row = firstOperatingRow_;
    QPointer<KVMMailSessionViewController> self(this);
    uiClock().schedule(kMoveOnDelayMs, this, [self, row] {
        if (!self) return;
        if (row < 0 || row >= self->rows_->rowCount()) {
            self->bus_.post(QString::fromLatin1(kMailNotificationSessionListEmpty));
            return;
        }
        self->selectRow(static_cast<int>(row));
    });
}

// ---- rows arriving, scrolling

void KVMMailSessionViewController::rowsArrived(int first, int last) {
    // Mail came into a list that said it had none.
    if (emptyShown_ && !isSearching_) HideEmptyView();
    showHasNewMailTipIfNeeded(last - first + 1, first == 0);
    if (!table_->selectionModel()->hasSelection()) {
        // The view places the rows first; then row 0 is selected.
        QPointer<KVMMailSessionViewController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->selectFirstRowIfNone();
        });
    }
}

void KVMMailSessionViewController::showHasNewMailTipIfNeeded(int insertedCount, bool includesTop) {
    if (table_->isHidden() || rows_->rowCount() == 0 || !includesTop) return;
    if (!curFolder_.isNull() && curFolder_.type() == kFolderTypeDrafts) return;
    const int top = table_->verticalScrollBar()->value();
    const int step = settings_ && settings_->sessionListShowMode() != 0 ? kNewMailTipStepOtherMode : kNewMailTipStep;
    if (top > insertedCount * step && newMailButton_->isHidden()) {
        newMailButton_->show();
        newMailButton_->raise();
    }
}

void KVMMailSessionViewController::tableViewDidScroll() {
    const QScrollBar* bar = table_->verticalScrollBar();
    const int height = std::max(1, table_->viewport()->height());
    const int bottom = bar->value() + height;
    const double ratio = static_cast<double>(bottom) / height;
    if (ratio > 30) {
        scrollToTopButton_->setVisible(bottom < lastScrollBottom_);
        if (scrollToTopButton_->isVisible()) scrollToTopButton_->raise();
    } else {
        scrollToTopButton_->hide();
    }
    if (bar->value() == 0) newMailButton_->hide();
    lastScrollBottom_ = bottom;
}

void KVMMailSessionViewController::scrollToTop() {
    if (rows_->rowCount() > 0) table_->scrollTo(viewIndex(0), QAbstractItemView::PositionAtTop);
    table_->verticalScrollBar()->setValue(0);
    newMailButton_->hide();
    scrollToTopButton_->hide();
}

// ---- keys

bool KVMMailSessionViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && filterView_ && filterView_->isVisible() && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = filterView_->mapFromGlobal(mouse->globalPosition().toPoint());
        if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) && !filterView_->rect().contains(at)) {
            filterView_->hide();
            return true;
        }
    }
    if (!table_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && (watched == searchTable_ || (sessionHeader_ && watched == sessionHeader_->searchField()))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            endSearch();
            return true;
        }
        if (watched != searchTable_ && key == Qt::Key_Down) {
            currentTableView()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (watched == searchTable_ && event->type() == QEvent::KeyPress) {
        return handleKey(*searchTable_, static_cast<QKeyEvent*>(event));
    }
    if (watched == searchTable_) return QWidget::eventFilter(watched, event);
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        return handleKey(*table_, static_cast<QKeyEvent*>(event));
    }
    if (watched == table_->viewport() && event->type() == QEvent::Wheel) {
        // A wheel turned down at the end is a scroll to the end, also for a
        // list too short to move, which the footer never sees scroll.
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() < 0 && bottomVisible()) {
            QPointer<KVMMailSessionViewController> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->bottomVisible()) self->loadMore();
            });
        }
    }
    if (watched == table_->viewport() && event->type() == QEvent::Resize) placeFloatingButtons();
    return QWidget::eventFilter(watched, event);
}

bool KVMMailSessionViewController::handleKey(KVMSessionListView& view, QKeyEvent* event) {
    // Ctrl-keys stay with the application's shortcuts.
    if (event->modifiers() & Qt::ControlModifier) return false;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The search table's selection is announced as it moves.
            if (isSearchTable(view)) return false;
            // The view moves the selection here and now (no filter sees
            // this call); the change it makes is announced once it rests.
            keyMove_ = true;
            view.moveByKey(event);
            keyMove_ = false;
            return true;
        case Qt::Key_R:
            replyCommand(view, WANSessionActionTypeReply);
            return true;
        case Qt::Key_A:
            replyCommand(view, WANSessionActionTypeReplyAll);
            return true;
        case Qt::Key_F:
            replyCommand(view, WANSessionActionTypeForward);
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            deleteCommand(view);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            sessionCellDoubleClick(&view);
            return true;
        default:
            return false;
    }
}

void KVMMailSessionViewController::replyCommand(KVMSessionListView& view, quint64 type) {
    firstOperatingRow_ = currentSelectedRow_;
    const QVariant object = objectAtRow(view, operatingRow(view));
    performAction(type, object, actionFolder(view, object), isSearchTable(view));
}

void KVMMailSessionViewController::deleteCommand(KVMSessionListView& view) {
    // The objects first: a delete may change the rows under the selection.
    QVariantList objects;
    for (int row : selectedRows(view)) {
        const QVariant object = objectAtRow(view, row);
        if (object.isValid()) objects.push_back(object);
    }
    for (const QVariant& object : objects) {
        performAction(WANSessionActionTypeDelete, object, actionFolder(view, object), isSearchTable(view));
    }
    firstOperatingRow_ = currentSelectedRow_;
}

void KVMMailSessionViewController::performAction(quint64 type, const QVariant& dao, const WANFolder& folder,
                                                 bool fromSearch) {
    std::shared_ptr<WANSessionAction> action;
    if (isSession(dao)) {
        action = WANSessionAction::actionWithType(type, QList<WANSession>{dao.value<WANSession>()}, folder);
    } else if (isMail(dao)) {
        action = WANSessionAction::actionWithType(type, QList<WANMail>{dao.value<WANMail>()}, folder);
    }
    if (!action) return;
    action->setIsFromSearch(fromSearch);
    action->perform();
}

void KVMMailSessionViewController::sessionCellDoubleClick(QAbstractItemView* table) {
    if (!table) return;
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    const QVariant object = objectAtRow(*table, current.row());
    // A search result is a draft or an outbox mail by its own folder.
    const WANFolder folder = actionFolder(*table, object);
    const qint32 folderType = folder.isNull() ? 0 : folder.type();
    if (folderType == kFolderTypeDrafts || folderType == kFolderTypeOutbox) {
        if (isMail(object)) performAction(WANSessionActionTypeEdit, object, folder, isSearchTable(*table));
        return;
    }
    if (isSession(object)) {
        const WANSession session = object.value<WANSession>();
        // A calendar conversation opens nothing.
        if (session.bizType() != 1) openSessionReadingWindow(session);
    } else if (isMail(object)) {
        openMailReadingWindow(object.value<WANMail>(), !isSearching_ && currentFilterType_ != 1);
    }
}

// ---- context menu

std::optional<bool> KVMMailSessionViewController::shouldShowMenuForRow(QAbstractItemView& view, int row) {
    return shouldShowMenuForRows(view, {row});
}

std::optional<bool> KVMMailSessionViewController::shouldShowMenuForRows(QAbstractItemView& view,
                                                                       const QList<int>& rows) {
    for (int row : rows) {
        const QVariant object = objectAtRow(view, row);
        if (isMail(object)) return true;
        if (isSession(object) && object.value<WANSession>().bizType() != 1) return true;
    }
    return false;
}

std::optional<QMenu*> KVMMailSessionViewController::menuForRows(QAbstractItemView& view, const QList<int>& rows) {
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QVariantList daos;
    for (int row : sorted) {
        const QVariant object = objectAtRow(view, row);
        if (object.isValid()) daos.push_back(object);
    }
    // The list moves on from this row of the session table after removals;
    // a search result's row says nothing about it.
    if (!sorted.isEmpty() && !isSearchTable(view)) firstOperatingRow_ = sorted.front();
    return contextMenuForDAOs(daos);
}

QMenu* KVMMailSessionViewController::contextMenuForDAOs(const QVariantList& daos) {
    if (daos.isEmpty()) return nullptr;
    WANFolder folder = curFolder_;
    if (isSearching_) {
        if (!isMail(daos.front())) return nullptr;
        folder = folderWithRid(daos.front().value<WANMail>().folderRID());
        if (folder.isNull()) return nullptr;
    }
    auto* menu = new WANSessionMenu(daos, folder, table_);
    // Made per right click: it goes once it has closed and its choice ran.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->setSessionMenuDelegate(this);
    return menu;
}

WANFolder KVMMailSessionViewController::folderWithRid(quint64 rid) const { return seams_.folderWithRid(rid); }

// The menu's action on its rows; mails found by a search act from the
// folder the first of them lies in.
std::shared_ptr<WANSessionAction> KVMMailSessionViewController::menuAction(WANSessionMenu* menu, quint64 type) const {
    std::shared_ptr<WANSessionAction> action;
    if (menu->isSession()) {
        action = WANSessionAction::actionWithType(type, menu->sessions(), curFolder_);
    } else {
        const QList<WANMail> mails = menu->mails();
        WANFolder source = curFolder_;
        if (isSearching_ && !mails.isEmpty()) {
            const WANFolder found = folderWithRid(mails.front().folderRID());
            if (!found.isNull()) source = found;
        }
        action = WANSessionAction::actionWithType(type, mails, source);
    }
    if (action) action->setIsFromSearch(isSearching_);
    return action;
}

void KVMMailSessionViewController::sessionMenuAction(WANSessionMenu* menu, quint64 type) {
    const auto action = menuAction(menu, type);
    if (!action) return;
    if (!menu->isSession()) action->setSender(headerStrip_);
    action->perform();
}

void KVMMailSessionViewController::sessionMenuActionFolder(WANSessionMenu* menu, quint64 type,
                                                           const WANFolder& target) {
    const auto action = menuAction(menu, type);
    if (!action) return;
    action->setTargetFolder(target);
    action->perform();
}

// ---- dragging rows onto a folder

QMimeData* KVMMailSessionViewController::writeRowsToPasteboard(const QList<int>& rows) {
    // Refused while the compact folder list is shown or a tag is shown.
    if (canDragSessionBlock && !canDragSessionBlock()) return nullptr;
    if (curFolder_.isNull()) return nullptr;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QVariantList objects;
    int lowest = -1;
    for (int row : sorted) {
        if (row < 0 || row >= rows_->rowCount()) continue;
        objects.push_back(objectAtRow(row));
        if (lowest == -1) lowest = row;
    }
    if (objects.isEmpty()) return nullptr;
    firstOperatingRow_ = lowest;
    QList<mailsession::DragItem> items;
    for (const QVariant& object : objects) {
        if (isMail(object)) {
            items.push_back(mailsession::mailDragItem(object.value<WANMail>().itemID()));
        } else if (isSession(object)) {
            const WANSession session = object.value<WANSession>();
            // Calendar conversations stay where they are.
            if (session.bizType() == 1) continue;
            items.push_back(mailsession::sessionDragItem(session.sessionID(), curFolder_.folderID()));
        }
    }
    if (items.isEmpty()) return nullptr;
    return mailsession::sessionListMimeData(items);
}

// ---- the row's avatar and read dot

QAbstractItemView& KVMMailSessionViewController::viewOf(const QModelIndex& index) const {
    // Both tables draw with the one delegate: a press names its table by
    // the model of its index.
    if (searchTable_ && index.model() == searchTable_->model()) return *searchTable_;
    return *table_;
}

void KVMMailSessionViewController::avatarPressed(const QModelIndex& index) {
    QAbstractItemView& view = viewOf(index);
    const QVariant object = objectAtRow(view, index.row());
    WANAttendee person;
    if (isSession(object)) {
        const QVariantList senders = object.value<WANSession>().senders();
        if (!senders.isEmpty()) person = personOf(senders.front());
    } else if (isMail(object)) {
        const WANMail mail = object.value<WANMail>();
        person = personOf(mail.sender());
        const qint32 type = curFolder_.isNull() ? 0 : curFolder_.type();
        if (type == kFolderTypeSent || type == kFolderTypeDrafts) {
            const QVariantList to = mail.toRecipients();
            if (!to.isEmpty()) person = personOf(to.front());
        }
    }
    if (person.isNull() || !seams_.showContactCard) return;
    seams_.showContactCard(person.name(), person.email(), delegate_->geometry(view.visualRect(index), index).avatar);
}

void KVMMailSessionViewController::readStatusHovered(const QModelIndex& index, bool entered) {
    if (!seams_.readStatusHovered || !index.isValid()) return;
    QAbstractItemView& view = viewOf(index);
    const QRect row = view.visualRect(index);
    QRect eye;
    for (const auto& [icon, square] : delegate_->geometry(row, index).icons) {
        if (icon == SessionRowDelegate::Icon::ReadStatus) eye = square;
    }
    seams_.readStatusHovered(delegate_->modelFor(index)->answers().latestSentMail, view.viewport(), eye, entered);
}

void KVMMailSessionViewController::readDotPressed(const QModelIndex& index) {
    const QVariant object = objectAtRow(viewOf(index), index.row());
    bool read = false;
    if (isSession(object)) {
        read = object.value<WANSession>().isRead();
    } else if (isMail(object)) {
        read = object.value<WANMail>().isRead();
    } else {
        return;
    }
    performAction(read ? WANSessionActionTypeUnread : WANSessionActionTypeRead, object, curFolder_, false);
}

}  // namespace kvm
