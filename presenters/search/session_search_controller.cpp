// The mail list's search: executers, paging, the result list and the
// suggestions.
#include "presenters/search/session_search_controller.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <utility>

#include "account.h"
#include "attendee.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "folder.h"
#include "mail.h"
#include "presenters/search/held_cancel_items.h"
#include "presenters/session_list/session_list_presenter.h"
#include "src/mail/suggest/session_suggest_view_model.h"
#include "src/mail/task/search_web_suggest_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tag.h"

namespace wan {

namespace {

constexpr const char* kSessionSearchControllerModule = "SessionSearchController";

// Folder types the search is never narrowed by: inbox, recently read,
// drafts, outbox and unread search the whole account.
bool narrowsByFolder(const std::shared_ptr<Folder>& folder) {
    // Without a folder there is nothing to narrow by, so a tag may supply the condition instead.
    if (!folder) return false;
    switch (folder->type()) {
        case 0:
        case 1:
        case 3:
        case 7:
        case 11:
            return false;
        default:
            return true;
    }
}

// Bits 0 and 1 of the position mask mark a sender, bits 2 and 3 a recipient. One person can be
// both: for mask 5, 5 & 3 is 1 and 5 & 12 is 4, so both tests hold.
bool isSender(const std::shared_ptr<Attendee>& person) { return (person->positionMask() & 0x03) != 0; }
bool isRecipient(const std::shared_ptr<Attendee>& person) { return (person->positionMask() & 0x0C) != 0; }

using Suggestions = std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>;

// The two suggestions of the term itself, each with one empty person.
Suggestions termSuggestions(const std::string& term) {
    // Scope 0 comes first, then scope 2. MergeSuggestions relies on these two scopes belonging to
    // the term alone when it filters the lists it joins.
    Suggestions list;
    for (int32_t scope : {0, 2}) {
        list.push_back(std::make_shared<SessionSuggestViewModel>(
            term, scope, std::vector<std::shared_ptr<Attendee>>{std::make_shared<MutableAttendee>()}));
    }
    return list;
}

}  // namespace

// One search: its term, scope, paging state and live result list. Lives on
// "main"; held only by its controller.
class SessionSearchController::SearchExecuter : public std::enable_shared_from_this<SearchExecuter> {
public:
    // The term, scope and account are fixed for the executer's life. A change to one of them needs
    // a new executer, which also starts with offset 0 and no rows.
    SearchExecuter(std::shared_ptr<Account> account, std::string term, int32_t scope,
                   std::weak_ptr<SessionSearchController> owner)
        : account(std::move(account)), term(std::move(term)), scope(scope), owner(std::move(owner)) {}

    // Asks for the next page (the first one too).
    void StartSearch();
    // Meant to be the last call on an executer: it drops rows and model but leaves offset and
    // pending as they are, so the object is not ready for another search.
    void Stop();

    const std::shared_ptr<Account> account;
    // Handle of the request now running. The local fallback replaces the server's handle here, so
    // Stop reaches whichever one is current.
    std::shared_ptr<zorvel_gen::ICancel> searchHandle;
    const std::string term;
    const int32_t scope;
    // Number of rows received so far, which is also where the next server page begins.
    int32_t offset = 0;
    const int32_t pageSize = kPageSize;
    // Set by LoadMore and never reset. Once true, the executer shows no loading view, does not
    // fall back to the local database and reports through LoadMoreFinished.
    bool isLoadMore = false;
    // A page was asked for and has not answered yet.
    bool pending = false;
    // Null until the first page has arrived; AppendResults uses that to tell the first page from
    // later ones.
    std::shared_ptr<MailModule::MailList> resultModel;
    // Rows of every page so far, kept because each later page rebuilds the model's condition from
    // the full set of row ids.
    MailRows results;
    // Weak because the controller owns the executer; a strong pointer back would keep both alive
    // forever.
    const std::weak_ptr<SessionSearchController> owner;

private:
    void OnSearchFinished(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui, const MailRows& mails);
    void OnSearchFailed(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui);
    void AppendResults(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui, const MailRows& mails);
    void reportMore(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui, bool more);
    std::shared_ptr<zorvel_gen::ICancel> localSearch(const std::shared_ptr<MailModule>& module,
                                                     const std::unordered_map<std::string, std::string>& extras,
                                                     const std::shared_ptr<zorvel_gen::SessionListInterface>& ui);

