/*
 * Drives the mail list screen. A change of folder, tag, display mode, filter or sort kind picks a
 * live list from the database, cached or newly made, sets it as the source of one lasting proxy,
 * orders it and tells the screen. Each rebuild also makes a new `SessionListHolder`, which pages
 * that list. Work that ends the loading state is posted to "main" and first checks that its list
 * is still the one shown, so a list must be in the proxy before that work runs. Observers on the
 * folder and tag rows refresh the paging state and drop the lists of deleted rows.
 */
#include "presenters/session_list/session_list_presenter.h"

#include <mutex>
#include <utility>

#include "account.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "driver/platform/platform_imp_holder.h"
#include "folder.h"
#include "gem/context.h"
#include "presenters/session_list/session_list_holder.h"
#include "presenters/session_list/session_list_ordering.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tag.h"

namespace zorvel_gen {

std::shared_ptr<SessionListPresenter> SessionListPresenter::CreateInstance(
    const std::shared_ptr<wan::Account>& account, const std::shared_ptr<SessionListInterface>& ui) {
    // Several methods use `ui_` without a check and rely on this one. The presenter must be owned
    // by a `shared_ptr`, since its callbacks are built on `weak_from_this()`.
    if (!account || !ui) return nullptr;
    return std::make_shared<wan::SessionListPresenter>(account, ui);
}

}  // namespace zorvel_gen

namespace wan {

namespace {

// Folder types the list tells apart.
constexpr int32_t kSessionListPresenterTypeFlagged = 2;
constexpr int32_t kTypeDrafts = 3;
constexpr int32_t kTypeSent = 4;
constexpr int32_t kTypeTrash = 5;
constexpr int32_t kSessionListPresenterTypeAllUnread = 11;

constexpr int32_t kSessionListPresenterFilterAll = 0;
constexpr int32_t kSessionListPresenterFilterUnread = 1;
constexpr int32_t kSessionListPresenterFilterAttachment = 2;

// The mutex and the slot are function-local statics, so they exist on first use whatever the order
// of static initialisation.
std::mutex& seamMutex() {
    static std::mutex mutex;
    return mutex;
}

SessionListSearchSeam& seamSlot() {
    static SessionListSearchSeam seam;
    return seam;
}

void reportFirstWindowCost(std::chrono::system_clock::time_point start) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - start).count();
    // May be null, in which case the cost is dropped. The reported value is in seconds: 250000
    // microseconds become 0.25.
    std::shared_ptr<zorvel_gen::AppMonitor> monitor = PlatformImpHolder::sharedInstance()->app_monitor;
    if (monitor) {
        monitor->commitCost(SessionListPresenter::kCostModule, SessionListPresenter::kCostPoint,
                            static_cast<double>(micros) / 1e6);
    }
}

}  // namespace

// Returns a copy, so callers run the seam's functions after the lock is released, and such a
// function may itself call `Get` or `Set` without a deadlock.
SessionListSearchSeam SessionListSearchSeam::Get() {
    std::lock_guard<std::mutex> lock(seamMutex());
    return seamSlot();
}

void SessionListSearchSeam::Set(SessionListSearchSeam seam) {
    std::lock_guard<std::mutex> lock(seamMutex());
    seamSlot() = std::move(seam);
}

SessionListPresenter::SessionListPresenter(std::shared_ptr<Account> account,
                                           std::shared_ptr<zorvel_gen::SessionListInterface> ui)
    : ui_(ui), searchUi_(std::move(ui)), account_(std::move(account)), mailModule_(MailModule::GetInstance()) {}

// Made once and kept: the screen can hold on to this object while the lists behind it are
// exchanged.
std::shared_ptr<acd::ProxyModel> SessionListPresenter::proxyModel() {
    if (!listProxy_) listProxy_ = std::make_shared<acd::FilterSortProxyModel>();
    return listProxy_;
}

