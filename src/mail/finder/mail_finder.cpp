/*
 * Turns a keyword into one or several paged mail searches and gathers their rows into one list per
 * keyword. Control runs from Search through the throttle to searchNow, which picks a direct
 * search, the remembered addresses or an address look-up; these routes meet in doSearchMail, whose
 * answer goes to onPage or onFailure. The state kept between calls lies in four maps: attendees_,
 * found_ and more_ go by keyword, offsets_ by the text actually sent, which may be an address. A
 * null action marks a search that stands alone; otherwise the search belongs to a group and has to
 * report through Done.
 */
#include "src/mail/finder/mail_finder.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/task/action_group.h"
#include "driver/util/log_line.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_view_items.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {
constexpr const char* kLogModule = "MailFinder";

void Info(const char* point, const std::string& message) {
    zorvel::Logger::info(zorvel::GenerateLogPrefix(kLogModule, point, message, ""));
}

// Fits a plain function to the generated callback interface that the module's address search
// takes; an empty function is skipped.
class AddressesCallback final : public zorvel_gen::StringListCallback {
public:
    explicit AddressesCallback(MailFinderSearches::Addresses done) : done_(std::move(done)) {}
    void call(const std::vector<std::string>& values) override {
        if (done_) done_(values);
    }

private:
    const MailFinderSearches::Addresses done_;
};
}  // namespace

// The module is looked up at each call, not when the functions are made, so a finder may be built
// before the module exists. Without a module the failure function runs before the call returns,
// and the handle is null.
MailFinderSearches MailFinderSearches::Module() {
    MailFinderSearches searches;
    searches.searchEmails = [](const std::string& keyword, const std::shared_ptr<Account>& account,
                               const std::string& sortTerm, int32_t maxCount, Addresses done,
                               Failure failure) -> std::shared_ptr<zorvel_gen::ICancel> {
        auto module = MailModule::GetInstance();
        if (!module) {
            if (failure) failure(std::make_shared<Error>(kMissingLayerCode, "no mail module", false));
            return nullptr;
        }
        return module->searchEmails(keyword, account, sortTerm, maxCount,
                                    std::make_shared<AddressesCallback>(std::move(done)), std::move(failure));
    };
    searches.searchMails = [](const std::string& text, int32_t scope, int32_t type,
                              const std::unordered_map<std::string, std::string>& extraInfo, int64_t offset,
                              int64_t length, const std::shared_ptr<Account>& account, Mails done,
                              Failure failure) -> std::shared_ptr<zorvel_gen::ICancel> {
        auto module = MailModule::GetInstance();
        if (!module) {
            if (failure) failure(std::make_shared<Error>(kMissingLayerCode, "no mail module", false));
            return nullptr;
        }
        return module->searchMails(text, scope, type, extraInfo, offset, length, account, std::move(done),
                                   std::move(failure));
    };
    return searches;
}

MailFinder::MailFinder(std::shared_ptr<User> user, MailFinderSearches searches)
    : user_(std::move(user)), searches_(std::move(searches)) {}

std::shared_ptr<Account> MailFinder::account() const { return user_ ? user_->account() : nullptr; }

void MailFinder::setKeyword(const std::string& keyword) {
    std::string trimmed = keyword;
    keyword_ = zorvel::StringUtils::trim(trimmed);
}

// prune has to run before the assignment: it compares the new scope with the stored one, and after
// it they would always be equal and nothing would be dropped. Setting the same scope again keeps
// the current keyword's rows and offsets, so paging goes on.
void MailFinder::setScope(zorvel_gen::MailSearchScope scope) {
    prune(keyword_, scope, type_);
    scope_ = scope;
}

void MailFinder::setType(zorvel_gen::MailSearchType type) {
    prune(keyword_, scope_, type);
    type_ = type;
}

void MailFinder::setFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) {
    // No folder: the search is not limited to one.
    folderId_ = folder ? folder->folder_id() : std::string();
}

// The keyword is taken now, but searchNow reads scope, type and folder when the timer fires. Of a
// burst of calls only the last one's function runs; a handle returned by an earlier call of that
// burst belongs to a run that never starts.
std::shared_ptr<zorvel_gen::ICancel> MailFinder::Search() {
    auto run = std::make_shared<SearchCancelItems>();
    std::weak_ptr<MailFinder> weak = weak_from_this();
    throttle_.Input(keyword_, [weak, run](const std::string& keyword) {
        if (auto self = weak.lock()) self->searchNow(keyword, run);
    });
    return run;
}

// The cancel is checked first because the handle may have been cancelled while the timer was
// pending. An address list found by an earlier look-up is used again until prune or clearCache
// removes it.
void MailFinder::searchNow(const std::string& keyword, const RunPtr& run) {
    if (run->isCancel()) return;
    if (scope_ == 1 || scope_ == 2 || type_ == 1) {
        Info("Search", "direct search for keyword");
        doSearchMail(keyword, keyword, scope_, run, nullptr);
    } else if (auto cached = attendees_.find(keyword); cached != attendees_.end()) {
        Info("Search", "search use attendee cache for keyword");
        doSearchMailWithEmail(keyword, scope_, cached->second, run);
    } else {
        Info("Search", "search attendee first for keyword");
        doSearchAttendee(keyword, scope_, run);
    }
}

