// The presenter's screen objects of the mail list: they forward to the list
// while the list lives (the presenter may call after the list is gone).
// The list's presenter and its search controller each have one: what each
// says about its rows (changed, more to load) reaches its own table only.
#pragma once

#include <QPointer>

#include "presenters/zorvel_gen/session_list_interface.h"

namespace kvm {

class KVMMailSessionViewController;

class SessionListScreen final : public zorvel_gen::SessionListInterface {
public:
    enum class Table { Conversations, SearchResults };
    explicit SessionListScreen(KVMMailSessionViewController* owner, Table table = Table::Conversations);
    void detach() { owner_ = nullptr; }

    void SQLModelChanged() override;
    void AccountChanged() override {}
    void LoadMoreFinished(bool hasMore) override;
    void HasMoreChanged(bool hasMore) override;
    void ShowEmptyView() override;
    void HideEmptyView() override;
    // Search mode's callbacks.
    void ShowLoading(const std::string& text) override;
    void HideLoading() override;
    void ShowNoResultView() override;
    void hideNoResultView() override;
    void suggestListChanged(const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& items) override;

private:
    QPointer<KVMMailSessionViewController> owner_;
    const Table table_;
};

}  // namespace kvm
