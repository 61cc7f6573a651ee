// The web mail's open-API methods that keep state: "mail/processReceipt"
// (the mail stops asking for a receipt; what was sent is kept),
// "navigate/saveShortcutList" and "navigate/getShortcutList" (the account's
// whole shortcut list, replaced by each save), "task/getTaskByType" (the
// tasks tests put under a type, with the echo's module and method, and the
// account's recall tasks as "taskList"), "task/createMailRevoke" (starts the
// recall of "mailId", recall_store.h), "navigate/searchSuggestion" (the
// people matching "keyword") and "mail/queryMailList" (a page of the mails
// of the conversation the first chat string of "query" names).
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/service/form_codec.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// Answers the web-mail methods that read or change stored state. openApiStateAnswer picks a
// handler by module and method and returns nothing for other pairs, so its caller can go on to
// another answer. The handlers do their store work inside state.with and build the reply body
// afterwards. Recalls link two of them: creating a recall and reading the task list both pass
// finished recalls on to the mailbox.
Reply refused(const std::string& code, const std::string& message) {
    return openApiReply({{"resultCode", code}, {"resultMsg", message}, {"data", json::object()}});
}

// Returns the bare body, not a Reply, so handlers can still add top-level members such as
// "taskList" or "dataMap".
json successBody(json data) { return {{"resultCode", "success"}, {"resultMsg", ""}, {"data", std::move(data)}}; }

Reply succeeded(json data) { return openApiReply(successBody(std::move(data))); }

