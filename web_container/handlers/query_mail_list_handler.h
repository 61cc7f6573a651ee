// `wan::QueryMailListHandler`: answers "Contact" +
// "/quenrak/openapi/mail/queryMailList.txt", the mails the user exchanged
// with one counterpart (a chat view of mail).
//
// The first chat string of the page's "query" picks the source: one that
// begins with "hz_" or "pemolo-hz_" names a conversation the service holds
// and the request goes to the web mail's open API as the page sent it;
// anything else is an e-mail address, and the mail module's search for the
// mails exchanged with it is answered as mail summaries, paged by "offset"
// and "length".
//
// Threads: `InterpectAjax` runs on the dispatching thread and returns at
// once. Replies are parsed and the mail module is asked on
// "COMMON_AJAX_HANDLE_THREAD"; the answer always comes on "main", exactly
// once per request while the handler lives. A failure of either source is
// answered with the empty list, which still says "success".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class Account;
class Mail;

class QueryMailListHandler final : public IAjaxHandler {
public:
    explicit QueryMailListHandler(std::shared_ptr<Account> account);

    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // The service's conversations: the request goes out unchanged.
    void requestDataFromWeb(const std::string& method, const json11::Json& params, AjaxAnswer answer);
    // The local search for the mails exchanged with an address.
    void requestDataFromDB(const std::string& method, const json11::Json& params, AjaxAnswer answer);

    // The page's counterpart identifiers: "chatStrings" of the URL-encoded
    // JSON text "query"; empty for anything unreadable.
    static json11::Json::array ChatStrings(const json11::Json& params);
    // Whether a chat string names a conversation held by the service.
    static bool IsServiceChat(const std::string& chat);
    // {"dataList": one summary per mail in order, "email", "total": the
    //  number of mails, "resultCode": "success"}.
    static json11::Json MailListResult(const std::shared_ptr<Account>& account,
                                       const std::vector<std::shared_ptr<Mail>>& mails);

private:
    void answerEmpty(AjaxAnswer answer);
};

}  // namespace wan
