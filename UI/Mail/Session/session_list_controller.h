// The middle column of the mail page: the conversations (or single mails)
// of the folder or tag chosen in a sidebar, as the core's session-list
// presenter keeps them live. The controller makes and drives the
// presenter, shows its list in a flat QListView through the generic list
// model with the row delegate, tells the other mail screens which row is
// selected (`kSessionSelected`), remembers per folder the selected row and
// the scroll position, loads more rows at the bottom, shows the new-mail tip
// and the scroll-to-top button, and turns the row commands (keys, double
// click, context menu, drags onto the sidebar, the avatar and the read dot)
// into list actions and windows.
//
// The parts it owns: the paging of each table (`SessionListPaging`), the
// search mode (`SessionSearchMode`), the row commands and keys
// (`SessionRowCommands`), the drag of rows (`SessionRowDrag`) and the
// context menu (`SessionListMenus`).
//
// A keyboard move of the selection is announced once it has rested (150 ms
// by default), a click at once, so holding an arrow key opens one mail.
//
// Timed steps run on the interface clock (`kvm::uiClock`). GUI thread.
#pragma once

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_table_extensions.h"
#include "UI/Mail/Session/search_drop_down.h"
#include "UI/Mail/Session/search_suggestion_list.h"
#include "UI/Mail/Session/session_context_menu.h"
#include "UI/Mail/Session/session_list_place.h"
#include "UI/Mail/Session/session_row_drag.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"

class KVMSessionFilterView;
class KVMSessionHeaderView;
class KVMSpinnerView;
class QLabel;
class QMimeData;

namespace acd {
class ACDVariant;
class FilterSortProxyModel;
class Model;
}  // namespace acd
namespace biz {
class NotificationBus;
class UISettingCenter;
}  // namespace biz
class WANSessionListPresenter;
namespace zorvel_gen {
class SessionListInterface;
class SessionSearchController;
class SessionSuggestViewModel;
}  // namespace zorvel_gen

namespace kvm {

class SessionListFilter;
class SessionListScreen;
class SessionListSelection;
class SessionListMenus;
class SessionListPaging;
class SessionRowCommands;
class SessionRowDelegate;
class SessionSearchMode;
class WANSessionAction;

inline constexpr char kSessionSelected[] = "kSessionSelected";
inline constexpr char kMailNotificationSessionListEmpty[] = "kMailNotificationSessionListEmpty";
// The settings centre posts it: one name at both ends.
using biz::kMailNotificationMailShowModeChanged;
inline constexpr char kMailNotificationSessionShowModeChanged[] = "kMailNotificationSessionShowModeChanged";
inline constexpr char kSignificantTimeChangeOccurs[] = "kSignificantTimeChangeOccurs";
inline constexpr char kMailNotificationSearchInteractMails[] = "kMailNotificationSearchInteractMails";

class KVMMailSessionViewController final : public QWidget {
    Q_OBJECT

public:
    using PresenterFactory = std::function<std::shared_ptr<WANSessionListPresenter>(
        const WANAccount& account, const std::shared_ptr<zorvel_gen::SessionListInterface>& screen)>;
    struct Seams {
        // Makes the presenter (default: the core's for the account).
        PresenterFactory presenter;
        // Records that a conversation was visited (default: the mail module).
        std::function<void(const WANSession& session)> recordVisit;
        // The folder row of a row id, null when none (default: the folder
        // module).
        std::function<WANFolder(quint64 rid)> folderWithRid;
        // Shows the contact card of a person at the avatar (default: none
        // until the card exists; the last request is kept).
        std::function<void(const QString& name, const QString& email, const QRect& at)> showContactCard;
        // The pointer entered (true) or left (false) the read-status eye of
        // a row showing a sent mail, at `at` in `anchor` (the list's
        // viewport) (default: nothing shown).
        std::function<void(const WANMail& mail, QWidget* anchor, const QRect& at, bool entered)> readStatusHovered;
    };

    // `settings` may be null (modes 0, calendar helper off).
    KVMMailSessionViewController(WANAccount account, biz::NotificationBus& bus, biz::UISettingCenter* settings,
                                 Seams seams = {}, QWidget* parent = nullptr);
    ~KVMMailSessionViewController() override;