// A missing parameter and one that isn't a string both give an empty text, so callers that must
// tell absence apart have to check contains themselves.
std::string textParam(const json& params, const char* name) {
    auto it = params.find(name);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply processReceipt(const std::string& account, ServiceState& state, const json& params) {
    const std::string mailId = textParam(params, "mailId");
    std::optional<std::string> receiptMail;
    // Stays empty when the parameter wasn't sent, which the store can tell from a parameter sent
    // as empty text.
    if (params.contains("receiptMailJsonData")) receiptMail = textParam(params, "receiptMailJsonData");
    const bool known = state.with(
        [&](StateData& d) { return d.mailbox.processReceipt(d.items, account, mailId, receiptMail); });
    return known ? succeeded(json::object()) : refused("404", "mail not found");
}

Reply saveShortcutList(const std::string& account, ServiceState& state, const json& params) {
    if (textParam(params, "app") != "go_mail") return refused("400", "app missing");
    // With exceptions switched off, unreadable text parses to a discarded value; that is no array,
    // so it is refused below instead of throwing.
    const json list = json::parse(textParam(params, "shortcuts"), nullptr, false);
    if (!list.is_array()) return refused("400", "shortcuts not a list");
    // All entries are checked before anything is stored, so a refused save leaves the previous
    // list as it was.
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
    // The web mail reads the list under "dataMap"."go_mail".
    json body = successBody({{"shortcuts", list}});
    body["dataMap"] = {{"go_mail", list}};
    return openApiReply(body);
}

// Mails whose recall finished leave their recipients' inboxes.
void recallFinished(StateData& d, const std::string& account) {
    // Has to run inside the caller's state.with, on the StateData whose recalls were just listed
    // or created.
    for (const std::string& mailId : d.recalls.takeFinished(account)) {
        d.mailbox.recallFromInboxes(d.items, account, mailId);
    }
}

// Joins two sources: the tasks stored for this account and type, and the account's recalls, which
// are listed whatever the type is.
Reply tasksByType(const std::string& account, ServiceState& state, const json& params) {
    const std::string type = textParam(params, "type");
    const json tasks = state.with([&](const StateData& d) {
        auto byAccount = d.openApiTasks.find(account);
        if (byAccount == d.openApiTasks.end()) return json::array();
        auto it = byAccount->second.find(type);
        return it == byAccount->second.end() ? json::array() : it->second;
    });
    // Every read of the list moves the account's recall tasks one step on.
    const json recalls = state.with([&](StateData& d) {
        // Listed before the finished recalls are applied, so the answer shows the entries from
        // this read, while the inboxes are already changed when the reply goes out.
        json entries = d.recalls.list(account);
        recallFinished(d, account);
        return entries;
    });
    json body = successBody({{"module", "task"}, {"method", "getTaskByType"}, {"params", params}, {"tasks", tasks}});
    body["taskList"] = recalls;
    return openApiReply(body);
}

Reply createMailRevoke(const std::string& account, ServiceState& state, const json& params) {
    const std::string mailId = textParam(params, "mailId");
    if (mailId.empty()) return refused("400", "mailId missing");
    const std::optional<json> task = state.with([&](StateData& d) {
        std::optional<json> entry = d.recalls.create(account, mailId);
        // A recall that is finished as soon as it is created takes effect here, without waiting
        // for a read of the task list.
        if (entry) recallFinished(d, account);
        return entry;
    });
    if (!task) return refused("403", "recall refused");
    json body = successBody(json::object());
    body["task"] = *task;
    return openApiReply(body);
}

Reply searchSuggestion(const std::string& account, ServiceState& state, const json& params) {
    const std::string keyword = textParam(params, "keyword");
    const json found = state.with([&](const StateData& d) { return d.recalls.suggestions(account, keyword); });
    json body = successBody(json::object());
    // The matches go into the top-level "dataList"; "data" stays an empty object.
    body["dataList"] = found;
    return openApiReply(body);
}

// "offset" and "length" as decimal texts; a missing or unreadable length
// pages to the end.
Reply queryMailList(const std::string& account, ServiceState& state, const json& params) {
    // The value is percent-decoded here before it is parsed. Unreadable JSON becomes a discarded
    // value, which fails the object check below and leaves the chat empty.
    const json query = json::parse(percentDecode(textParam(params, "query"), false), nullptr, false);
    std::string chat;
    // The order matters: on a const json, operator[] with an absent key is undefined, so contains
    // has to come first, and the empty check has to precede [0].
    if (query.is_object() && query.contains("chatStrings") && query["chatStrings"].is_array() &&
        !query["chatStrings"].empty() && query["chatStrings"][0].is_string()) {
        chat = query["chatStrings"][0].get<std::string>();
    }
    auto number = [&](const char* name, long fallback) {
        const std::string text = textParam(params, name);
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // Leading digits are enough: "12abc" gives 12, while "abc", an empty text and "-3" give
        // the fallback.
        return end == text.c_str() || value < 0 ? fallback : value;
    };
    const json mails = state.with([&](const StateData& d) {
        auto byAccount = d.chatMails.find(account);
        if (byAccount == d.chatMails.end()) return json::array();
        auto it = byAccount->second.find(chat);
        return it == byAccount->second.end() ? json::array() : it->second;
    });
    // An offset past the end is cut to the number of mails, which gives an empty page and keeps
    // the subtraction below from wrapping around.
    const size_t offset = std::min<size_t>(static_cast<size_t>(number("offset", 0)), mails.size());
    // Cut to what is left after the offset: with 5 mails, offset 3 and length 4, the page holds 2.
    const size_t length = std::min<size_t>(static_cast<size_t>(number("length", static_cast<long>(mails.size()))),
                                           mails.size() - offset);
    json page = json::array();
    for (size_t i = offset; i < offset + length; ++i) page.push_back(mails[i]);
    // Takes the size of the page, so it has to be read before the page is moved into "dataList".
    json body = {{"resultCode", "success"}, {"email", account}, {"total", page.size()}};
    body["dataList"] = std::move(page);
    return openApiReply(body);
}

}  // namespace

// Both names have to match exactly. The account is a reference into the request, which outlives
// the handler calls.
std::optional<Reply> openApiStateAnswer(const RouteRequest& request, ServiceState& state, const std::string& module,
                                        const std::string& method, const json& params) {
    const std::string& account = request.request.token.account;
    if (module == "mail" && method == "processReceipt") return processReceipt(account, state, params);
    if (module == "navigate" && method == "saveShortcutList") return saveShortcutList(account, state, params);
    if (module == "navigate" && method == "getShortcutList") return getShortcutList(account, state);
    if (module == "task" && method == "getTaskByType") return tasksByType(account, state, params);
    if (module == "task" && method == "createMailRevoke") return createMailRevoke(account, state, params);
    if (module == "navigate" && method == "searchSuggestion") return searchSuggestion(account, state, params);
    if (module == "mail" && method == "queryMailList") return queryMailList(account, state, params);
    return std::nullopt;
}

}  // namespace quenrak::testservice
