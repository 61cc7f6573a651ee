// The generated interfaces of the combined search: one term searched in
// mails, calendar events and contacts at once, the three result lists
// handed back in one callback. Slot order is the order below.
//
// `SearchCalendarSuccessCallback` and `SearchContactFinalCallback` are the
// forms in which the calendar and the contact modules hand back their
// results; the search module implements them over its join.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace wan {
class Account;
class CalendarEvent;
class Contact;
class Mail;
}  // namespace wan

namespace zorvel_gen {

using SearchMails = std::vector<std::shared_ptr<wan::Mail>>;
using SearchEvents = std::vector<std::shared_ptr<wan::CalendarEvent>>;
using SearchContacts = std::vector<std::shared_ptr<wan::Contact>>;

class SearchSuccessCallback {
public:
    virtual ~SearchSuccessCallback() = default;
    virtual void call(const std::string& keyword, const SearchMails& mails, const SearchEvents& events,
                      const SearchContacts& contacts) = 0;
};

class SearchCalendarSuccessCallback {
public:
    virtual ~SearchCalendarSuccessCallback() = default;
    virtual void call(const std::string& keyword, const SearchEvents& events) = 0;
};

class SearchContactFinalCallback {
public:
    virtual ~SearchContactFinalCallback() = default;
    virtual void call(const std::string& keyword, const SearchContacts& contacts) = 0;
};

class SearchModule {
public:
    using Failure = std::function<void(const std::shared_ptr<Error>&)>;

    virtual ~SearchModule() = default;

    // The process's module, made on the first call (once, from any thread).
    static std::shared_ptr<SearchModule> GetInstance();

    // Searches `keyword` for the account. `onSuccess` (may be null) hears
    // once, on "main", after all three parts have answered; a part that
    // failed counts as an empty list, so every search that is not stopped
    // answers there and `onFailure` is never called. A search cancelled
    // through the returned handle, or whose handle was let go, never
    // answers.
    virtual std::shared_ptr<ICancel> search(const std::string& keyword, const std::shared_ptr<wan::Account>& account,
                                            const std::shared_ptr<SearchSuccessCallback>& onSuccess,
                                            Failure onFailure) = 0;
};

}  // namespace zorvel_gen