    // The strip at the top (64 px, 40 while searching) holds this view.
    void setHeaderView(QWidget* header);
    QWidget* headerView() const { return headerView_; }
    QWidget* headerStrip() const { return headerStrip_; }
    // Keeps the header strip at the top while neither list table shows
    // (an empty folder, a search's cover): the space they leave is filled.
    void fillWhereTheTablesWere(bool fill);
    // Makes `header` the list's header and wires it: its folder-list
    // button runs `folderListHideShowToggledBlock` and then shows the
    // folded state `isFolderListFoldedBlock` answers; its filter button
    // opens and closes the filter list; a folder or tag change clears it
    // and gives it the folder's search placeholder.
    void setSessionHeaderView(KVMSessionHeaderView* header);
    // Out of line: the header class is only declared here.
    KVMSessionHeaderView* sessionHeaderView() const;
    std::function<void()> folderListHideShowToggledBlock;
    std::function<bool()> isFolderListFoldedBlock;
    // The filter list under the header: made hidden on first use, 116 x 62
    // at 9 px from the left and 66 px from the top of the list.
    KVMSessionFilterView* filterView();
    // What choosing a filter type in the filter list does: titles the
    // header's filter button, hides the list and, for 0 (all) and 1
    // (unread), tells the presenter.
    void filterTypeChanged(quint64 type);
    // The header's placeholder for the current folder or tag.
    void updateSearchField();

    // Set by the page: whether rows may be dragged onto folders (false
    // while the compact folder list is shown).
    std::function<bool()> canDragSessionBlock;

    // How long a keyboard move must rest before it is announced.
    void setKeyboardSelectionRestMs(qint64 ms) { keyRestMs_ = ms; }

    // ---- what the observed notifications do (public for the page and
    // tests; the bus delivers them too)
    void folderSelected(const WANFolder& folder);
    void tagSelected(const WANTag& tag);
    void moveToNextSession();
    void mailShowModeChanged();

    // ---- row commands
    void performAction(quint64 type, const QVariant& dao, const WANFolder& folder, bool fromSearch);
    // Opens the selected row of `table` (the session or the search table).
    void sessionCellDoubleClick(QAbstractItemView* table);
    // The drag's mime data of these rows, or null when nothing is written.
    QMimeData* writeRowsToPasteboard(const QList<int>& rows);
    QMenu* contextMenuForDAOs(const QVariantList& daos);
    void scrollToTop();
    // The context menu of rows of a table.
    std::optional<bool> shouldShowMenuForRow(QAbstractItemView& view, int row);
    std::optional<bool> shouldShowMenuForRows(QAbstractItemView& view, const QList<int>& rows);
    std::optional<QMenu*> menuForRows(QAbstractItemView& view, const QList<int>& rows);
    SessionRowCommands& commands() const { return *commands_; }

    // ---- state
    KVMSessionListView* sessionTableView() const { return table_; }
    bridge::ACDItemModel* rows() const { return rows_.get(); }
    // The view's model: the rows with the load-more footer below them.
    KVMLoadMoreFooter* footer() const;
    // The view's index of a row (the rows and the view number them alike).
    QModelIndex viewIndex(int row) const;
    SessionRowDelegate* rowDelegate() const { return delegate_.get(); }
    const std::shared_ptr<WANSessionListPresenter>& presenter() const { return presenter_; }
    QVariant objectAtRow(int row) const;
    const WANFolder& curFolder() const { return curFolder_; }
    const WANTag& curTag() const { return curTag_; }
    const QVariant& curSelectionDao() const { return curSelectionDao_; }
    qint64 currentSelectedRow() const { return currentSelectedRow_; }
    qint64 firstOperatingRow() const { return firstOperatingRow_; }
    bool hasMore() const;
    bool loadingMore() const;
    QPushButton* newMailButton() const;
    QPushButton* scrollToTopButton() const;
    using DisplayStatus = SessionListPlace::DisplayStatus;
    std::optional<DisplayStatus> displayStatus(const QString& folderId) const;
    const std::set<quint64>& excludedUnreadMailFolderRids() const { return excludedUnreadMailFolderRids_; }
    WANFolder folderWithRid(quint64 rid) const;

    // ---- search mode: typing in the header's field shows the drop-down
    // of suggestions over the list and the search table in its place;
    // Return or a chosen suggestion starts the search; Escape ends it.
    KVMSessionListView* searchTableView() const;
    bridge::ACDItemModel* searchRows() const;
    // The search table's own paging and painting delegate (told it paints
    // results, with their term and scope).
    SessionListPaging* searchPaging() const;
    SessionRowDelegate* searchRowDelegate() const;
    // The search controller's results changed.
    void searchResultsChanged();
    // The search table while searching, else the session table.
    QAbstractItemView* currentTableView() const;
    KVMSearchDisplayController* searchDisplayController() const;
    KVMMailSearchSuggestionController* suggestionController() const;
    // The spinner and tip shown while the core searches or found nothing
    // (null until first needed).
    QWidget* searchLoadingView() const;
    QLabel* searchLoadingTipView() const;
    KVMSpinnerView* searchLoadingIndicatorView() const;
    void beginSearch();
    void endSearch();
    // The search's term and status go, and the conversations and the filter
    // bar come back under the full header.
    void showConversationsAgain();
    void showSearchList();
    void showSessionList();
    // The mails exchanged with an address (a contact card's request).
    void searchInteractMails(const QString& email);
    // Makes the header's search field the focus.
    void find();

