// The web mail's open-API methods that keep state: "mail/processReceipt"
// (the mail stops asking for a receipt; what was sent is kept),
// "navigate/saveShortcutList" and "navigate/getShortcutList" (the account's
// whole shortcut list, replaced by each save), "task/getTaskByType" (the
// tasks tests put under a type, with the echo's module and method).
#include <optional>
#include <string>

#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

Reply refused(const std::string& code, const std::string& message) {
    return openApiReply({{"resultCode", code}, {"resultMsg", message}, {"data", json::object()}});
}

Reply succeeded(json data) { return openApiReply({{"resultCode", "success"}, {"resultMsg", ""}, {"data", data}}); }

std::string textParam(const json& params, const char* name) {
    auto it = params.find(name);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply processReceipt(const std::string& account, ServiceState& state, const json& params) {
    const std::string mailId = textParam(params, "mailId");
    std::optional<std::string> receiptMail;
    if (params.contains("receiptMailJsonData")) receiptMail = textParam(params, "receiptMailJsonData");
    const bool known = state.with(
        [&](StateData& d) { return d.mailbox.processReceipt(d.items, account, mailId, receiptMail); });
    return known ? succeeded(json::object()) : refused("404", "mail not found");
}

Reply saveShortcutList(const std::string& account, ServiceState& state, const json& params) {
    if (textParam(params, "app") != "go_mail") return refused("400", "app missing");
    const json list = json::parse(textParam(params, "shortcuts"), nullptr, false);
    if (!list.is_array()) return refused("400", "shortcuts not a list");
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("type")) return refused("400", "shortcut without type");
    }
    state.with([&](StateData& d) { d.shortcuts[account] = list; });
    return succeeded(json::object());
}

Reply getShortcutList(const std::string& account, ServiceState& state) {
    const json list = state.with([&](const StateData& d) {
        auto it = d.shortcuts.find(account);
        return it == d.shortcuts.end() ? json::array() : it->second;
    });
    return succeeded({{"shortcuts", list}});
}

Reply tasksByType(const std::string& account, ServiceState& state, const json& params) {
    const std::string type = textParam(params, "type");
    const json tasks = state.with([&](const StateData& d) {
        auto byAccount = d.openApiTasks.find(account);
        if (byAccount == d.openApiTasks.end()) return json::array();
        auto it = byAccount->second.find(type);
        return it == byAccount->second.end() ? json::array() : it->second;
    });
    return succeeded({{"module", "task"}, {"method", "getTaskByType"}, {"params", params}, {"tasks", tasks}});
}

}  // namespace

std::optional<Reply> openApiStateAnswer(const RouteRequest& request, ServiceState& state, const std::string& module,
                                        const std::string& method, const json& params) {
    const std::string& account = request.request.token.account;
    if (module == "mail" && method == "processReceipt") return processReceipt(account, state, params);
    if (module == "navigate" && method == "saveShortcutList") return saveShortcutList(account, state, params);
    if (module == "navigate" && method == "getShortcutList") return getShortcutList(account, state);
    if (module == "task" && method == "getTaskByType") return tasksByType(account, state, params);
    return std::nullopt;
}

}  // namespace quenrak::testservice