void MailFinder::doSearchAttendee(const std::string& keyword, int32_t scope, const RunPtr& run) {
    if (!searches_.searchEmails) return doSearchMail(keyword, keyword, scope, run, nullptr);
    std::weak_ptr<MailFinder> weak = weak_from_this();
    // The answer is remembered even when it is empty, so the next search of this keyword skips the
    // look-up and goes straight to the keyword itself. A failed look-up stores nothing and is
    // asked again next time.
    auto handle = searches_.searchEmails(
        keyword, account(), "", kAttendeeCount,
        [weak, keyword, scope, run](const std::vector<std::string>& addresses) {
            auto self = weak.lock();
            if (!self || run->isCancel()) return;
            self->attendees_[keyword] = addresses;
            self->doSearchMailWithEmail(keyword, scope, addresses, run);
        },
        [weak, keyword, scope, run](const ErrorPtr& error) {
            // A cancelled look-up ends the search silently. Any other failure
            // ends it through the failure callback, since a search that never
            // answers leaves its caller waiting for good.
            auto self = weak.lock();
            if (self && !run->isCancel()) self->onFailure(keyword, scope, nullptr, error);
        });
    if (handle) run->Add(handle);
}

// Starts one search per address, all gathering under the same keyword. For keyword "ann" with
// addresses A and B it calls doSearchMail with (A, "ann") and (B, "ann"): each address pages at
// its own offset, while both add to found_["ann"].
void MailFinder::doSearchMailWithEmail(const std::string& keyword, int32_t scope,
                                       const std::vector<std::string>& addresses, const RunPtr& run) {
    if (addresses.empty()) {
        Info("DoSearchMailWithEmail", FormatText("search mail with no email for keyword(%s)", keyword.c_str()));
        return doSearchMail(keyword, keyword, scope, run, nullptr);
    }
    auto* group = ActionGroup::Create();
    std::weak_ptr<MailFinder> weak = weak_from_this();
    for (const auto& address : addresses) {
        Info("DoSearchMailWithEmail",
             FormatText("search mail use email(%s) for keyword(%s)", address.c_str(), keyword.c_str()));
        // Each path has to end in Done, also when the finder is gone, or the group would never
        // complete.
        group->AddAsyncAction([weak, address, keyword, scope, run](AsyncAction* action) {
            auto self = weak.lock();
            if (!self) {
                action->Done();
                return;
            }
            self->doSearchMail(address, keyword, scope, run, action);
        });
    }
    // In progressive mode each page is delivered by onPage as it comes, so the group needs no
    // closing answer; otherwise groupResult gives the single one.
    if (!progressive_) {
        group->SetCompletion([weak, keyword, scope, run] {
            auto self = weak.lock();
            if (self && !run->isCancel()) self->groupResult(keyword, scope);
        });
    }
}

// `key` is the text sent to the server and the index into offsets_; `keyword` is what the user
// typed and the index into found_ and more_. In a direct search the two are equal.
void MailFinder::doSearchMail(const std::string& key, const std::string& keyword, int32_t scope, const RunPtr& run,
                              AsyncAction* action) {
    if (run->isCancel()) {
        if (action) action->Done();
        return;
    }
    std::unordered_map<std::string, std::string> extra;
    if (!folderId_.empty()) extra["folderID"] = folderId_;
    // A key without an entry starts at 0; after a page of 50 rows the next search of the same key
    // asks from 50.
    const auto offset = offsets_.find(key);
    const int64_t from = offset == offsets_.end() ? 0 : offset->second;
    if (!searches_.searchMails) {
        return onFailure(keyword, scope, action, std::make_shared<Error>(kMissingLayerCode, "no search", false));
    }
    std::weak_ptr<MailFinder> weak = weak_from_this();
    // The action must report even when the finder is gone, so that its
    // group ends. A page that comes in after a cancel is dropped unseen.
    auto handle = searches_.searchMails(
        key, scope_, type_, extra, from, pageSize_, account(),
        [weak, key, keyword, scope, action, run](const std::vector<std::shared_ptr<Mail>>& page) {
            auto self = weak.lock();
            if (!self || run->isCancel()) {
                if (action) action->Done();
                return;
            }
            self->onPage(key, keyword, scope, action, page);
        },
        [weak, keyword, scope, action](const ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) {
                if (action) action->Done();
                return;
            }
            self->onFailure(keyword, scope, action, error);
        });
    if (handle) run->Add(handle);
}

