/*
 * Passes presenter callbacks on to the list controller, and drops them once owner_ is null. Row
 * changes and paging answers are routed by table_, fixed at construction; the empty, loading,
 * no-result and suggestion calls go to the controller whichever table this object serves.
 */
#include "UI/Mail/Session/session_list_screen.h"

#include "UI/Mail/Session/session_list_controller.h"

namespace kvm {

SessionListScreen::SessionListScreen(KVMMailSessionViewController* owner, Table table)
    : owner_(owner), table_(table) {}

void SessionListScreen::SQLModelChanged() {
    if (!owner_) return;
    if (table_ == Table::SearchResults) {
        owner_->searchResultsChanged();
    } else {
        owner_->SQLModelChanged();
    }
}

void SessionListScreen::LoadMoreFinished(bool hasMore) {
    if (!owner_) return;
    // Search answers go straight to the search paging object, while those for conversations pass
    // through the controller. Mixing the two would let one source change the other's loading
    // state.
    if (table_ == Table::SearchResults) {
        owner_->searchPaging()->loadMoreFinished(hasMore);
    } else {
        owner_->LoadMoreFinished(hasMore);
    }
}

void SessionListScreen::HasMoreChanged(bool hasMore) {
    if (!owner_) return;
    if (table_ == Table::SearchResults) {
        owner_->searchPaging()->hasMoreChanged(hasMore);
    } else {
        owner_->HasMoreChanged(hasMore);
    }
}

void SessionListScreen::ShowEmptyView() {
    if (owner_) owner_->ShowEmptyView();
}

void SessionListScreen::HideEmptyView() {
    if (owner_) owner_->HideEmptyView();
}

void SessionListScreen::ShowLoading(const std::string& text) {
    // The text is read as UTF-8, which is what fromStdString expects.
    if (owner_) owner_->ShowLoading(QString::fromStdString(text));
}

void SessionListScreen::HideLoading() {
    if (owner_) owner_->HideLoading();
}

void SessionListScreen::ShowNoResultView() {
    if (owner_) owner_->ShowNoResultView();
}

void SessionListScreen::hideNoResultView() {
    if (owner_) owner_->hideNoResultView();
}

void SessionListScreen::suggestListChanged(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items) {
    if (owner_) owner_->suggestListChanged(items);
}

}  // namespace kvm
