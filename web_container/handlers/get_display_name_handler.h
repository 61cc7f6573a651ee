// `wan::GetDisplayNameHandler` answers the contacts page's "Contact" +
// "getDisplayName": the name to show for {"email", "placeholderName"}.
// Each name the display-name kit reports for the address (at once, then a
// better one when its lookups find it) is answered on "main" as
// {address: name, "resultCode": "success"}; a request without both
// members is refused once, on the worker thread, with
// {"resultCode": "false"}.
//
// The names come through `WebDisplayNameSeam`, which the display-name kit
// installs (it keeps one resolver per account for the pages, so that its
// caches and refresh durations hold across requests). Without the kit every
// accepted request is answered once, with the placeholder or the address.
//
// Threads: requests come on the caller's thread; the request runs on the
// handler's worker thread "quib.hanlder.GetDisplayNameHandler".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class WebDisplayNameSeam final {
public:
    // Called with each (address, name) the lookup reports, on any thread.
    using Reported = std::function<void(const std::string& address, const std::string& name)>;
    using Lookup = std::function<void(const std::string& address, const std::string& placeholder,
                                      const std::shared_ptr<Account>& account, Reported reported)>;

    // An empty function removes the lookup. Any thread.
    static void SetLookup(Lookup lookup);
    static void LookUp(const std::string& address, const std::string& placeholder,
                       const std::shared_ptr<Account>& account, Reported reported);
};

class GetDisplayNameHandler final : public IAjaxHandler {
public:
    static constexpr const char* kThreadName = "quib.hanlder.GetDisplayNameHandler";

    explicit GetDisplayNameHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

}  // namespace wan