void SessionListPresenter::ChangeAccount(const std::shared_ptr<Account>& account) {
    account_ = account;
    displayMode_ = 0;
    filterKind_ = 0;
    sortKind_ = 0;
    // The caches are keyed by folder id or tag value, without the account. Lists kept across the
    // change could be found under the same key, such as a tag value both accounts use, and show
    // the old account's mails.
    folderSessionModels_.clear();
    tagSessionModels_.clear();
    folderMailModels_.clear();
    tagMailModels_.clear();
    folderObservers_.clear();
    tagObservers_.clear();
    currentTag_.reset();
    currentFolder_.reset();
    if (ui_) ui_->AccountChanged();
    // Only a controller that exists already needs telling; one made later is created with the new
    // `account_`.
    if (searchCtl_) {
        auto seam = SessionListSearchSeam::Get();
        if (seam.changeAccount) seam.changeAccount(searchCtl_, account);
    }
}

void SessionListPresenter::SetSearchUIInterface(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) {
    // The search controller receives `searchUi_` when it is created, which the first
    // `ChangeFolder` or `ChangeTag` does. A screen set after that is not passed on to it.
    searchUi_ = ui;
}

void SessionListPresenter::ChangeFolder(const std::shared_ptr<Folder>& folder) {
    // Folder and tag exclude each other. The list code tests the folder first, so a folder left
    // over in `ChangeTag` would win over the new tag.
    currentTag_.reset();
    currentFolder_ = folder;
    // The reload comes first because it makes the holder that `updateHasMore` reads. With a null
    // folder it changes nothing, and the screen is told that there is no more.
    reloadSQLModel();
    updateHasMore();
    setupFolderObserver();
    if (auto controller = searchController()) {
        auto seam = SessionListSearchSeam::Get();
        if (seam.changeFolder) seam.changeFolder(controller, folder);
    }
}

void SessionListPresenter::ChangeTag(const std::shared_ptr<Tag>& tag) {
    currentFolder_.reset();
    currentTag_ = tag;
    reloadSQLModel();
    updateHasMore();
    setupTagObserver();
    if (auto controller = searchController()) {
        auto seam = SessionListSearchSeam::Get();
        if (seam.changeTag) seam.changeTag(controller, tag);
    }
}

// Unlike a filter or sort kind, the same mode given again still rebuilds the list.
void SessionListPresenter::SessionDisplayModeChanged(int32_t mode) {
    displayMode_ = mode;
    reloadSQLModel();
    updateHasMore();
}

void SessionListPresenter::PerformSessionAction(const std::vector<std::shared_ptr<zorvel_gen::SessionListViewModel>>&,
                                                int32_t) {}

void SessionListPresenter::ApplyFilter(int32_t filter) {
    // An unchanged filter returns early and so spares a rebuild, which would put the screen back
    // into its loading state.
    if (filter == filterKind_) return;
    filterKind_ = filter;
    reloadSQLModel();
    updateHasMore();
}

void SessionListPresenter::ApplySort(int32_t sort) {
    if (sort == sortKind_) return;
    sortKind_ = sort;
    // Only the order changes, yet the full reload is used: it is the one place that calls
    // `updateProxyModelSort` and then resets the proxy.
    reloadSQLModel();
    updateHasMore();
}

void SessionListPresenter::LoadMore() {
    if (!ui_ || !listHolder_) return;
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    listHolder_->LoadMore([weak](bool more) {
        auto self = weak.lock();
        if (!self) return;
        // Queued with a strong reference: a finished load is always told.
        postToMain([self, more] {
            self->ui_->LoadMoreFinished(more);
            // Judged on the list in the proxy at this moment, after the page was added, so a
            // folder whose last page brought nothing can now be called empty.
            if (self->listProxy_) self->reportEmptiness(self->listProxy_->sourceModel(), more);
        });
    });
}

bool SessionListPresenter::hasMore() { return listHolder_ && listHolder_->hasMore(); }

