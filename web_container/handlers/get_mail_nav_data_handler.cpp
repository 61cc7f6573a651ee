#include "web_container/handlers/get_mail_nav_data_handler.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "account.h"
#include "folder.h"
#include "src/mail_common/folder/folder_module.h"
#include "web_container/handlers/worker_answer.h"
#include "web_container/handler/common_ajax_util.h"

namespace wan {

namespace {

// The mail folder type the service's pages show as a user folder.
constexpr int32_t kUserFolderType = 8;

json11::Json FolderJson(const Folder& folder) {
    return json11::Json::object{
        {"encName", folder.name()},
        {"id", folder.folderID()},
        {"name", folder.name()},
        {"order", static_cast<long long>(folder.order())},
        {"parentId", folder.parentID()},
        {"pop", folder.pop()},
        {"system", folder.type() != kUserFolderType},
        // The direct parent, as the service's own answer has it.
        {"topParentId", folder.parentID()},
        {"total", static_cast<long long>(folder.mailsCount())},
        {"unread", static_cast<long long>(folder.unreadCount())},
    };
}

}  // namespace

GetMailNavDataHandler::GetMailNavDataHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json GetMailNavDataHandler::NavData(const Account& account,
                                            const std::unordered_set<std::shared_ptr<Folder>>& folders) {
    // The set has no order of its own: the list goes by the folders' order
    // and then their ids, so that two requests read the same list.
    std::vector<std::shared_ptr<Folder>> sorted;
    sorted.reserve(folders.size());
    for (const auto& folder : folders) {
        if (folder) sorted.push_back(folder);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a->order() != b->order()) return a->order() < b->order();
        return a->folderID() < b->folderID();
    });
    json11::Json::array list;
    list.reserve(sorted.size());
    for (const auto& folder : sorted) list.push_back(FolderJson(*folder));
    return json11::Json::object{{"email", account.email()}, {"folders", std::move(list)}};
}

void GetMailNavDataHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    auto thread = workerThread(kThreadName);
    // "queryTag" and "queryStack" are part of the request but ask for nothing.
    if (params["queryFolder"].int_value() == 0) {
        if (answer) answer(json11::Json());
        return;
    }
    auto folders = CommonAjaxUtil::GetFolderModule();
    AnswerFromWorker<GetMailNavDataHandler>(
        thread, weakSelf<GetMailNavDataHandler>(),
        [folders](GetMailNavDataHandler& self) {
            return NavData(*self.account(), folders ? folders->mailFolders(self.account())
                                                   : std::unordered_set<std::shared_ptr<Folder>>());
        },
        std::move(answer));
}

}  // namespace wan