void MailFinder::onPage(const std::string& key, const std::string& keyword, int32_t scope, AsyncAction* action,
                        const std::vector<std::shared_ptr<Mail>>& page) {
    // The keyword or scope may have changed while the request was under way. Such a page is not
    // merged and moves no offset.
    const bool stale = prune(keyword, scope, type_);
    if (stale) {
        Info("DoSearchMail", FormatText("result(%s, %s) is not match current searchTerm(%s)", key.c_str(),
                                        keyword.c_str(), keyword_.c_str()));
        const bool direct = action == nullptr;
        if (direct || action->Done()) more_[keyword] = false;
        if (progressive_ || direct) deliver(keyword, false, false, {});
        return;
    }
    bool& more = more_[keyword];
    // Only a full page raises the flag, and a shorter one does not lower it: with a page size of
    // 50, 50 rows from one address and 7 from the next leave it true for the whole group.
    if (static_cast<int64_t>(page.size()) >= pageSize_) more = true;
    // Copied here because the flag is reset below once the last search has reported, before this
    // page is delivered.
    const bool deliveredMore = more;
    merge(keyword, page);
    // Counts the rows received, including those merge skips as already known, since the offset is
    // a position in the server's result and not in the gathered list.
    offsets_[key] += static_cast<int32_t>(page.size());
    Info("DoSearchMail", FormatText("append mail search results %d use key(%s) for searchTerm(%s)",
                                    static_cast<int>(page.size()), key.c_str(), keyword.c_str()));
    bool finished = false;
    const bool direct = action == nullptr;
    // A completing report runs the group's result first, with the flag.
    if (direct || action->Done()) {
        more_[keyword] = false;
        finished = true;
    }
    if (progressive_ || direct) deliver(keyword, deliveredMore, finished, found_[keyword]);
}

// Within a group that is not progressive, a failed address only reports Done; the group still
// answers with what the other addresses found.
void MailFinder::onFailure(const std::string& keyword, int32_t scope, AsyncAction* action, const ErrorPtr& error) {
    prune(keyword, scope, type_);
    const bool direct = action == nullptr;
    if (action) action->Done();
    if ((direct || progressive_) && failure_) {
        failure_->call(error ? error->error_code() : -1, error ? error->error_msg() : std::string(),
                       error ? error->domain() : std::string());
    }
}

// Runs inside the last action's Done, before onPage resets more_, so the flag read here still
// covers all addresses of the group.
void MailFinder::groupResult(const std::string& keyword, int32_t scope) {
    Info("DoSearchMailWithEmail_GroupNotify", FormatText("search mails for keyword(%s)", keyword.c_str()));
    if (keyword == keyword_ && scope == scope_) {
        deliver(keyword, more_[keyword], true, found_[keyword]);
    } else {
        deliver(keyword, false, true, {});
    }
}

// Dropping a keyword's rows has to take its offsets along, or the next search would continue in
// the middle of a list that is gone. When only scope or type changes, the current keyword keeps
// its addresses but loses their offsets: the look-up is spared and paging restarts at 0.
bool MailFinder::prune(const std::string& keyword, int32_t scope, int32_t type) {
    // The keys are copied because the loop below erases from found_ while it walks.
    std::vector<std::string> keys;
    keys.reserve(found_.size());
    for (const auto& entry : found_) keys.push_back(entry.first);
    for (const auto& key : keys) {
        if (key == keyword_ && scope == scope_ && type == type_) continue;
        if (auto cached = attendees_.find(key); cached != attendees_.end()) {
            for (const auto& address : cached->second) offsets_.erase(address);
            if (key != keyword_) attendees_.erase(cached);
        }
        offsets_.erase(key);
        found_.erase(key);
    }
    return keyword != keyword_ || scope != scope_;
}

void MailFinder::merge(const std::string& keyword, const std::vector<std::shared_ptr<Mail>>& page) {
    auto make = [this](const std::shared_ptr<Mail>& row) {
        auto item = std::make_shared<MailItem>(user_, row);
        item->InitWithMail(row);
        return item;
    };
    auto entry = found_.find(keyword);
    if (entry == found_.end()) {
        Items items;
        for (const auto& row : page) {
            if (row) items.push_back(make(row));
        }
        // An empty first page makes an entry too; prune finds the keywords to drop by these
        // entries.
        found_.emplace(keyword, std::move(items));
        return;
    }
    Items& items = entry->second;
    for (const auto& row : page) {
        if (!row) continue;
        const bool known = std::any_of(items.begin(), items.end(), [&](const std::shared_ptr<MailItem>& item) {
            return item->item_id() == row->itemID();
        });
        if (known) continue;
        auto item = make(row);
        const int64_t date = row->sendDate();
        // Finds the first item that is not newer than the row. With dates 30, 20, 10 a row of 25
        // goes between 30 and 20, and a row of 20 before the existing 20. This keeps the order
        // only if the list is already newest first.
        auto at = std::find_if(items.begin(), items.end(), [date](const std::shared_ptr<MailItem>& existing) {
            auto shown = existing->row();
            return !(shown && shown->sendDate() > date);
        });
        items.insert(at, item);
    }
}

// The callback gets its own vector, but the items in it are shared with found_.
void MailFinder::deliver(const std::string& keyword, bool more, bool finished, const Items& items) {
    if (!results_) return;
    std::vector<std::shared_ptr<zorvel_gen::MailItem>> mails(items.begin(), items.end());
    results_->call(keyword, more, finished, mails);
}

}  // namespace wan