std::shared_ptr<zorvel_gen::SessionSearchController> SessionListPresenter::searchController() {
    if (!searchCtl_) {
        auto seam = SessionListSearchSeam::Get();
        if (seam.create) {
            // The controller belongs to this presenter, so it gets the presenter as a weak
            // delegate; a strong one would keep both alive for good. `shared_from_this()` also
            // rules out doing this in the constructor.
            searchCtl_ = seam.create(account_, searchUi_, std::weak_ptr<SessionSearchDelegate>(shared_from_this()));
        } else {
            // The program installs the lists' search at start-up; a list
            // without it cannot search.
            static std::once_flag reported;
            std::call_once(reported, [] { zorvel::Logger::error("unset seam: SessionListSearchSeam was never set"); });
        }
    }
    // Null when no seam was set, so callers check the result.
    return searchCtl_;
}

// Conversations appear only with no filter and display mode 0. Of the local folders just the
// flagged one (type 2) shows them, so the all-unread folder (type 11) lists mails; other folders
// show them unless they are drafts, sent or trash. A tag shows them under the same two conditions.
bool SessionListPresenter::shouldShowSessions() const {
    if (filterKind_ != kSessionListPresenterFilterAll || displayMode_ != 0) return false;
    if (currentFolder_) {
        const int32_t type = currentFolder_->type();
        if (currentFolder_->isLocalFolder()) return type == kSessionListPresenterTypeFlagged;
        return type != kTypeDrafts && type != kTypeSent && type != kTypeTrash;
    }
    return currentTag_ != nullptr;
}

void SessionListPresenter::reloadSQLModel() {
    if (!ui_ || (!currentFolder_ && !currentTag_)) return;
    auto proxy = std::static_pointer_cast<acd::FilterSortProxyModel>(proxyModel());
    // A new list starts with its loading state; whether it is empty is
    // judged afresh.
    emptyShown_ = false;
    // This may queue work that asks `isShown`. The model becomes the proxy's source in this same
    // turn, before that work runs, which is why nothing here may be put off.
    auto model = prepareSQLModel();
    proxy->setSourceModel(model);
    updateProxyModelSort();
    proxy->reset();
    // Told last, when the proxy, its order and the holder all belong to the new list.
    ui_->SQLModelChanged();
}

void SessionListPresenter::updateHasMore() {
    if ((currentFolder_ || currentTag_) && listHolder_) {
        ui_->HasMoreChanged(listHolder_->hasMore());
    } else {
        // Also the answer after the folder and tag were cleared, even if a holder of the former
        // list is still there.
        ui_->HasMoreChanged(false);
    }
}

std::shared_ptr<acd::Model> SessionListPresenter::prepareSQLModel() {
    if (shouldShowSessions()) return prepareSessionSQLModel();
    return prepareMailSQLModel();
}

std::shared_ptr<acd::Model> SessionListPresenter::prepareSessionSQLModel() {
    if (currentFolder_) {
        auto model = prepareSessionSQLModelForFolder();
        // Replacing the holder lets go of the previous one, and with it the server page that list
        // may still be waiting for. A null model is accepted: the holder then reports 0 added
        // rows.
        listHolder_ = std::make_shared<SessionListHolder>(account_, currentFolder_, model, filterKind_);
        return model;
    }
    auto model = prepareSessionSQLModelForTag();
    listHolder_ = std::make_shared<SessionListHolder>(account_, currentTag_, model, filterKind_);
    return model;
}

std::shared_ptr<SessionListPresenter::SessionModel> SessionListPresenter::prepareSessionSQLModelForFolder() {
    ui_->ShowLoading("");
    auto folder = currentFolder_;
    // The lambda may capture `this`, because `cachedModel` runs it before returning and does not
    // keep it.
    return cachedModel<SessionModel>(folderSessionModels_, folder->folderID(), [this, folder] {
        return mailModule_ ? mailModule_->sessionSQLModel(account_, folder) : nullptr;
    });
}

std::shared_ptr<SessionListPresenter::SessionModel> SessionListPresenter::prepareSessionSQLModelForTag() {
    ui_->ShowLoading("");
    auto tag = currentTag_;
    return cachedModel<SessionModel>(tagSessionModels_, tag->tagValue(), [this, tag] {
        return mailModule_ ? mailModule_->sessionSQLModelForTag(account_, tag) : nullptr;
    });
}

