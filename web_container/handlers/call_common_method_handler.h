// `wan::CallCommonMethodHandler`: answers the web mail's "common method"
// ("mms" + "callCommonMethod", and "Contact" with its open-API path; each
// entry has its own handler object). A reply the account's navigation data
// cache fetched ahead is answered at once, on the caller's thread; the
// calendar folder list is built from the database on the handler's own
// serial thread and answered on "main"; so is the contact tag list, once
// the contacts kit has given its contact counter (until then it answers
// "contacts not available"); any other function is answered with a failure,
// since a page's call left without an answer waits for it for good.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class Account;
class Folder;

class CallCommonMethodHandler final : public IAjaxHandler {
public:
    static constexpr const char* kThreadName = "ajax.hanlder.CallCommonMethodHandler";
    static constexpr const char* kUnknownFunction = "unknown function";

    explicit CallCommonMethodHandler(std::shared_ptr<Account> account);

    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // Posts the calendar folder list to the worker thread.
    void ListCalendarFolder(AjaxAnswer answer);
    // Posts the contact tag list (the personal folders of types 104 and
    // 100 but folder id "0", each with its number of contacts) to the
    // worker thread.
    void ListContactTag(AjaxAnswer answer);

    // The number of stored contacts of a folder, as the contacts kit counts
    // them. Set once the kit loads; empty clears it. Any thread.
    using ContactCounter = std::function<int64_t(const std::shared_ptr<Folder>&, const std::shared_ptr<Account>&)>;
    static void SetContactCounter(ContactCounter counter);
    // The worker thread, made on the first call.
    std::shared_ptr<zorvel_gen::PlatformThread> GetThread();

    // {"data": [...]}: one object per calendar folder, in list order.
    static json11::Json CalendarFolderList(const std::vector<std::shared_ptr<Folder>>& folders);

};

}  // namespace wan
