// The combined search: three parts started together, joined on "main".
#include "presenters/search/search_module.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "account.h"
#include "mail.h"
#include "presenters/search/held_cancel_items.h"
#include "src/mail/module/mail_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

using SearchCalendarSuccessCallbackImp =
    _cbwrapper<zorvel_gen::SearchCalendarSuccessCallback, void, const std::string&, const zorvel_gen::SearchEvents&>;
using SearchContactFinalCallbackImp =
    _cbwrapper<zorvel_gen::SearchContactFinalCallback, void, const std::string&, const zorvel_gen::SearchContacts&>;

// The function-local static is built on first use, and the language makes that safe across
// threads, so static initialisation order in other files does not matter. It guards what
// storedParts hands out.
std::mutex& partsMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a bare reference without locking, so the caller must hold partsMutex for as long as it
// uses the result, as Get and Set do.
SearchModuleParts& storedParts() {
    static SearchModuleParts parts;
    return parts;
}

// One search's results. Touched on "main" only. `arrived` keeps each part
// to one count, so a part that answers twice cannot complete the join
// early or complete it twice.
struct Join {
    // One bit per part, so arrived can hold them together. If mails answer, arrived becomes 1; if
    // events follow, 3; a second mails answer finds 3 & 1 set and is dropped. Contacts then make
    // it 7 and count 3. A new part needs the next free bit and a higher total in search.
    enum Part { kMails = 1, kEvents = 2, kContacts = 4 };
    zorvel_gen::SearchMails mails;
    zorvel_gen::SearchEvents events;
    zorvel_gen::SearchContacts contacts;
    int32_t arrived = 0;
    int32_t count = 0;
};

}  // namespace

// Returns a copy made under the lock. The caller runs the kit functions after the lock is
// released, so they may call Get or Set themselves, and a later Set does not change a search that
// already took its copy.
SearchModuleParts SearchModuleParts::Get() {
    std::lock_guard<std::mutex> lock(partsMutex());
    return storedParts();
}

void SearchModuleParts::Set(SearchModuleParts parts) {
    std::lock_guard<std::mutex> lock(partsMutex());
    storedParts() = std::move(parts);
}

SearchModule::SearchModule(std::shared_ptr<zorvel_gen::NetworkReachability> reachability)
    : reachability_(std::move(reachability)) {}

bool SearchModule::reachable() const { return !reachability_ || reachability_->isReachable(); }

// Starts the three parts one after another and returns a single handle for all of them. The
// failure callback is unnamed because it is never called: a failing part arrives with nothing
// stored and its list stays empty.
std::shared_ptr<zorvel_gen::ICancel> SearchModule::search(
    const std::string& keyword, const std::shared_ptr<Account>& account,
    const std::shared_ptr<zorvel_gen::SearchSuccessCallback>& onSuccess, Failure) {
    auto join = std::make_shared<Join>();
    auto list = std::make_shared<HeldCancelItems>();
    // Locks only while a shared_ptr owns the module; for a module created any other way, arrive
    // would drop every answer.
    std::weak_ptr<SearchModule> weakSelf = weak_from_this();
    // The caller's handle must be the only lasting owner of the list. A strong reference inside
    // the part callbacks would keep the list alive after the caller let go, and the search would
    // then still answer.
    std::weak_ptr<HeldCancelItems> weakList = list;

    // Runs a part's answer on "main"; there it counts once, unless the
    // search was stopped or the module is gone.
    auto arrive = [join, weakSelf, weakList, keyword, onSuccess](Join::Part part, std::function<void(Join&)> store) {
        postToMain([=] {
            auto self = weakSelf.lock();
            auto list = weakList.lock();
            if (!self || !list || list->isCancel()) return;
            if (join->arrived & part) return;
            join->arrived |= part;
            if (store) store(*join);
            if (++join->count == 3 && onSuccess) onSuccess->call(keyword, join->mails, join->events, join->contacts);
        });
    };

    // Mails: on the server while the network is reachable, else locally.
    const int32_t scope = reachable() ? 0 : 2;
    const int32_t type = reachable() ? 1 : 0;
    std::shared_ptr<zorvel_gen::ICancel> mailHandle;
    if (auto mails = MailModule::GetInstance()) {
        mailHandle = mails->searchMails(
            keyword, scope, type, {}, 0, kMailLimit, account,
            [arrive](const MailRows& found) {
                arrive(Join::kMails, [found](Join& j) { j.mails = found; });
            },
            [arrive](const ErrorPtr&) { arrive(Join::kMails, nullptr); });
    } else {
        // A missing mail module must still count as an answer, otherwise the join would stop at 2
        // and the caller would never hear about events and contacts.
        arrive(Join::kMails, nullptr);
    }

    const auto parts = SearchModuleParts::Get();
    auto events = std::make_shared<SearchCalendarSuccessCallbackImp>(
        [arrive](const std::string&, const zorvel_gen::SearchEvents& found) {
            arrive(Join::kEvents, [found](Join& j) { j.events = found; });
        });
    std::shared_ptr<zorvel_gen::ICancel> eventHandle;
    if (parts.events) {
        eventHandle = parts.events(keyword, account, kEventLimit, events,
                                   [arrive](const ErrorPtr&) { arrive(Join::kEvents, nullptr); });
    } else {
        // The empty answer takes the same callback as a real one, so it too is posted to main and
        // counted by the join.
        events->call(keyword, {});
    }

    auto contacts = std::make_shared<SearchContactFinalCallbackImp>(
        [arrive](const std::string&, const zorvel_gen::SearchContacts& found) {
            arrive(Join::kContacts, [found](Join& j) { j.contacts = found; });
        });
    std::shared_ptr<zorvel_gen::ICancel> contactHandle;
    if (parts.contacts) {
        contactHandle = parts.contacts(keyword, true, true, account, contacts);
    } else {
        contacts->call(keyword, {});
    }

    list->Hold(mailHandle);
    list->Hold(eventHandle);
    list->Hold(contactHandle);
    return list;
}

}  // namespace wan

namespace zorvel_gen {

// The instance is made once and shared for the rest of the process; its reachability source is the
// one found at the first call.
std::shared_ptr<SearchModule> SearchModule::GetInstance() {
    static std::once_flag once;
    static std::shared_ptr<wan::SearchModule> module;
    std::call_once(once,
                   [] { module = std::make_shared<wan::SearchModule>(NetworkTools::networkReachability()); });
    return module;
}

}  // namespace zorvel_gen