std::shared_ptr<acd::Model> SessionListPresenter::prepareMailSQLModel() {
    ui_->ShowLoading("");
    if (currentFolder_) {
        auto model = prepareFolderMailSQLModel();
        listHolder_ = std::make_shared<SessionListHolder>(account_, currentFolder_, model, filterKind_);
        return model;
    }
    auto model = prepareTagMailSQLModel();
    listHolder_ = std::make_shared<SessionListHolder>(account_, currentTag_, model, filterKind_);
    return model;
}

std::shared_ptr<SessionListPresenter::MailModel> SessionListPresenter::prepareFolderMailSQLModel() {
    auto folder = currentFolder_;
    auto module = mailModule_;
    auto account = account_;
    if (!module) return nullptr;
    // The all-unread folder and the unread filter share one query. Filtered lists are made anew
    // each time: the cache key is the folder id alone, so a cached unread list would later be
    // taken for the whole folder.
    if (folder->type() == kSessionListPresenterTypeAllUnread || filterKind_ == kSessionListPresenterFilterUnread) {
        return freshModel<MailModel>([=] { return module->unreadMailSQLModelWithFolder(account, folder); });
    }
    if (filterKind_ == kSessionListPresenterFilterAttachment) {
        return freshModel<MailModel>([=] { return module->attachmentMailSQLModelWithFolder(account, folder); });
    }
    // Any other filter value lists the folder unfiltered.
    return cachedModel<MailModel>(folderMailModels_, folder->folderID(),
                                  [=] { return module->mailSQLModelWithFolder(account, folder); });
}

std::shared_ptr<SessionListPresenter::MailModel> SessionListPresenter::prepareTagMailSQLModel() {
    auto tag = currentTag_;
    auto module = mailModule_;
    auto account = account_;
    if (!module) return nullptr;
    // Filtered tag lists stay out of the cache for the same reason, its key being just the tag
    // value.
    if (filterKind_ == kSessionListPresenterFilterUnread) {
        return freshModel<MailModel>([=] { return module->unreadMailSQLModelForTag(account, tag); });
    }
    if (filterKind_ == kSessionListPresenterFilterAttachment) {
        return freshModel<MailModel>([=] { return module->attachmentMailSQLModelForTag(account, tag); });
    }
    // As for a folder, a filter value outside 0 to 2 lists the tag unfiltered.
    return cachedModel<MailModel>(tagMailModels_, tag->tagValue(),
                                  [=] { return module->mailSQLModelForTag(account, tag); });
}

template <class Model>
std::shared_ptr<Model> SessionListPresenter::cachedModel(Cache<Model>& cache, const std::string& key,
                                                         const std::function<std::shared_ptr<Model>()>& make) {
    auto found = cache.find(key);
    // An entry can be null, left by `dropLists` or by a `make` that returned nothing; it counts as
    // absent, and the list is made again.
    if (found != cache.end() && found->second) {
        // No first-window callback is set for a reused list, so this ends the loading state in its
        // place.
        queueReuse(found->second);
        return found->second;
    }
    const auto start = Clock::now();
    auto model = make();
    cache[key] = model;
    timeFirstWindow(model, start);
    return model;
}

template <class Model>
std::shared_ptr<Model> SessionListPresenter::freshModel(const std::function<std::shared_ptr<Model>()>& make) {
    const auto start = Clock::now();
    auto model = make();
    timeFirstWindow(model, start);
    return model;
}

template <class Model>
void SessionListPresenter::timeFirstWindow(const std::shared_ptr<Model>& model, Clock::time_point start) {
    if (!model) return;
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    // The model keeps this closure for its whole life, so it holds the model
    // weakly: a strong reference would keep every list ever built alive.
    std::weak_ptr<Model> weakModel = model;
    model->engine()->setFirstLoadCallback([weak, weakModel, start] {
        // Judged on "main", once this turn is over: the first window can
        // arrive before the new list has been put in place, and the loading
        // state must end all the same. The window of a list left before it
        // arrived says nothing about the list shown now.
        postToMain([weak, weakModel, start] {
            auto presenter = weak.lock();
            auto list = weakModel.lock();
            // A first window for a list that was replaced meanwhile is neither measured nor
            // allowed to end the loading state of its successor.
            if (!presenter || !list || !presenter->isShown(list)) return;
            // Measured here, so the cost includes the wait for "main" as well as the query.
            reportFirstWindowCost(start);
            presenter->ui_->HideLoading();
            presenter->autoLoadMore(list);
        });
    });
}

