// `wan::SessionListPresenter`: the mail list screen. For the chosen folder
// or tag, display mode and filter it asks the mail module for the matching
// live list (conversations or single mails), keeps the unfiltered lists in
// per-folder and per-tag caches so that coming back is immediate, shows the
// list through one long-lived filter-sort proxy ordered by the chosen sort,
// pages it with a `SessionListHolder`, watches the shown folder or tag row
// (fresh has-more columns; a deleted row drops its lists) and owns the
// list's search controller.
//
// Threads: the screen calls on "main", and all state lives there: the
// first-window, reuse, has-more and load-finished closures are posted to
// "main", the row observers report there. Only the holder's load completion
// may run elsewhere; it just posts. Closures hold the presenter weakly,
// except the one that delivers `LoadMoreFinished`. No lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "acd/filter_sort_proxy_model.h"
#include "presenters/search/session_search_delegate.h"
#include "presenters/session_list/single_object_observer.h"
#include "presenters/zorvel_gen/session_list.h"
#include "src/mail/module/mail_module.h"

namespace wan {

class SessionListHolder;

// The list's search controller belongs to the search kit, which installs
// how one is made and how it hears the list's folder, tag and account.
// Without a maker the presenter has no search controller (null).
struct SessionListSearchSeam {
    using Controller = std::shared_ptr<zorvel_gen::SessionSearchController>;
    // The controller of a list's account, told through the interface and
    // reporting to the delegate (the list presenter, held weakly).
    std::function<Controller(const std::shared_ptr<Account>&, const std::shared_ptr<zorvel_gen::SessionListInterface>&,
                             const std::weak_ptr<SessionSearchDelegate>&)>
        create;
    std::function<void(const Controller&, const std::shared_ptr<Folder>&)> changeFolder;
    std::function<void(const Controller&, const std::shared_ptr<Tag>&)> changeTag;
    std::function<void(const Controller&, const std::shared_ptr<Account>&)> changeAccount;

    static SessionListSearchSeam Get();
    static void Set(SessionListSearchSeam seam);
};

class SessionListPresenter final : public zorvel_gen::SessionListPresenter,
                                   public SessionSearchDelegate,
                                   public std::enable_shared_from_this<SessionListPresenter> {
public:
    using SessionModel = MailModule::SessionList;
    using MailModel = MailModule::MailList;

    // The app monitor's names for the time to a list's first window.
    static constexpr const char* kCostModule = "APP";
    static constexpr const char* kCostPoint = "SwitchFolder";
    // A first window with fewer rows than this is extended at once.
    static constexpr uint32_t kScreenfulRows = 20;

    SessionListPresenter(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::SessionListInterface> ui);

    std::shared_ptr<acd::ProxyModel> proxyModel() override;
    void ChangeAccount(const std::shared_ptr<Account>& account) override;
    void SetSearchUIInterface(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) override;
    void ChangeFolder(const std::shared_ptr<Folder>& folder) override;
    void ChangeTag(const std::shared_ptr<Tag>& tag) override;
    void SessionDisplayModeChanged(int32_t mode) override;
    void PerformSessionAction(const std::vector<std::shared_ptr<zorvel_gen::SessionListViewModel>>& rows,
                              int32_t action) override;
    void ApplyFilter(int32_t filter) override;
    void ApplySort(int32_t sort) override;
    void LoadMore() override;
    bool hasMore() override;
    std::shared_ptr<zorvel_gen::SessionSearchController> searchController() override;

    // A cleared search changes nothing here: the search shows its results
    // through a proxy of its own, and the screen goes back to this one.
    void SearchStatusCleared() override {}

    // What the list now shows (for the screen's title and for tests).
    const std::shared_ptr<Folder>& currentFolder() const { return currentFolder_; }
    const std::shared_ptr<Tag>& currentTag() const { return currentTag_; }
    const std::shared_ptr<SessionListHolder>& listHolder() const { return listHolder_; }
    // Whether the current choice shows conversations rather than mails.
    bool shouldShowSessions() const;

private:
    using Clock = std::chrono::system_clock;
    template <class Model>
    using Cache = std::unordered_map<std::string, std::shared_ptr<Model>>;

    void reloadSQLModel();
    void updateHasMore();
    std::shared_ptr<acd::Model> prepareSQLModel();
    std::shared_ptr<acd::Model> prepareSessionSQLModel();
    std::shared_ptr<SessionModel> prepareSessionSQLModelForFolder();
    std::shared_ptr<SessionModel> prepareSessionSQLModelForTag();
    std::shared_ptr<acd::Model> prepareMailSQLModel();
    std::shared_ptr<MailModel> prepareFolderMailSQLModel();
    std::shared_ptr<MailModel> prepareTagMailSQLModel();
    // A model of `cache` under `key`, or a new one from `make`, stored there.
    template <class Model>
    std::shared_ptr<Model> cachedModel(Cache<Model>& cache, const std::string& key,
                                       const std::function<std::shared_ptr<Model>()>& make);
    // A new model from `make`, timed to its first window; never cached.
    template <class Model>
    std::shared_ptr<Model> freshModel(const std::function<std::shared_ptr<Model>()>& make);
    template <class Model>
    void timeFirstWindow(const std::shared_ptr<Model>& model, Clock::time_point start);
    template <class Model>
    void queueReuse(const std::shared_ptr<Model>& model);
    void autoLoadMore(const std::shared_ptr<acd::Model>& model);
    // Tells the screen whether the list shown is empty with nothing more to
    // fetch (`ShowEmptyView`) or not (`HideEmptyView`). The list screen's
    // empty state and the reset of its selection hang on these two calls,
    // and only the presenter knows when a list is empty for good.
    void reportEmptiness(const std::shared_ptr<acd::Model>& model, bool more);
    // Whether `model` is the list shown now. Work a list's window or reuse
    // set off checks it first: a folder left before its window arrived must
    // not hide the loading notice, page or report "more" for the next one.
    bool isShown(const std::shared_ptr<acd::Model>& model) const;
    void updateProxyModelSort();
    void setupFolderObserver();
    void setupTagObserver();
    void onFolderRow(const std::string& key, const std::shared_ptr<Folder>& row);
    void onTagRow(const std::string& key, const std::shared_ptr<Tag>& row);
    std::shared_ptr<gem::Context> databaseOf(const std::shared_ptr<gem::Context>& rowContext) const;

    std::shared_ptr<zorvel_gen::SessionListInterface> ui_;
    std::shared_ptr<zorvel_gen::SessionListInterface> searchUi_;
    std::shared_ptr<Account> account_;
    std::shared_ptr<Folder> currentFolder_;
    std::shared_ptr<Tag> currentTag_;
    std::shared_ptr<MailModule> mailModule_;
    int32_t displayMode_ = 0;
    Cache<SessionModel> folderSessionModels_;
    Cache<SessionModel> tagSessionModels_;
    Cache<MailModel> folderMailModels_;
    Cache<MailModel> tagMailModels_;
    int32_t filterKind_ = 0;
    int32_t sortKind_ = 0;
    std::shared_ptr<zorvel_gen::SessionSearchController> searchCtl_;
    std::unordered_map<std::string, std::shared_ptr<acd::SingleObjectObserver<Folder>>> folderObservers_;
    std::unordered_map<std::string, std::shared_ptr<acd::SingleObjectObserver<Tag>>> tagObservers_;
    std::shared_ptr<acd::FilterSortProxyModel> listProxy_;
    // The screen was last told the list is empty.
    bool emptyShown_ = false;
    std::shared_ptr<SessionListHolder> listHolder_;
};

}  // namespace wan