    // The mail module's answers, moved to "main" and dropped there once the
    // executer is gone: handled on the module's thread, they would race
    // with the screen's calls over the executer's results and offset.
    MailsSuccess finished(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) {
        std::weak_ptr<SearchExecuter> weak = weak_from_this();
        return [weak, ui](const MailRows& mails) {
            postToMain([weak, ui, mails] {
                if (auto self = weak.lock()) self->OnSearchFinished(ui, mails);
            });
        };
    }
    MailFailure failed(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) {
        std::weak_ptr<SearchExecuter> weak = weak_from_this();
        return [weak, ui](const ErrorPtr&) {
            postToMain([weak, ui] {
                if (auto self = weak.lock()) self->OnSearchFailed(ui);
            });
        };
    }
};

// Requests one page, first or later. Folder and tag are read from the controller each time, yet
// stay the same across one executer's pages, since changing either drops the executer.
// Reachability is read anew, so a later page may go to the local database when the network is
// lost.
void SessionSearchController::SearchExecuter::StartSearch() {
    auto self = owner.lock();
    if (!self || !self->mailModule_) return;
    auto module = self->mailModule_;
    const auto folder = self->currentFolder_;
    const auto tag = self->currentTag_;
    const auto ui = self->searchUi_;
    const bool reachable = self->reachable();
    const bool native = account && account->emailProtocolType() == 0;

    if (!isLoadMore && ui) ui->ShowLoading(term);
    const auto extras = ExtraConditions(folder, tag);
    // The list stops following the database until the page has arrived, so
    // that it never shows a half-stored page.
    if (resultModel) resultModel->engine()->pause();
    // Blocks LoadMore until OnSearchFinished or OnSearchFailed runs. It stays true across the
    // local fallback, because the failed server page calls neither of them.
    pending = true;

    // This scope has its own module call, which takes neither the folder or tag conditions nor a
    // server flag. A failure here goes straight to OnSearchFailed, with no local retry.
    if (scope == kBetweenScope) {
        auto success = finished(ui);
        auto failure = failed(ui);
        searchHandle = module->searchMailsBetweenWith(
            term, account, offset, pageSize,
            [success](const std::string&, const MailRows& mails) { success(mails); },
            [failure](const std::string&, const ErrorPtr& error) { failure(error); });
        return;
    }

    // Only accounts with protocol type 0 search on the server, and only while the network is
    // reachable; all others use the local database.
    const bool server = native && reachable;
    std::weak_ptr<SearchExecuter> weak = weak_from_this();
    auto onFailure = [weak, server, module, extras, ui](const ErrorPtr&) {
        // The handler reads isLoadMore and replaces searchHandle, both of which belong to main, so
        // the decision is made there and not on the thread that reports the failure.
        postToMain([weak, server, module, extras, ui] {
            auto self = weak.lock();
            if (!self) return;
            // A first server page that fails is asked once more of the
            // local database, which answers everything at once. Its handle
            // is kept: stopping the search stops the fallback too, whose
            // results would otherwise reach a list that moved on.
            if (server && !self->isLoadMore) {
                self->searchHandle = self->localSearch(module, extras, ui);
            } else {
                // Reached by a failed local search or a failed later page. The rows already shown
                // stay in both cases.
                self->OnSearchFailed(ui);
            }
        });
    };
    // The local search is asked with offset 0 and size 0, because it answers everything at once;
    // paging values go only to the server.
    searchHandle = module->searchMails(term, scope, server ? 1 : 0, extras, server ? offset : 0,
                                       server ? pageSize : 0, account, finished(ui), onFailure);
}

std::shared_ptr<zorvel_gen::ICancel> SessionSearchController::SearchExecuter::localSearch(
    const std::shared_ptr<MailModule>& module, const std::unordered_map<std::string, std::string>& extras,
    const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) {
    // Uses the plain failed handler, so a failing fallback ends the search instead of starting
    // another one.
    return module->searchMails(term, scope, 0, extras, 0, 0, account, finished(ui), failed(ui));
}

void SessionSearchController::SearchExecuter::Stop() {
    // Cancelling comes before the handle is released, as afterwards nothing here could reach the
    // running request.
    if (searchHandle && !searchHandle->isCancel()) searchHandle->cancel();
    results.clear();
    searchHandle = nullptr;
    resultModel = nullptr;
}

void SessionSearchController::SearchExecuter::OnSearchFinished(
    const std::shared_ptr<zorvel_gen::SessionListInterface>& ui, const MailRows& mails) {
    // Cleared before the interface is told, so that a LoadMore called from within one of the
    // callbacks below is not refused.
    pending = false;
    LogDebug(kSessionSearchControllerModule, "OnSearchFinished", "", "search %s finished with %d results", term.c_str(),
             static_cast<int>(mails.size()));
    AppendResults(ui, mails);
    if (ui) ui->HideLoading();
    // A full page is taken to mean that more may follow, a shorter one that the end was reached.
    // When the total is an exact multiple of the page size, the last full page still reports more.
    reportMore(ui, static_cast<int32_t>(mails.size()) == pageSize);
}

void SessionSearchController::SearchExecuter::OnSearchFailed(
    const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) {
    // The offset has not moved, so the next LoadMore asks for the same page again.
    pending = false;
    // The list was paused for a page that will not come: the rows already
    // shown follow the database again (read flags, moves, deletions).
    if (resultModel) resultModel->engine()->resume(true);
    if (ui) ui->HideLoading();
    reportMore(ui, false);
}

void SessionSearchController::SearchExecuter::reportMore(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui,
                                                         bool more) {
    if (!ui) return;
    // The interface hears about the first page through HasMoreChanged and about later ones through
    // LoadMoreFinished, exactly one of them per answer.
    if (isLoadMore) {
        ui->LoadMoreFinished(more);
    } else {
        ui->HasMoreChanged(more);
    }
}

void SessionSearchController::SearchExecuter::AppendResults(
    const std::shared_ptr<zorvel_gen::SessionListInterface>& ui, const MailRows& mails) {
    // Rows and offset are updated before the controller is looked up, so they agree with each
    // other even when the function returns early below.
    results.insert(results.end(), mails.begin(), mails.end());
    offset += static_cast<int32_t>(mails.size());
    auto self = owner.lock();
    if (!self || !self->mailModule_) return;
    if (resultModel) {
        // One live list for the whole search: later pages only widen its
        // condition. The row ids are our own integers, never outside text.
        std::string condition = "rid IN (";
        // With rows 4 and 9 from the first page and 12 from the second, the condition becomes rid
        // IN (4,9,12). It has to list the earlier ids too, since it replaces the old condition.
        for (size_t i = 0; i < results.size(); ++i) {
            if (i) condition += ",";
            condition += std::to_string(results[i]->rid());
        }
        condition += ")";
        resultModel->engine()->update(condition, false, nullptr);
        // Ends the pause that StartSearch began. It follows the update, so the list comes back
        // with the new page's ids already in its condition.
        resultModel->engine()->resume(true);
        return;
    }
    // First page only: the model is built from these rows and put behind the controller's proxy
    // before the interface hears of it, so SQLModelChanged finds the new source in place.
    resultModel = self->mailModule_->mailSQLModelWithMails(mails, account);
    auto proxy = self->resultProxy();
    proxy->setSourceModel(resultModel);
    proxy->reset();
    if (!ui) return;
    ui->SQLModelChanged();
    // Only an empty first page shows the no-result view; later pages have returned above.
    if (mails.empty()) ui->ShowNoResultView();
}

// ---- the controller

void SessionSearchController::InstallForMailLists() {
    // Registers plain functions through which mail lists create and steer a controller, and must
    // run before a list asks for one.
    SessionListSearchSeam seam;
    seam.create = [](const std::shared_ptr<Account>& account,
                     const std::shared_ptr<zorvel_gen::SessionListInterface>& ui,
                     const std::weak_ptr<SessionSearchDelegate>& delegate) -> SessionListSearchSeam::Controller {
        // No account means no controller, which is why the functions below accept a null one and
        // do nothing.
        if (!account) return nullptr;
        return std::make_shared<SessionSearchController>(account, ui, delegate);
    };
    seam.changeFolder = [](const SessionListSearchSeam::Controller& c, const std::shared_ptr<Folder>& folder) {
        if (c) c->ChangeFolder(folder);
    };
    seam.changeTag = [](const SessionListSearchSeam::Controller& c, const std::shared_ptr<Tag>& tag) {
        if (c) c->ChangeTag(tag);
    };
    seam.changeAccount = [](const SessionListSearchSeam::Controller& c, const std::shared_ptr<Account>& account) {
        if (c) c->ChangeAccount(account);
    };
    SessionListSearchSeam::Set(std::move(seam));
}

// The mail module is looked up once and may be null, so each use checks it. The object must be
// owned by a shared_ptr, as the executer and the suggestion callbacks reach it through
// weak_from_this.
SessionSearchController::SessionSearchController(std::shared_ptr<Account> account,
                                                 std::shared_ptr<zorvel_gen::SessionListInterface> searchUi,
                                                 std::weak_ptr<SessionSearchDelegate> delegate)
    : delegate_(std::move(delegate)),
      account_(std::move(account)),
      mailModule_(MailModule::GetInstance()),
      searchUi_(std::move(searchUi)) {}

// Cancels both kinds of work still running. Answers already on their way hold only weak pointers
// and find nothing to update.
SessionSearchController::~SessionSearchController() {
    if (executer_) executer_->Stop();
    if (suggestHandle_) suggestHandle_->cancel();
}

// Without a reachability source the network counts as available.
bool SessionSearchController::reachable() const {
    auto reachability = zorvel_gen::NetworkTools::networkReachability();
    return !reachability || reachability->isReachable();
}

bool SessionSearchController::nativeAccount() const { return account_ && account_->emailProtocolType() == 0; }

// Looks at the network only, not at the last page; the result of each page reaches the interface
// through reportMore.
bool SessionSearchController::hasMore() { return reachable(); }

void SessionSearchController::LoadMore() {
    // One page at a time: a second request before the first answered would
    // ask the same offset again, and both pages counted into the offset
    // would skip the next page's mails.
    if (!executer_ || executer_->pending) return;
    // Set before the request, since StartSearch and its answers choose their behaviour by it.
    executer_->isLoadMore = true;
    executer_->StartSearch();
}

void SessionSearchController::dropSearch() {
    if (!executer_) return;
    // Stop cancels the request, and releasing the executer then makes the weak pointers in posted
    // answers fail, so an answer already queued on main is dropped as well.
    executer_->Stop();
    executer_ = nullptr;
}

void SessionSearchController::ChangeFolder(const std::shared_ptr<Folder>& folder) {
    currentFolder_ = folder;
    // Folder and tag exclude each other: setting one clears the other, and ChangeTag does the
    // reverse. Nothing is searched here. With the executer gone, the same term passes the
    // duplicate check in StartSearch and runs under the new filter.
    currentTag_ = nullptr;
    dropSearch();
}

void SessionSearchController::ChangeAccount(const std::shared_ptr<Account>& account) {
    account_ = account;
    dropSearch();
}

void SessionSearchController::ChangeTag(const std::shared_ptr<Tag>& tag) {
    currentTag_ = tag;
    currentFolder_ = nullptr;
    dropSearch();
}

void SessionSearchController::SearchTermDidChange(const std::string& text) {
    if (text.empty()) {
        // Also silences suggestions still on their way, because stillSearching is false without an
        // executer.
        dropSearch();
        return;
    }
    startSuggestions(text);
    StartSearch(text, 0);
}

void SessionSearchController::SearchAttachment(bool) {}

void SessionSearchController::StartSearch(const std::string& term, zorvel_gen::MailSearchScope scope) {
    // Repeating the running search changes nothing and keeps its pages. The same term with another
    // scope counts as a new search.
    if (executer_ && executer_->term == term && executer_->scope == scope) return;
    dropSearch();
    // Stored before it starts, so the controller already owns it when the request goes out.
    executer_ = std::make_shared<SearchExecuter>(account_, term, scope, weak_from_this());
    executer_->StartSearch();
}

void SessionSearchController::ClearSearchStatus() {
    dropSearch();
    // The dropped executer can no longer hide the loading view itself, so it is done here.
    if (searchUi_) searchUi_->HideLoading();
    if (auto delegate = delegate_.lock()) delegate->SearchStatusCleared();
}

std::shared_ptr<acd::ProxyModel> SessionSearchController::searchProxyModel() { return resultProxy(); }

std::shared_ptr<acd::FilterSortProxyModel> SessionSearchController::resultProxy() {
    // Made on first use and kept for the controller's life. Each search only swaps the source
    // model, so a screen may hold on to the proxy, even from before the first search.
    if (!searchProxy_) {
        searchProxy_ = std::make_shared<acd::FilterSortProxyModel>();
        searchProxy_->setSortTerms("sendDate:0");
    }
    return searchProxy_;
}

std::unordered_map<std::string, std::string> SessionSearchController::ExtraConditions(
    const std::shared_ptr<Folder>& folder, const std::shared_ptr<Tag>& tag) {
    std::unordered_map<std::string, std::string> extras;
    const bool byFolder = narrowsByFolder(folder);
    if (byFolder) {
        // Type 2 is searched by tag value 1 instead of by its folder id. A type 4 folder takes the
        // other branch and gives its folderID.
        if (folder->type() == 2) {
            extras.emplace("tagValue", "1");
        } else {
            extras.emplace("folderID", folder->folderID());
        }
    }
    // Type 11 does not narrow by folder, but still limits the search to unread mails.
    if (folder && folder->type() == 11) extras.emplace("isRead", "false");
    // A tag applies only when the folder gave no condition, which also keeps tagValue from being
    // claimed twice.
    if (tag && !byFolder) extras.emplace("tagValue", tag->tagValue());
    return extras;
}

Suggestions SessionSearchController::SuggestionsFromPeople(const std::string& term,
                                                           const std::vector<std::shared_ptr<Attendee>>& people,
                                                           bool webForm, const std::shared_ptr<Folder>& folder) {
    // Each person adds scope 5, preceded by 3 as sender or 4 as recipient. For someone who is
    // both, the web form gives 3, 4, 5; otherwise a type 4 folder gives 4, 5 and any other place
    // 3, 5.
    auto list = termSuggestions(term);
    const bool inSent = folder && folder->type() == 4;
    for (const auto& person : people) {
        if (!person) continue;
        const std::vector<std::shared_ptr<Attendee>> one{person};
        auto add = [&](int32_t scope) { list.push_back(std::make_shared<SessionSuggestViewModel>(term, scope, one)); };
        if (webForm) {
            if (isSender(person)) add(3);
            if (isRecipient(person)) add(4);
        } else if (inSent) {
            if (isRecipient(person)) add(4);
        } else if (isSender(person)) {
            add(3);
        }
        add(5);
    }
    return list;
}

namespace {

std::string suggestionKey(const std::shared_ptr<zorvel_gen::SessionSuggestViewModel>& item) {
    std::string email;
    const auto people = item->attendee();
    if (!people.empty() && people.front()) email = people.front()->email();
    // The address is lowercased so that spellings differing only in case match. The unsigned char
    // parameter matters: tolower is undefined for negative values, which plain char can produce
    // for non-ASCII bytes.
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
    // The scope is part of the key, so one person may appear once under scope 3 and again under
    // scope 5.
    return std::to_string(item->scope()) + " " + email;
}

bool isTermItem(const std::shared_ptr<zorvel_gen::SessionSuggestViewModel>& item) {
    const int32_t scope = item->scope();
    return scope == 0 || scope == 2;
}

}  // namespace

Suggestions SessionSearchController::MergeSuggestions(const std::string& term, const Suggestions& local,
                                                      const Suggestions& web) {
    // The term's own two items are made anew and come first, even when both lists are empty.
    auto list = termSuggestions(term);
    std::unordered_set<std::string> seen;
    for (const auto* source : {&local, &web}) {
        for (const auto& item : *source) {
            // The incoming lists carry term items of their own, which would repeat the two above.
            // Local entries go first, so for a person found by both sources the local one is kept
            // and the web one skipped.
            if (!item || isTermItem(item) || !seen.insert(suggestionKey(item)).second) continue;
            list.push_back(item);
        }
    }
    return list;
}

void SessionSearchController::showSuggestions(const std::string& text) {
    if (!searchUi_ || !stillSearching(text) || text != suggestText_) return;
    // Sends the whole merged list each time, so the answer that comes second extends what the
    // first one showed.
    searchUi_->suggestListChanged(MergeSuggestions(text, localSuggestions_, webSuggestions_));
}

bool SessionSearchController::stillSearching(const std::string& term) const {
    // The scope is left out on purpose of the comparison: narrowing the same term to another scope
    // keeps its suggestions valid.
    return executer_ && executer_->term == term;
}

void SessionSearchController::startSuggestions(const std::string& text) {
    if (suggestHandle_) {
        suggestHandle_->cancel();
        suggestHandle_ = nullptr;
    }
    // Each term starts its lists anew; an answer for an earlier term finds
    // another text here and is dropped.
    suggestText_ = text;
    localSuggestions_.clear();
    webSuggestions_.clear();
    if (!mailModule_) return;
    // The web request needs both a network and an account of protocol type 0. The flag also
    // selects the web form for the local people, so both sources offer the same scopes.
    const bool web = reachable() && nativeAccount();
    // Copied now, so the answer is shaped by the folder in which the term was typed, even if the
    // user moves on before it arrives.
    const auto folder = currentFolder_;
    std::weak_ptr<SessionSearchController> weak = weak_from_this();
    auto people = mailModule_->searchAttendees(
        text, account_, kSuggestLimit,
        [weak, text, web, folder](const std::vector<std::shared_ptr<Attendee>>& found) {
            auto self = weak.lock();
            if (!self || !self->stillSearching(text) || text != self->suggestText_) return;
            self->localSuggestions_ = SuggestionsFromPeople(text, found, web, folder);
            self->showSuggestions(text);
        },
        [](const ErrorPtr& error) {
            LogError(kSessionSearchControllerModule, "startSuggestions", "", "search attendee error with %s",
                     error ? error->error_msg().c_str() : "");
        });
    if (!web) {
        suggestHandle_ = people;
        return;
    }

    // Joins both requests under one handle, so the next term or the destructor cancels them
    // together.
    auto items = std::make_shared<HeldCancelItems>();
    items->Hold(people);
    auto task = std::make_shared<SearchWebSuggestTask>(SDKContext::sharedInstance(), account_, text);
    // The callback is stored in the task, so a strong pointer captured there would make the task
    // own itself and never be freed.
    std::weak_ptr<SearchWebSuggestTask> weakTask = task;
    // A failed request is ignored: the address-cache suggestions stay.
    // The service's people join the address cache's, whichever answers
    // first: neither list hides the other.
    task->successCallback = [weakTask, weak, text] {
        auto task = weakTask.lock();
        auto self = weak.lock();
        if (!task || !self) return;
        const auto found = task->GetResults();
        // An empty answer leaves the shown list as it is, without another update.
        if (found.empty()) return;
        postToMain([weak, text, found] {
            // Checked again on main, because the term may have changed between the task's answer
            // and this call.
            auto self = weak.lock();
            if (!self || !self->stillSearching(text) || text != self->suggestText_) return;
            self->webSuggestions_.assign(found.begin(), found.end());
            self->showSuggestions(text);
        });
    };
    // Without a task centre the request never runs, and the local suggestions stand alone.
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, SearchWebSuggestTask::kQueueId);
    items->Hold(task);
    suggestHandle_ = items;
}

}  // namespace wan
