#include "web_container/handlers/call_common_method_handler.h"

#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "account.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "src/mail_common/folder/folder_module.h"
#include "web_container/handlers/worker_answer.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/cache/nav_data_query_impl.h"
#include "web_container/startup/web_startup_impl.h"

namespace wan {

namespace {

constexpr const char* kCallCommonMethodHandlerModule = "CallCommonMethodHandler";
// The calendar the service made for the account keeps its own colour.
constexpr int32_t kDefaultCalendarType = 200;
// A calendar shared with the account rather than one of its own.
constexpr int32_t kSharedCalendarType = 203;
constexpr const char* kDefaultCalendarColor = "#0086e0";
constexpr const char* kCalendarColors[] = {"#e74936", "#9473d6", "#01b2b4", "#65ac16"};

json11::Json CalendarFolderJson(const Folder& folder) {
    json11::Json::object item{
        {"encName", folder.name()},
        {"name", folder.name()},
        {"id", folder.folderID()},
        {"parentId", folder.parentID()},
        {"selected", false},
        {"topParentId", "0"},
        {"color", folder.type() == kDefaultCalendarType ? kDefaultCalendarColor : kCalendarColors[folder.rid() % 4]},
        {"shareInfo", json11::Json::object{{"aclList", json11::Json::array()}}},
    };
    if (folder.type() != kSharedCalendarType) item["system"] = true;
    return item;
}

}  // namespace

CallCommonMethodHandler::CallCommonMethodHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json CallCommonMethodHandler::CalendarFolderList(const std::vector<std::shared_ptr<Folder>>& folders) {
    json11::Json::array list;
    for (const auto& folder : folders) {
        if (folder) list.push_back(CalendarFolderJson(*folder));
    }
    return json11::Json::object{{"data", std::move(list)}};
}

std::shared_ptr<zorvel_gen::PlatformThread> CallCommonMethodHandler::GetThread() { return workerThread(kThreadName); }

void CallCommonMethodHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const std::string owner = params["storageOwner"].string_value();
    const std::string type = params["storageType"].string_value();
    const std::string func = params["funcName"].string_value();
    zorvel::Logger::info(FormatText("call common method: owner = %s, func = %s, type = %s", LogSafeText(owner).c_str(),
                                    LogSafeText(func).c_str(), LogSafeText(type).c_str()));

    if (auto startup = WebStartupImpl::ForEmail(account()->email())) {
        if (const auto& cache = startup->navDataQuery()) {
            const json11::Json& cached = cache->Query(type, func);
            if (cached.is_object()) {
                LogInfo(kCallCommonMethodHandlerModule, "InterpectAjax", "", "hit nav data query cache data");
                if (answer) answer(cached);
                return;
            }
        }
    }
    // The storage type only keys the cache; the function picks the list.
    if (func == kCalendarListFolder) {
        ListCalendarFolder(std::move(answer));
    } else if (func == kContactListTag) {
        ListContactTag(std::move(answer));
    } else if (answer) {
        answer(CommonAjaxUtil::FailureResult(kUnknownFunction));
    }
}

void CallCommonMethodHandler::ListCalendarFolder(AjaxAnswer answer) {
    auto folders = CommonAjaxUtil::GetFolderModule();
    AnswerFromWorker<CallCommonMethodHandler>(
        GetThread(), weakSelf<CallCommonMethodHandler>(),
        [folders](CallCommonMethodHandler& self) {
            return CalendarFolderList(folders ? folders->calendarFolders(self.account())
                                              : std::vector<std::shared_ptr<Folder>>());
        },
        std::move(answer));
}

namespace {

std::mutex& contactCounterMutex() {
    static std::mutex mutex;
    return mutex;
}

CallCommonMethodHandler::ContactCounter& contactCounter() {
    static CallCommonMethodHandler::ContactCounter counter;
    return counter;
}

// Tag folders: the account's own groups (type 104) and the kit's folders
// (type 100, marked "system"); folder id "0" is no tag.
constexpr int32_t kUserTagType = 104;
constexpr int32_t kSystemTagType = 100;

}  // namespace

void CallCommonMethodHandler::SetContactCounter(ContactCounter counter) {
    std::lock_guard<std::mutex> lock(contactCounterMutex());
    contactCounter() = std::move(counter);
}

void CallCommonMethodHandler::ListContactTag(AjaxAnswer answer) {
    ContactCounter count;
    {
        std::lock_guard<std::mutex> lock(contactCounterMutex());
        count = contactCounter();
    }
    if (!count) {
        if (answer) answer(CommonAjaxUtil::NotAvailableResult("contacts"));
        return;
    }
    auto folders = CommonAjaxUtil::GetFolderModule();
    AnswerFromWorker<CallCommonMethodHandler>(
        GetThread(), weakSelf<CallCommonMethodHandler>(),
        [folders, count](CallCommonMethodHandler& self) {
            json11::Json::array data;
            if (folders) {
                for (const auto& folder : folders->foldersWithTypes(self.account(), {kUserTagType, kSystemTagType})) {
                    if (!folder || folder->folderID() == "0") continue;
                    json11::Json::object tag{{"name", folder->name()},
                                             {"id", folder->folderID()},
                                             {"total", static_cast<double>(count(folder, self.account()))}};
                    if (folder->type() != kUserTagType) tag["system"] = true;
                    data.emplace_back(std::move(tag));
                }
            }
            return json11::Json(json11::Json::object{{"data", std::move(data)},
                                                     {"email", self.account() ? self.account()->email() : ""},
                                                     {"resultCode", "success"}});
        },
        std::move(answer));
}

}  // namespace wan
