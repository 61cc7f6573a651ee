// `wan::SessionSearchController`: the core object behind the mail list's
// search field. While the user types it offers suggestions (the address
// cache's people, and the web mail's when the account is the service's own
// and the network is up) and searches the term in scope 0; a search runs on
// the server when possible, else in the local database, pages through its
// results on `LoadMore`, and feeds one live list of the result mails into
// the result proxy the list view shows. The suggestions shown are the
// address cache's and the web mail's merged, so that whichever answers last
// hides nothing of the other.
//
// Each search is one `SearchExecuter`. Only one page of it is ever in
// flight: `LoadMore` while a page is pending does nothing, so no offset is
// asked twice and none skipped. Dropping a search (another term or scope, a
// change of folder, tag or account, an empty term, `ClearSearchStatus`)
// cancels its request; late answers find the executer gone.
//
// Threads: every operation on "main". The mail module's answers are posted
// to "main" before they touch an executer or the screen, so the screen
// hears everything on "main" and nothing takes a lock. Every continuation
// holds the controller and the executer weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/filter_sort_proxy_model.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "presenters/search/session_search_delegate.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "presenters/zorvel_gen/session_search_controller.h"
#include "src/mail/module/mail_module.h"

namespace wan {

class SessionSuggestViewModel;

class SessionSearchController final : public zorvel_gen::SessionSearchController,
                                      public std::enable_shared_from_this<SessionSearchController> {
public:
    static constexpr int32_t kPageSize = 50;
    static constexpr int32_t kSuggestLimit = 10;
    // The scope that lists the mails exchanged with the address given as
    // term.
    static constexpr int32_t kBetweenScope = 6;

    class SearchExecuter;

    // `searchUi` hears the search; `delegate` is held weakly.
    SessionSearchController(std::shared_ptr<Account> account,
                            std::shared_ptr<zorvel_gen::SessionListInterface> searchUi,
                            std::weak_ptr<SessionSearchDelegate> delegate);
    ~SessionSearchController() override;

    // Lets every mail list presenter make its search controller (one per
    // list) and tell it the list's folder, tag and account.
    static void InstallForMailLists();

    bool hasMore() override;
    void LoadMore() override;
    void ChangeFolder(const std::shared_ptr<Folder>& folder) override;
    void ChangeAccount(const std::shared_ptr<Account>& account) override;
    void ChangeTag(const std::shared_ptr<Tag>& tag) override;
    void SearchTermDidChange(const std::string& text) override;
    void SearchAttachment(bool attachment) override;
    void StartSearch(const std::string& term, zorvel_gen::MailSearchScope scope) override;
    void ClearSearchStatus() override;
    std::shared_ptr<acd::ProxyModel> searchProxyModel() override;

    // The extra conditions of a search in `folder` and `tag` (either may be
    // null): what the mail module narrows a search by.
    static std::unordered_map<std::string, std::string> ExtraConditions(const std::shared_ptr<Folder>& folder,
                                                                        const std::shared_ptr<Tag>& tag);
    // The suggestions built from address-cache people: the term in scopes 0
    // and 2, then per person 3 (sender), 4 (recipient), 5. The local form in
    // the sent folder offers 4 and never 3, elsewhere 3 and never 4.
    static std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> SuggestionsFromPeople(
        const std::string& term, const std::vector<std::shared_ptr<Attendee>>& people, bool webForm,
        const std::shared_ptr<Folder>& folder);

    // What the screen is shown for `term`: the term's own two items, then
    // the address cache's people, then the service's people not offered yet
    // in the same scope (addresses compared without case).
    static std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> MergeSuggestions(
        const std::string& term, const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& local,
        const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& web);

    // The pending suggestion work (null when none): for tests that watch a
    // cancel.
    std::shared_ptr<zorvel_gen::ICancel> pendingSuggestions() const { return suggestHandle_; }

private:
    friend class SearchExecuter;

    bool reachable() const;
    bool nativeAccount() const;
    void dropSearch();
    void startSuggestions(const std::string& text);
    // The suggestions computed for `term` are shown only while the running
    // search still has that term.
    bool stillSearching(const std::string& term) const;
    // Shows the merged suggestions of `text` while it is the current term.
    void showSuggestions(const std::string& text);
    std::shared_ptr<acd::FilterSortProxyModel> resultProxy();

    std::weak_ptr<SessionSearchDelegate> delegate_;
    std::shared_ptr<Folder> currentFolder_;
    std::shared_ptr<Tag> currentTag_;
    std::shared_ptr<Account> account_;
    std::shared_ptr<MailModule> mailModule_;
    std::shared_ptr<zorvel_gen::SessionListInterface> searchUi_;
    std::shared_ptr<SearchExecuter> executer_;
    std::shared_ptr<acd::FilterSortProxyModel> searchProxy_;
    std::shared_ptr<zorvel_gen::ICancel> suggestHandle_;
    // The suggestions of the latest term, by source, as they arrived.
    std::string suggestText_;
    std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> localSuggestions_;
    std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>> webSuggestions_;
};

}  // namespace wan