bool SessionListPresenter::isShown(const std::shared_ptr<acd::Model>& model) const {
    // Compares identity, not content; a null model never counts as shown.
    return model && listProxy_ && listProxy_->sourceModel() == model;
}

template <class Model>
void SessionListPresenter::queueReuse(const std::shared_ptr<Model>& model) {
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    std::weak_ptr<Model> weakModel = model;
    // Posted, not run at once: `cachedModel` is called while the list is being prepared, before it
    // is the proxy's source, and `isShown` would still say no.
    postToMain([weak, weakModel] {
        auto self = weak.lock();
        auto shown = weakModel.lock();
        if (!self || !shown || !self->isShown(shown)) return;
        self->ui_->HideLoading();
        self->autoLoadMore(shown);
    });
}

void SessionListPresenter::autoLoadMore(const std::shared_ptr<acd::Model>& model) {
    if (!ui_) return;
    const bool more = listHolder_ && listHolder_->hasMore();
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    // A list shorter than `kScreenfulRows` fetches a page without being asked. The end of that
    // load does not come back here, so one call adds at most one page. The screen then hears the
    // outcome from `LoadMore`, hence the early return.
    if (more && model && model->numberOfObjects() < kScreenfulRows) {
        LoadMore();
        return;
    }
    std::weak_ptr<acd::Model> weakModel = model;
    // `more` is the value from before the post. The list is checked again, since another folder
    // may have been opened in between.
    postToMain([weak, weakModel, more] {
        auto self = weak.lock();
        auto shown = weakModel.lock();
        if (!self || !shown || !self->isShown(shown)) return;
        self->ui_->HasMoreChanged(more);
        self->reportEmptiness(shown, more);
    });
}

void SessionListPresenter::reportEmptiness(const std::shared_ptr<acd::Model>& model, bool more) {
    // The screen says a folder is empty, as the program's users asked: a
    // list with nothing stored and nothing more to fetch is empty for good,
    // until mail arrives.
    const bool empty = !more && model && model->numberOfObjects() == 0;
    // The screen hears changes only. A reload sets `emptyShown_` to false, so a new list with rows
    // sends nothing here, while an empty one shows the view once, even if the list before it was
    // empty too.
    if (empty == emptyShown_) return;
    emptyShown_ = empty;
    if (empty) {
        ui_->ShowEmptyView();
    } else {
        ui_->HideEmptyView();
    }
}

void SessionListPresenter::updateProxyModelSort() {
    if (!listProxy_) return;
    namespace ordering = session_list_ordering;
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    using Compare = int (*)(const acd::ACDVariant&, const acd::ACDVariant&);
    auto comparison = [weak](Compare compare) {
        // The proxy can outlive the presenter, as the screen may hold it. Once the presenter is
        // gone, all rows compare as equal.
        return [weak, compare](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& a, const acd::ACDVariant& b) {
            return weak.expired() ? 0 : compare(a, b);
        };
    };
    switch (sortKind_) {
        case ordering::kNewestFirst:
            // Newest first works by key instead of by comparison, so the comparison left by an
            // earlier sort kind has to be cleared below.
            listProxy_->setGroupOrderFunc([weak](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& row) {
                return weak.expired() ? acd::ACDVariant(0LL) : ordering::NewestFirstKey(row);
            });
            listProxy_->setSortFunc(nullptr);
            break;
        case ordering::kBySender:
            listProxy_->setSortFunc(comparison(&ordering::CompareBySender));
            break;
        case ordering::kBySubject:
            listProxy_->setSortFunc(comparison(&ordering::CompareBySubject));
            break;
        case ordering::kAttachmentsFirst:
            listProxy_->setSortFunc(comparison(&ordering::CompareByAttachment));
            break;
        // An unknown sort kind leaves the proxy with the order functions it already had.
        default:
            break;
    }
}

