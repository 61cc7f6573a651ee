// The mail list's search mode: typing in the header's field shows the
// drop-down of suggestions over the list and the search table in its
// place; Return or a chosen suggestion starts the search; Escape ends it.
// The search table has its own rows and its own paging: the search
// controller reports to a screen object of its own, so what it says about
// having more never reaches the conversation list.
//
// It also keeps the view that covers the list's top while the core
// searches, found nothing, or the folder is empty. GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "UI/Mail/Session/search_drop_down.h"
#include "UI/Mail/Session/search_suggestion_list.h"

class KVMSpinnerView;
class QAbstractItemView;
class QLabel;
class QWidget;

namespace bridge {
class ACDItemModel;
}  // namespace bridge
class WANSessionSearchController;
namespace zorvel_gen {
class SessionListInterface;
class SessionSuggestViewModel;
}  // namespace zorvel_gen

namespace kvm {

class KVMMailSessionViewController;
class KVMSessionListView;
class SessionListPaging;
class SessionListScreen;
class SessionRowDelegate;

class SessionSearchMode final : public QObject,
                                public KVMSearchDisplayControllerDelegate,
                                public KVMMailSearchSuggestionDelegate {
public:
    explicit SessionSearchMode(KVMMailSessionViewController& list);
    ~SessionSearchMode() override;

    // Makes the search table below the conversations (hidden) and asks the
    // list's presenter for its search controller.
    void makeTable();
    // Wires the header's search field (once it exists).
    void attachField();
    // The view and its last events are no business of the list any more.
    void destroyTable();

    KVMSessionListView* table() const { return table_; }
    bridge::ACDItemModel* rows() const { return rows_.get(); }
    SessionListPaging* paging() const { return paging_; }
    SessionRowDelegate* delegate() const { return delegate_.get(); }
    // The search controller's results changed.
    void resultsChanged();
    KVMSearchDisplayController* display() const { return display_; }
    KVMMailSearchSuggestionController* suggestions() const { return suggestions_; }
    QWidget* coverView() const { return cover_; }
    QLabel* coverTip() const { return coverTip_; }
    KVMSpinnerView* coverSpinner() const { return coverSpinner_; }
    // The cover, made hidden on first use and placed over the list's top.
    QWidget* cover();
    void placeCover();
    // The cover with a tip and no spinner (an empty folder), or hidden and
    // the chosen table shown again.
    void showCoverTip(const QString& tip);
    void hideCover();

    bool isSearching() const { return searching_; }
    void setSearching(bool searching) { searching_ = searching; }
    const QString& term() const { return term_; }
    qint64 scope() const { return scope_; }
    bool noResultShown() const { return noResultShown_; }
    void setNoResultShown(bool shown) { noResultShown_ = shown; }
    // The list itself is setting the field: no search starts or ends.
    bool settingField() const { return settingField_; }
    void setFieldSilently(const QString& text);
    void changeFieldSilently(const std::function<void()>& change);

    void beginSearch();
    void endSearch();
    void showConversationsAgain();
    void showSearchList();
    void showSessionList();
    // Shows the chosen table, or neither while the cover shows.
    void showTables(bool shown);
    // The results, not the conversations, are the list's table (shown, or
    // under the cover).
    bool resultsShown() const { return listShown_; }
    void selectRow(int row);
    void interactMails(const QString& email);
    // A folder or tag change forgets the search.
    void forget();

    // The search controller's answers.
    void showLoading(const QString& text);
    void showNoResult();
    void suggestListChanged(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items);

    // KVMSearchDisplayControllerDelegate
    void searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController* controller) override;
    void searchDisplayDidPerformSearch(KVMSearchDisplayController* controller) override;
    // KVMMailSearchSuggestionDelegate
    void mailSearchSuggestionControllerDidSelectSearchKey(KVMMailSearchSuggestionController* controller,
                                                          const QString& keyword, qint64 scope) override;

private:
    void startSearch(const QString& term, qint64 scope);
    // The table shows the results of `term` in `scope` from now on.
    void resultsFor(const QString& term, qint64 scope);
    void selectionChanged();

    KVMMailSessionViewController& list_;
    std::shared_ptr<SessionListScreen> screen_;
    std::shared_ptr<WANSessionSearchController> controller_;
    std::unique_ptr<bridge::ACDItemModel> rows_;
    std::unique_ptr<SessionRowDelegate> delegate_;
    KVMSessionListView* table_ = nullptr;
    SessionListPaging* paging_ = nullptr;
    KVMSearchDisplayController* display_ = nullptr;
    KVMMailSearchSuggestionController* suggestions_ = nullptr;
    QWidget* cover_ = nullptr;
    QLabel* coverTip_ = nullptr;
    KVMSpinnerView* coverSpinner_ = nullptr;
    bool searching_ = false;
    bool listShown_ = false;
    // The running search found nothing: its tip stays until the next one.
    bool noResultShown_ = false;
    bool settingField_ = false;
    QString term_;
    qint64 scope_ = 0;
};

}  // namespace kvm
