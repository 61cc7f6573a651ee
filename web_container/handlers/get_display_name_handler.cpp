#include "web_container/handlers/get_display_name_handler.h"

#include <mutex>
#include <utility>

#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

std::mutex& webDisplayNameMutex() {
    static std::mutex mutex;
    return mutex;
}

WebDisplayNameSeam::Lookup& webDisplayNameLookup() {
    static WebDisplayNameSeam::Lookup lookup;
    return lookup;
}

bool hasMember(const json11::Json& params, const char* name) {
    const auto& items = params.object_items();
    auto it = items.find(name);
    return it != items.end() && !it->second.is_null();
}

}  // namespace

void WebDisplayNameSeam::SetLookup(Lookup lookup) {
    std::lock_guard<std::mutex> lock(webDisplayNameMutex());
    webDisplayNameLookup() = std::move(lookup);
}

void WebDisplayNameSeam::LookUp(const std::string& address, const std::string& placeholder,
                                const std::shared_ptr<Account>& account, Reported reported) {
    Lookup lookup;
    {
        std::lock_guard<std::mutex> lock(webDisplayNameMutex());
        lookup = webDisplayNameLookup();
    }
    if (lookup) {
        lookup(address, placeholder, account, std::move(reported));
    } else if (reported) {
        reported(address, placeholder.empty() ? address : placeholder);
    }
}

void GetDisplayNameHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const auto& thread = workerThread(kThreadName);
    std::weak_ptr<GetDisplayNameHandler> weak = weakSelf<GetDisplayNameHandler>();
    auto work = [weak, params, answer] {
        auto self = weak.lock();
        if (!self) return;
        if (!hasMember(params, "email") || !hasMember(params, "placeholderName")) {
            if (answer) answer(json11::Json::object{{"resultCode", "false"}});
            return;
        }
        WebDisplayNameSeam::LookUp(params["email"].string_value(), params["placeholderName"].string_value(),
                                   self->account(), [answer](const std::string& address, const std::string& name) {
                                       if (!answer) return;
                                       json11::Json reply = json11::Json::object{{address, name},
                                                                                 {"resultCode", "success"}};
                                       postToMain([answer, reply] { answer(reply); });
                                   });
    };
    if (thread) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

}  // namespace wan
