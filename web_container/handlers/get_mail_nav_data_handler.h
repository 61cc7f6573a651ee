// `wan::GetMailNavDataHandler`: answers "navigate" + "getMailNavData", the
// account's mail folders with their unread and total counts, from the local
// database only.
//
// A request with a non-zero "queryFolder" is read on the handler's own
// serial thread and answered on "main", in the order made; one without it
// (or with 0) is answered with null at once, on the caller's thread. A
// request whose handler is gone before its read runs is not answered (the
// table keeps its handlers for its whole life).
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class Account;
class Folder;

class GetMailNavDataHandler final : public IAjaxHandler {
public:
    static constexpr const char* kThreadName = "ajax.hanlder.GetMailNavDataHandler";

    explicit GetMailNavDataHandler(std::shared_ptr<Account> account);

    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // The answer for these folders: {"email", "folders": [...]}, by the
    // folders' order and then their ids, so that two reads of the same
    // folders give the same list.
    static json11::Json NavData(const Account& account, const std::unordered_set<std::shared_ptr<Folder>>& folders);

};

}  // namespace wan