    bool isSearching() const;
    const QString& searchTerm() const;
    qint64 searchScope() const;
    qint64 currentFilterType() const { return currentFilterType_; }

    // ---- presenter callbacks (the screen object forwards them)
    void SQLModelChanged();
    void LoadMoreFinished(bool hasMore);
    void HasMoreChanged(bool hasMore);
    // The folder or tag shown has no mail and nothing more to fetch: the
    // list says so and the reading pane empties; mail arriving ends it.
    void ShowEmptyView();
    void HideEmptyView();
    bool isEmptyViewShown() const { return emptyShown_; }
    void HideLoading();
    void ShowLoading(const QString& text);
    void ShowNoResultView();
    void hideNoResultView();
    void suggestListChanged(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class SessionListFilter;
    friend class SessionListMenus;
    friend class SessionListPlace;
    friend class SessionListSelection;
    friend class SessionRowCommands;
    friend class SessionRowDrag;
    friend class SessionSearchMode;

    void initSessionTableView();
    void setupExcludedUnreadFolders();
    void resetHeaderForNewList();
    void notifySessionListEmpty();
    void syncFolderListFolded();
    void onNotice(const QString& name, const QVariantMap& info);
    void setSelectedSession(const WANSession& session);
    void setSelectedMail(const WANMail& mail);
    void selectRow(int row);
    void selectFirstRowIfNone();
    void restoreScrollPosition();
    void forgetShownList();
    void rowsArrived(int first, int last);
    bool searchKey(QObject* watched, QKeyEvent* event);

    WANAccount account_;
    biz::NotificationBus& bus_;
    biz::UISettingCenter* settings_;
    Seams seams_;
    std::shared_ptr<SessionListScreen> screen_;
    std::shared_ptr<WANSessionListPresenter> presenter_;
    std::shared_ptr<acd::FilterSortProxyModel> filter_;
    std::function<bool(const std::shared_ptr<acd::Model>&, const acd::ACDVariant&)> unreadFilter_;
    std::unique_ptr<bridge::ACDItemModel> rows_;
    std::unique_ptr<SessionRowDelegate> delegate_;
    std::unique_ptr<SessionRowCommands> commands_;
    std::unique_ptr<SessionRowDrag> drag_;
    std::unique_ptr<SessionListMenus> menus_;
    SessionListPaging* paging_ = nullptr;
    SessionListPlace* place_ = nullptr;
    SessionListFilter* filterList_ = nullptr;
    SessionListSelection* selection_ = nullptr;
    SessionSearchMode* search_ = nullptr;

    QVBoxLayout* layout_ = nullptr;
    QWidget* headerStrip_ = nullptr;
    QWidget* tablesFiller_ = nullptr;
    QPointer<QWidget> headerView_;
    QPointer<KVMSessionHeaderView> sessionHeader_;
    KVMSessionListView* table_ = nullptr;

    WANFolder curFolder_;
    WANTag curTag_;
    QVariant curSelectionDao_;
    bool isInitialDefaultSelection_ = true;
    qint64 currentSelectedRow_ = -1;
    qint64 firstOperatingRow_ = -1;
    std::set<quint64> excludedUnreadMailFolderRids_;

    // Keyboard moves.
    bool keyMove_ = false;
    qint64 keyRestMs_ = 150;
    quint64 keyMoveGeneration_ = 0;
    bool restorePending_ = false;
    bool removingRows_ = false;
    // The selected rows taken out by a change, until they come back, the
    // user chooses another row or another list shows.
    QStringList heldSelection_;
    QString heldCurrent_;
    bool restoringSelection_ = false;
    void holdSelectedRows(int first, int last);
    void selectHeldRows(int first, int last);
    void forgetHeldSelection();

    bool emptyShown_ = false;
    qint64 currentFilterType_ = 0;

    QMetaObject::Connection listening_;
    QMetaObject::Connection relayListening_;
};

}  // namespace kvm
