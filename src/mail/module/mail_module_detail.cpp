// What the local sync does not bring: a mail's full detail, the server's
// mail count, the read receipt a received mail asks for (sent or declined)
// and a sent mail's per-recipient states. Each answers exactly once.
#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/task/am_task_center.h"
#include "driver/task/am_x_task.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/requests/mail_requests.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kReceiptPath = "quenrak/openapi/mail/processReceipt.txt?";

std::mutex& taskSeamMutex() {
    static std::mutex mutex;
    return mutex;
}

MailModuleTaskSeams& taskSeamStore() {
    static MailModuleTaskSeams seams;
    return seams;
}

ErrorPtr errorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    return response ? std::make_shared<Error>(response->resultCode, response->resultMsg, true)
                    : std::make_shared<Error>(ModuleAnswer::kFailedCode, "", true);
}

// The contact the receipt goes to: the first requester of `receipt` (a JSON
// array of {"address", "alias"}); null when there is none.
json11::Json receiptContact(const std::string& receipt) {
    std::string error;
    const json11::Json requests = json11::Json::parse(receipt, error);
    if (!error.empty() || !requests.is_array() || requests.array_items().empty()) return json11::Json();
    const auto& first = requests.array_items().front();
    const std::string address = first["address"].string_value();
    const std::string alias = first["alias"].string_value();
    return json11::Json::object{{"clientExtraInfo", json11::Json::object{}},
                                {"displayEmail", address},
                                {"displayName", alias},
                                {"email", address},
                                {"encDisplayEmail", address},
                                {"encDisplayName", alias},
                                {"name", alias}};
}

}  // namespace

MailModuleTaskSeams MailModuleTaskSeams::Get() {
    std::lock_guard<std::mutex> lock(taskSeamMutex());
    return taskSeamStore();
}

void MailModuleTaskSeams::Set(MailModuleTaskSeams seams) {
    std::lock_guard<std::mutex> lock(taskSeamMutex());
    taskSeamStore() = std::move(seams);
}

void MailModule::loadMailDetail(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                                std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    info("load mail detail called");
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto agent = syncAgent(account, "loadMailDetail");
    if (!agent || !mail) return answer->Fail(kUnsupportedCode, agent ? "wrong param" : "sync agent not found");
    agent->LoadMailDetail(
        mail, syncConfig(),
        [answer, success](const std::shared_ptr<Mail>& detailed) {
            if (answer->answered()) return;
            answer->Succeed();
            if (success) postToMain([success, detailed] { success(detailed); });
        },
        answer->failureFunction());
}

void MailModule::loadMailCounts(const std::shared_ptr<Account>& account,
                                const std::shared_ptr<zorvel_gen::MailCountCallback>& callback, MailFailure failure) {
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto center = SDKRoot::GetTaskCenter();
    if (!account || !center) return answer->Fail(kUnsupportedCode, "");
    auto task = std::make_shared<AMSimpleAsyncTask>();
    const std::string email = account->email();
    task->processFunction = [answer, callback, email] {
        auto request = std::make_shared<ApiQueryMailCountRequest>();
        request->onSuccess = [answer, callback](const std::shared_ptr<ApiBaseResponse>& response) {
            auto count = std::dynamic_pointer_cast<ApiQueryMailCountResponse>(response);
            if (answer->answered()) return;
            answer->Succeed();
            if (callback) callback->call(count ? count->totalCount : 0);
        };
        request->onFailure = [answer](const std::shared_ptr<ApiBaseResponse>& response) {
            answer->Fail(errorOf(response));
        };
        auto client = RPCClientFactory::sharedInstance()->get_client(email);
        if (!client) return answer->Fail(kUnsupportedCode, "");
        client->send(request, nullptr);
    };
    center->addTask(task, kTaskQueueId);
}

void MailModule::ignoreReceipt(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                               std::function<void()> success, MailFailure failure) {
    bool send = false;
    processReceipt(account, mail, send, std::move(success), std::move(failure));
}

void MailModule::sendReceipt(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                             std::function<void()> success, MailFailure failure) {
    bool send = true;
    processReceipt(account, mail, send, std::move(success), std::move(failure));
}

void MailModule::processReceipt(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                                bool& send, std::function<void()> success, MailFailure failure) {
    if (!mail || mail->receipt().empty()) {
        // Nothing asked, or already dealt with: done, on the caller's thread.
        if (success) success();
        return;
    }
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    auto client = account ? RPCClientFactory::sharedInstance()->get_client(account->email()) : nullptr;
    if (!db || !client) return answer->Fail(kUnsupportedCode, "");

    auto request = std::make_shared<RPCWebProxyRequest>("", kReceiptPath, "");
    request->onSuccess = [answer, db, mail](const std::string&) {
        // The request is dealt with on the service: the row no longer asks,
        // so that a second call sends nothing.
        auto copy = mail->mutableCopy();
        db->executeWrite(
            [copy](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                   gem::TransactionCompletion&) {
                copy->setReceipt("");
                // A row that still asks would send the receipt again.
                if (!copy->updateObject(connection)) rollback = true;
            },
            [answer](const gem::TransactionResult& result) {
                if (result.committed()) return answer->Succeed();
                answer->Fail(kUnsupportedCode, "receipt not stored");
            });
    };
    request->onFailure = [answer](int32_t code, const std::string& message) {
        answer->Fail(std::make_shared<Error>(code, message, true));
    };
    request->setParam("mailId", mail->itemID());
    if (send) {
        const json11::Json receiptMail = json11::Json::object{
            {"receipt", receiptContact(mail->receipt())},
            {"subject", mail->subject()},
            {"messageId", mail->messageID()},
            {"timestamp", std::to_string(mail->sendDate() * 1000)},
        };
        request->setParam("receiptMailJsonData", receiptMail.dump());
    }
    client->sendWebmail(request);
}

void MailModule::refreshMailReceiverList(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Account>& account,
                                         std::function<void(double)> success, MailFailure failure) {
    queueReceiverTask(mail, "", account, std::move(success), std::move(failure));
}

void MailModule::refreshMailListReceiverStatus(const std::string& mailList, const std::shared_ptr<Mail>& mail,
                                               const std::shared_ptr<Account>& account, std::function<void()> success,
                                               MailFailure failure) {
    queueReceiverTask(
        mail, mailList, account,
        [success = std::move(success)](double) {
            if (success) success();
        },
        std::move(failure));
}

void MailModule::queueReceiverTask(const std::shared_ptr<Mail>& mail, const std::string& mailList,
                                   const std::shared_ptr<Account>& account, std::function<void(double)> success,
                                   MailFailure failure) {
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto make = MailModuleTaskSeams::Get().receiverListTask;
    auto center = SDKRoot::GetTaskCenter();
    if (!make || !center || !mail || !account) return answer->Fail(kUnsupportedCode, "");
    auto task = make(
        context_, account, mail, mailList,
        [answer, success = std::move(success)](double ratio) {
            if (answer->answered()) return;
            answer->Succeed();
            if (success) postToMain([success, ratio] { success(ratio); });
        },
        answer->failureFunction());
    if (!task) return answer->Fail(kUnsupportedCode, "");
    center->addTask(task, kTaskQueueId);
}

}  // namespace wan
