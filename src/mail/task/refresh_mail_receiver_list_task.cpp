#include "src/mail/task/refresh_mail_receiver_list_task.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "gem/context.h"
#include "mail_receiver.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/requests/mail_requests.h"
#include "src/mail/tables/mail_receiver_queries.h"
#include "src/mail/task/task_answers.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/mail_common/tables/attendee_entity.h"

namespace wan {

namespace {

struct Group {
    const char* name;
    int32_t receiverType;
};
struct State {
    const char* name;
    int32_t deliverStatus;
};
constexpr Group kGroups[] = {{"email", 3}, {"outdomain", 2}, {"maillist", 1}};
constexpr State kStates[] = {{"sent", 2}, {"sending", 1}, {"fail", 5}, {"read", 4}, {"unread", 3}};

// One recipient of the answer with the state its array gives.
struct Entry {
    std::string email;
    bool hasDate = false;
    int64_t date = 0;
    int32_t receiverType = 0;
    int32_t deliverStatus = 0;
};

std::vector<Entry> entriesOf(const ApiRefreshReceiverListResponse& answer) {
    std::vector<Entry> out;
    for (const auto& group : kGroups) {
        const json11::Json& states = group.name == std::string("email")       ? answer.email
                                     : group.name == std::string("outdomain") ? answer.outdomain
                                                                              : answer.maillist;
        for (const auto& state : kStates) {
            for (const auto& item : states[state.name].array_items()) {
                Entry entry{"", false, 0, group.receiverType, state.deliverStatus};
                if (item.is_string()) {
                    entry.email = item.string_value();
                } else if (item.is_object()) {
                    entry.email = item["email"].string_value();
                    // A date that is no safe integer is left out.
                    entry.hasDate = readSafeInteger(item["date"], entry.date);
                } else {
                    continue;  // numbers, nulls and the like name nobody
                }
                out.push_back(std::move(entry));
            }
        }
    }
    return out;
}

std::string aliasOf(const std::shared_ptr<gem::Connection>& c, const std::string& email) {
    if (auto attendee = AttendeeEntity::QueryAttendeeByEmail(c, email); attendee && !attendee->name().empty()) {
        return attendee->name();
    }
    const auto at = email.find('@');
    return at == std::string::npos ? email : email.substr(0, at);
}

}  // namespace

RefreshMailReceiverListTask::RefreshMailReceiverListTask(std::shared_ptr<Mail> mail, std::shared_ptr<SDKContext> context,
                                                         std::shared_ptr<Account> account)
    : RefreshMailReceiverListTask(std::move(mail), std::string(), std::move(context), std::move(account)) {}

RefreshMailReceiverListTask::RefreshMailReceiverListTask(std::shared_ptr<Mail> mail, std::string listAddress,
                                                         std::shared_ptr<SDKContext> context,
                                                         std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), mail_(std::move(mail)), listAddress_(std::move(listAddress)) {}

double RefreshMailReceiverListTask::ReadShare(int32_t recipients, int32_t unread) {
    // The service's counts are taken as they come but never out of range:
    // the share shows as a progress between nothing and everyone.
    if (recipients <= 0) return 0.0;
    const int64_t notRead = std::clamp<int64_t>(unread, 0, recipients);
    return static_cast<double>(int64_t{recipients} - notRead) / recipients;
}

std::string RefreshMailReceiverListTask::receiverKey() const {
    const std::string id = mail_ ? mail_->itemID() : std::string();
    return listAddress_.empty() ? id : id + "-" + listAddress_;
}

void RefreshMailReceiverListTask::process() {
    auto request = std::make_shared<ApiRefreshReceiverListRequest>(mail_, listAddress_);
    std::weak_ptr<RefreshMailReceiverListTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->processRefreshMailReceiverResponse(response);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) CompleteOnMain(self, ErrorOfAnswer(response));
    };
    sendRequest(request);
}

void RefreshMailReceiverListTask::processRefreshMailReceiverResponse(const std::shared_ptr<ApiBaseResponse>& response) {
    auto answer = std::dynamic_pointer_cast<ApiRefreshReceiverListResponse>(response);
    auto database = GetContext();
    if (!answer || !database) {
        return CompleteOnMain(shared_from_this(),
                              std::make_shared<Error>(kRowsNotStoredCode, "no receiver list to store", false));
    }
    readRatio_ = ReadShare(answer->recipientCount, answer->unreadCount);
    const std::string key = receiverKey();
    const auto entries = entriesOf(*answer);
    std::weak_ptr<RefreshMailReceiverListTask> weak = weak_from_this();
    database->executeWrite(
        [weak, key, entries, database](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                       gem::TransactionCompletion&) {
            if (weak.expired()) return;
            std::map<std::string, std::shared_ptr<MailReceiver>> stored;
            for (const auto& row : GetMailReceiversWithMailId(c, key)) stored[row->email()] = row;
            if (stored.empty()) {
                for (const auto& entry : entries) {
                    auto row = std::make_shared<MutableMailReceiver>(database);
                    row->setDeliverStatus(entry.deliverStatus);
                    row->setReceiverType(entry.receiverType);
                    row->setMailId(key);
                    row->setEmail(entry.email);
                    row->setAlias(aliasOf(c, entry.email));
                    if (entry.hasDate) row->setTimestamp(entry.date);
                    if (!row->insertObject(c)) rollback = true;
                }
                return;
            }
            // An address listed twice is updated twice: the last state wins.
            for (const auto& entry : entries) {
                auto it = stored.find(entry.email);
                if (it == stored.end()) continue;
                auto copy = it->second->mutableCopy();
                copy->setDeliverStatus(entry.deliverStatus);
                copy->setReceiverType(entry.receiverType);
                if (entry.hasDate) copy->setTimestamp(entry.date);
                if (!copy->updateObject(c)) rollback = true;
            }
        },
        AnswerOnMainAfterWrite(
            [weak](const ErrorPtr& error) {
                if (auto self = weak.lock()) self->complete(error);
            },
            "the recipients' states could not be stored"));
}

void InstallRefreshMailReceiverListTask() {
    auto seams = MailModuleTaskSeams::Get();
    seams.receiverListTask = [](const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
                                const std::shared_ptr<Mail>& mail, const std::string& mailList,
                                std::function<void(double)> done, MailFailure failure) -> std::shared_ptr<BizBaseTask> {
        auto task = std::make_shared<RefreshMailReceiverListTask>(mail, mailList, context, account);
        std::weak_ptr<RefreshMailReceiverListTask> weak = task;
        task->successCallback = [weak, done] {
            auto self = weak.lock();
            if (done) done(self ? self->readRatio() : 0.0);
        };
        task->failureCallback = [failure](const ErrorPtr& error) {
            if (failure) failure(error);
        };
        return task;
    };
    MailModuleTaskSeams::Set(seams);
}

}  // namespace wan
