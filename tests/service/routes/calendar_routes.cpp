// The calendar folder right: "v1/calendar/foldercanmodify" answers
// {"canModify": [bool]} for the first of the request's "folderIds"; while
// scripted to fail, an error result (500).
#include <string>
#include <utility>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

void addCalendarRoutes(Router& router) {
    router.add(signedApiRoute(
        "queryFolderCanModify", "GET", "v1/calendar/foldercanmodify",
        [](const RouteRequest& request, ServiceState& state) {
            const auto data = auth_support::dataObject(request.request);
            if (!data || !data->contains("folderIds") || !(*data)["folderIds"].is_array() ||
                (*data)["folderIds"].empty() || !(*data)["folderIds"][0].is_string()) {
                return Reply::result(400, "folderIds missing");
            }
            const std::string folderId = (*data)["folderIds"][0].get<std::string>();
            const std::string account = request.request.token.account;
            const auto [failing, canModify] = state.with([&](StateData& d) {
                return std::pair{d.calendarChanges.folderRights() == CalendarChanges::FolderRights::Failing,
                                 d.calendarChanges.canModify(account, folderId)};
            });
            if (failing) return Reply::result(500, "folder rights unavailable");
            return Reply::success({{"canModify", nlohmann::json::array({canModify})}});
        }));
}

}  // namespace quenrak::testservice