std::shared_ptr<gem::Context> SessionListPresenter::databaseOf(const std::shared_ptr<gem::Context>& rowContext) const {
    // A row's own database is preferred; the account's, looked up by email address, serves only
    // for a row without one. With neither, the result is null and no observer is set up.
    if (rowContext || !account_) return rowContext;
    auto context = SDKContext::sharedInstance();
    return context ? context->GetContext(account_->email()) : nullptr;
}

void SessionListPresenter::setupFolderObserver() {
    if (!currentFolder_) return;
    const std::string key = currentFolder_->folderID();
    // One observer per folder id, reused on later visits. The slot is created even if no database
    // is found, but it stays null, so the next visit tries again.
    auto& slot = folderObservers_[key];
    if (slot) return;
    auto context = databaseOf(currentFolder_->context());
    if (!context) return;
    slot = std::make_shared<acd::SingleObjectObserver<Folder>>();
    slot->observe(context, Folder::tableName(), static_cast<int64_t>(currentFolder_->rid()));
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    // `key` is captured because a deleted row arrives as null, and nothing else then tells which
    // folder's lists to drop.
    slot->setOnChange([weak, key](const std::shared_ptr<Folder>& row) {
        if (auto self = weak.lock()) self->onFolderRow(key, row);
    });
}

void SessionListPresenter::setupTagObserver() {
    if (!currentTag_) return;
    const std::string key = currentTag_->tagValue();
    // Works as for folders, with the tag value as the key.
    auto& slot = tagObservers_[key];
    if (slot) return;
    auto context = databaseOf(currentTag_->context());
    if (!context) return;
    slot = std::make_shared<acd::SingleObjectObserver<Tag>>();
    slot->observe(context, Tag::tableName(), static_cast<int64_t>(currentTag_->rid()));
    std::weak_ptr<SessionListPresenter> weak = weak_from_this();
    slot->setOnChange([weak, key](const std::shared_ptr<Tag>& row) {
        if (auto self = weak.lock()) self->onTagRow(key, row);
    });
}

namespace {

// The row of `key` is gone: its lists are reset and forgotten, and so is
// its observer.
template <class SessionCache, class MailCache, class Observers>
void dropLists(const std::string& key, SessionCache& sessions, MailCache& mails, Observers& observers) {
    if (auto it = sessions.find(key); it != sessions.end() && it->second) it->second->reset();
    if (auto it = mails.find(key); it != mails.end() && it->second) it->second->reset();
    // Set to null instead of erased: `cachedModel` and the observer set-up treat a null entry as
    // absent, so a folder or tag that returns under this key gets a new list and observer.
    sessions[key] = nullptr;
    mails[key] = nullptr;
    observers[key] = nullptr;
}

}  // namespace

void SessionListPresenter::onFolderRow(const std::string& key, const std::shared_ptr<Folder>& row) {
    if (row) {
        // Observers of folders visited earlier keep reporting, so a row that is not the current
        // folder's is ignored.
        if (!currentFolder_ || currentFolder_->rid() != row->rid()) return;
        currentFolder_ = row;
        // The first sync writes the folder's paging state after its list was
        // made: a list that said it had reached the end learns that the
        // server holds more, and its footer asks again.
        if (!listHolder_) return;
        // Read before the row is handed over, because the holder judges by its row. If the answer
        // goes from false to true, the screen hears `HasMoreChanged(true)`; if it stays the same,
        // nothing is sent.
        const bool before = listHolder_->hasMore();
        listHolder_->folderRowChanged(row);
        if (listHolder_->hasMore() != before) updateHasMore();
        return;
    }
    dropLists(key, folderSessionModels_, folderMailModels_, folderObservers_);
}

void SessionListPresenter::onTagRow(const std::string& key, const std::shared_ptr<Tag>& row) {
    if (row) {
        // Matched by row id, since tags opened earlier are still observed and may report while
        // another is shown.
        if (currentTag_ && currentTag_->rid() == row->rid()) currentTag_ = row;
        return;
    }
    dropLists(key, tagSessionModels_, tagMailModels_, tagObservers_);
}

}  // namespace wan
