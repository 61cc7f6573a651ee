// The folder endpoints: the folder-list sync ("v1/folders/sync") and the
// folder add, remove and rename, over the per-account folder lists of the
// service state (folder_store.h). The account is the one whose token the
// request carries.
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

template <class F>
RouteHandler folderHandler(F answer) {
    return [answer](const RouteRequest& request, ServiceState& state) {
        // The sync sends its key inside "data"; a request without one asks
        // for the whole list.
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        const FolderAnswer result = state.with([&](StateData& d) { return answer(d, account, data); });
        return Reply::result(result.resultCode, result.resultMsg, result.data);
    };
}

Route folderRoute(std::string name, std::string method, std::string path, RouteHandler handler) {
    return Route{.name = std::move(name),
                 .service = "api",
                 .method = std::move(method),
                 .pattern = std::move(path),
                 .policy = kSignedWithAccountToken,
                 .handler = std::move(handler)};
}

}  // namespace

void addFolderRoutes(Router& router) {
    router.add(folderRoute("folders_sync", "GET", "v1/folders/sync",
                           folderHandler([](StateData& d, const std::string& account, const json& data) {
                               return d.folders.sync(account, data);
                           })));
    router.add(folderRoute("folder_add", "POST", "v1/folder/add",
                           folderHandler([](StateData& d, const std::string& account, const json& data) {
                               return d.folders.add(account, data);
                           })));
    router.add(folderRoute("folder_remove", "POST", "v1/folder/remove",
                           folderHandler([](StateData& d, const std::string& account, const json& data) {
                               const std::string id = auth_support::text(data, "folderId");
                               return d.folders.removeFolder(account, data, !d.items.items(account, id).empty());
                           })));
    router.add(folderRoute("folder_rename", "POST", "v1/folder/rename",
                           folderHandler([](StateData& d, const std::string& account, const json& data) {
                               return d.folders.rename(account, data);
                           })));
}

}  // namespace quenrak::testservice
