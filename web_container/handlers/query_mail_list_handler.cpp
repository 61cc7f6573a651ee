#include "web_container/handlers/query_mail_list_handler.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "mail.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_util.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "web_container/handler/common_ajax_util.h"

namespace wan {

namespace {

constexpr const char* kModuleText = "Contact";

// Runs `work` on the shared handler thread, or at once where the platform
// gave no thread factory.
void onCommonThread(std::function<void()> work) {
    if (auto thread = CommonAjaxUtil::GetThread(kCommonAjaxHandleThread)) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

json11::Json parseOrNull(const std::string& text) {
    std::string error;
    return json11::Json::parse(text, error);
}

}  // namespace

QueryMailListHandler::QueryMailListHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json::array QueryMailListHandler::ChatStrings(const json11::Json& params) {
    const json11::Json query = parseOrNull(zorvel::StringUtils::url_decode(params["query"].string_value()));
    return query["chatStrings"].array_items();
}

bool QueryMailListHandler::IsServiceChat(const std::string& chat) {
    return zorvel::StringUtils::hasPrefix(chat, "hz_") || zorvel::StringUtils::hasPrefix(chat, "pemolo-hz_");
}

json11::Json QueryMailListHandler::MailListResult(const std::shared_ptr<Account>& account,
                                                  const std::vector<std::shared_ptr<Mail>>& mails) {
    json11::Json::array list;
    list.reserve(mails.size());
    for (const auto& mail : mails) {
        if (!mail) continue;
        auto summary = MailUtil::parseMailSummary(mail, account);
        list.emplace_back(json11::Json::object(summary.begin(), summary.end()));
    }
    const int total = static_cast<int>(list.size());
    return json11::Json::object{{"dataList", std::move(list)},
                                {"email", account ? account->email() : std::string()},
                                {"total", total},
                                {"resultCode", "success"}};
}

void QueryMailListHandler::answerEmpty(AjaxAnswer answer) {
    if (!answer) return;
    postToMain([answer, result = CommonAjaxUtil::EmptyListResult(account())] { answer(result); });
}

void QueryMailListHandler::InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) {
    const json11::Json::array chats = ChatStrings(params);
    if (chats.empty()) return answerEmpty(std::move(answer));
    if (IsServiceChat(chats.front().string_value())) {
        requestDataFromWeb(method, params, std::move(answer));
    } else {
        requestDataFromDB(method, params, std::move(answer));
    }
}

void QueryMailListHandler::requestDataFromWeb(const std::string& method, const json11::Json& params,
                                              AjaxAnswer answer) {
    auto client = RPCClientFactory::sharedInstance()->get_client(account()->email());
    if (!client) return answerEmpty(std::move(answer));
    std::weak_ptr<QueryMailListHandler> weak = weakSelf<QueryMailListHandler>();
    auto request = std::make_shared<RPCWebProxyRequest>(kModuleText, method, params.dump());
    request->onSuccess = [weak, answer](const std::string& body) {
        onCommonThread([weak, answer, body] {
            postToMain([weak, answer, reply = parseOrNull(body)] {
                if (weak.lock() && answer) answer(reply);
            });
        });
    };
    // The page hears no reason: an unanswered conversation shows as empty.
    request->onFailure = [weak, answer](int32_t, const std::string&) {
        postToMain([weak, answer] {
            auto self = weak.lock();
            if (self && answer) answer(CommonAjaxUtil::EmptyListResult(self->account()));
        });
    };
    client->sendWebmail(request);
}

void QueryMailListHandler::requestDataFromDB(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const int32_t offset = CommonAjaxUtil::JsonIntValue(params["offset"]);
    const int32_t length = CommonAjaxUtil::JsonIntValue(params["length"]);
    const json11::Json::array chats = ChatStrings(params);
    if (chats.empty()) return answerEmpty(std::move(answer));
    const std::string address = chats.front().string_value();
    auto module = CommonAjaxUtil::GetMailModule();
    if (!module) return answerEmpty(std::move(answer));

    std::weak_ptr<QueryMailListHandler> weak = weakSelf<QueryMailListHandler>();
    onCommonThread([module, address, weak, offset, length, answer] {
        auto self = weak.lock();
        if (!self) return;
        // The search's continuations outlive the handler: once asked, the
        // page is answered.
        const std::shared_ptr<Account> account = self->account();
        module->searchMailsBetweenWith(
            address, account, offset, length,
            [account, answer](const std::string&, const std::vector<std::shared_ptr<Mail>>& mails) {
                if (!answer) return;
                postToMain([answer, result = MailListResult(account, mails)] { answer(result); });
            },
            [account, answer](const std::string&, const ErrorPtr&) {
                if (!answer) return;
                postToMain([answer, result = CommonAjaxUtil::EmptyListResult(account)] { answer(result); });
            });
    });
}

}  // namespace wan
