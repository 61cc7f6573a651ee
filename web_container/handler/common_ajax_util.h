// What the web-page request handlers share: the storage types and function
// names the pages use, the named worker threads, reading integers the pages
// send as numbers or texts, and the answers several handlers give.
//
// Any thread may call these.
#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace wan {

class Account;
class FolderModule;
class MailModule;

// Storage type ("storageType", "cjType") of calendar items.
inline constexpr const char* kCalendarCjType = "quenrak_mt_calendar";
// Storage type of personal contacts.
inline constexpr const char* kPersonalContactCjType = "quenrak_mt_personalcontact";
// Function names ("funcName") of the common method.
inline constexpr const char* kCalendarListFolder = "calendarListFolder";
inline constexpr const char* kContactListTag = "contactListTag";
// The worker thread of the handlers without one of their own, and of the
// module's local-operation look-ups.
inline constexpr const char* kCommonAjaxHandleThread = "COMMON_AJAX_HANDLE_THREAD";

class CommonAjaxUtil {
public:
    // The serial platform thread of this name, made through the thread
    // factory on the first call and the same object ever after (one
    // process-wide mutex guards the map). Empty without a thread factory.
    static std::shared_ptr<zorvel_gen::PlatformThread> GetThread(const std::string& name);

    // An integer the page sent: a number in the 32-bit range (a fraction
    // cut toward zero), or the decimal integer at the start of a text
    // (leading white space and a sign allowed, trailing characters ignored). -1 for a number or text out of
    // range, a text without digits, and every other kind of value.
    static int32_t JsonIntValue(const json11::Json& value);

    // {"dataList": [], "email": the account's e-mail, "total": 0,
    //  "resultCode": "success"}: a list request with nothing to list.
    static json11::Json EmptyListResult(const std::shared_ptr<Account>& account);

    // {"resultCode": "failure", "message": message}.
    static json11::Json FailureResult(const std::string& message);
    // The answer of a request whose kit this build does not carry yet:
    // {"resultCode": "failure", "message": "<kit> not available"}.
    static json11::Json NotAvailableResult(const std::string& kit);

    // The process-wide mail module and folder module (empty before the SDK
    // made them). The contact module has no getter here: the contact kit
    // lies above this layer, and its own handlers reach it directly.
    static std::shared_ptr<MailModule> GetMailModule();
    static std::shared_ptr<FolderModule> GetFolderModule();
};

}  // namespace wan
