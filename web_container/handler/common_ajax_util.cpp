#include "web_container/handler/common_ajax_util.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/folder/folder_module.h"

namespace wan {

namespace {

struct ThreadMap {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<zorvel_gen::PlatformThread>> threads;
};

ThreadMap& threadMap() {
    // Never destroyed: handlers may still ask while the process ends.
    static ThreadMap* map = new ThreadMap();
    return *map;
}

}  // namespace

std::shared_ptr<zorvel_gen::PlatformThread> CommonAjaxUtil::GetThread(const std::string& name) {
    auto& map = threadMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    auto& thread = map.threads[name];
    if (!thread) {
        auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
        if (factory) thread = factory->CreateThread(name, zorvel_gen::ThreadType::SERIAL);
    }
    return thread;
}

int32_t CommonAjaxUtil::JsonIntValue(const json11::Json& value) {
    if (value.is_number()) {
        // Out of the 32-bit range a number is refused as a text is, rather
        // than kept as its low 32 bits (2^32 + 3 is no 3); a fraction is
        // cut, as the text's digits are.
        const double number = value.number_value();
        if (!(number > static_cast<double>(INT32_MIN) - 1 && number < static_cast<double>(INT32_MAX) + 1)) return -1;
        return value.int_value();
    }
    if (!value.is_string()) return -1;
    const std::string& text = value.string_value();
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return -1;
    return static_cast<int32_t>(parsed);
}

json11::Json CommonAjaxUtil::EmptyListResult(const std::shared_ptr<Account>& account) {
    return json11::Json::object{{"dataList", json11::Json::array{}},
                                {"email", account ? account->email() : std::string()},
                                {"total", 0},
                                {"resultCode", "success"}};
}

json11::Json CommonAjaxUtil::FailureResult(const std::string& message) {
    return json11::Json::object{{"resultCode", "failure"}, {"message", message}};
}

json11::Json CommonAjaxUtil::NotAvailableResult(const std::string& kit) {
    return FailureResult(kit + " not available");
}

std::shared_ptr<MailModule> CommonAjaxUtil::GetMailModule() { return MailModule::GetInstance(); }

std::shared_ptr<FolderModule> CommonAjaxUtil::GetFolderModule() { return FolderModule::GetInstance(); }

}  // namespace wan
