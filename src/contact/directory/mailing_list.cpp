#include "src/contact/directory/mailing_list.h"

#include <utility>

#include "driver/rpc/api_base_response.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/task/am_task_center.h"
#include "member.h"
#include "src/contact/directory/enterprise_contact_item.h"
#include "src/mail_common/root/address_entry.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kMailGroupModule = "Contact";
constexpr const char* kMailGroupQueue = "normal_queue_id";
constexpr int32_t kReplySuccess = 200;

std::shared_ptr<Member> mailGroupPerson(const json11::Json& person) {
    auto member = std::make_shared<MutableMember>();
    member->setEmail(person["displayEmail"].string_value());
    member->setName(person["displayName"].string_value());
    member->setNickName(person["nickName"].string_value());
    return member;
}

std::vector<std::shared_ptr<Member>> mailGroupPeople(const json11::Json& list) {
    std::vector<std::shared_ptr<Member>> people;
    for (const auto& person : list.array_items()) people.push_back(mailGroupPerson(person));
    return people;
}

}  // namespace

void MailingListEntity::Unserialize(const json11::Json& object) {
    email = object["email"].string_value();
    displayEmail = object["displayEmail"].string_value();
    name = object["name"].string_value();
    description = object["description"].string_value();
    maxAccountNum = object["maxAccountNum"].int_value();
    memberNumber = object["memberNumber"].int_value();
    if (object["applicant"].is_object()) {
        applicantName = object["applicant"]["displayName"].string_value();
        applicantEmail = object["applicant"]["displayEmail"].string_value();
    }
}

MailGroupTask::MailGroupTask(const std::string& accountKey, std::shared_ptr<zorvel_gen::PlatformThread> thread)
    : BizBaseTask(SDKContext::sharedInstance(), accountKey), thread_(std::move(thread)) {}

void MailGroupTask::process() {
    if (!client) {
        complete(std::make_shared<Error>(-999, "no rpc client found", true));
        return;
    }
    auto request = std::make_shared<RPCWebProxyRequest>(kMailGroupModule, path(), params().dump());
    std::weak_ptr<MailGroupTask> weak = weak_from_this();
    // The web mail may put text before a reply's object or write its quotes
    // as "&quot;", which the request's own parse refuses: the reply comes
    // here as it came and is cleaned before it is judged and read.
    request->onRawReply = [weak](const std::string& body) {
        auto self = weak.lock();
        if (!self) return;
        if (!self->thread_) {
            self->HandleResponse(body);
            return;
        }
        self->thread_->DispatchAsync([weak, body] {
            if (auto task = weak.lock()) task->HandleResponse(body);
        });
    };
    request->onFailure = [weak](int32_t code, const std::string& message) {
        if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, true));
    };
    client->sendWebmail(request);
}

void MailGroupTask::HandleResponse(const std::string& body) {
    const RPCWebResponse cleaned(body, false);
    std::string parseError;
    const json11::Json reply = json11::Json::parse(cleaned.text, parseError);
    // Judged as the request judges a plain reply: unreadable text fails with
    // -2, a "resultCode" other than success with that code and "resultMsg".
    int32_t code = -2;
    std::string message = "json parse error";
    if (parseError.empty()) {
        code = parseResultCode(reply["resultCode"]);
        message = code == kReplySuccess || !reply["resultMsg"].is_string() ? std::string()
                                                                           : reply["resultMsg"].string_value();
    }
    if (code == kReplySuccess) read(reply);
    std::weak_ptr<MailGroupTask> weak = weak_from_this();
    postToMain([weak, code, message] {
        auto self = weak.lock();
        if (!self) return;
        if (code == kReplySuccess) {
            self->complete(nullptr);
        } else {
            self->complete(std::make_shared<Error>(code, message, true));
        }
    });
}

json11::Json GetMailingListTask::params() const {
    return json11::Json::object{{"category", 0}, {"offset", offset_}, {"length", length_}};
}

void GetMailingListTask::read(const json11::Json& reply) {
    for (const auto& object : reply["dataList"].array_items()) {
        auto entity = std::make_shared<MailingListEntity>();
        entity->Unserialize(object);
        lists.push_back(entity);
    }
}

json11::Json GetMailingListMembersTask::params() const {
    return json11::Json::object{
        {"offset", offset_}, {"length", length_}, {"query", json11::Json::object{{"email", address_}}}};
}

void GetMailingListMembersTask::read(const json11::Json& reply) { members = mailGroupPeople(reply["dataList"]); }

void GetMailingListAdminsAndApproversTask::read(const json11::Json& reply) {
    approvers = mailGroupPeople(reply["approvers"]["dataList"]);
    admins = mailGroupPeople(reply["admins"]["dataList"]);
}

MailingList::MailingList(std::shared_ptr<User> user, std::shared_ptr<MailingListEntity> entity,
                         std::shared_ptr<zorvel_gen::PlatformThread> thread)
    : user_(std::move(user)),
      entity_(entity ? std::move(entity) : std::make_shared<MailingListEntity>()),
      thread_(std::move(thread)),
      applicant_(std::make_shared<AddressEntry>(entity_->applicantEmail, entity_->applicantName, nullptr)) {}

void MailingList::answer(Waiting& waiting, int64_t code, const std::string& message, const std::string& domain) {
    auto callers = std::move(waiting);
    waiting.clear();
    for (const auto& callback : callers) {
        if (callback) callback->call(code, message, domain);
    }
}

std::vector<std::shared_ptr<zorvel_gen::ContactItem>> MailingList::itemsOf(
    const std::vector<std::shared_ptr<Member>>& people) {
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> items;
    const auto account = user_ ? user_->account() : nullptr;
    for (const auto& person : people) items.push_back(std::make_shared<EnterpriseContactItem>(account, person));
    return items;
}

void MailingList::LoadApproversAndAdmins(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    std::weak_ptr<MailingList> weak = weak_from_this();
    runOnMain([weak, callback] {
        auto self = weak.lock();
        if (!self) return;
        const bool inFlight = !self->peopleWaiting_.empty();
        // A null callback still marks the load as in flight.
        self->peopleWaiting_.push_back(callback);
        if (inFlight) return;
        auto task = std::make_shared<GetMailingListAdminsAndApproversTask>(self->user_ ? self->user_->email() : "",
                                                                           self->thread_, self->entity_->email);
        std::weak_ptr<GetMailingListAdminsAndApproversTask> weakTask = task;
        task->successCallback = [weak, weakTask] {
            auto list = weak.lock();
            auto done = weakTask.lock();
            if (!list) return;
            if (done) {
                // A load replaces both lists: loading twice lists everyone once.
                list->admins_ = list->itemsOf(done->admins);
                list->approvers_ = list->itemsOf(done->approvers);
            }
            answer(list->peopleWaiting_, 0, "", "");
        };
        task->failureCallback = [weak](const ErrorPtr& error) {
            if (auto list = weak.lock()) answer(list->peopleWaiting_, error->error_code(), error->error_msg(), error->domain());
        };
        if (auto center = SDKRoot::GetTaskCenter()) {
            center->addTask(task, kMailGroupQueue);
        } else {
            answer(self->peopleWaiting_, 1, "no task centre", "");
        }
    });
}

void MailingList::LoadMembers(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    std::weak_ptr<MailingList> weak = weak_from_this();
    runOnMain([weak, callback] {
        auto self = weak.lock();
        if (!self) return;
        const bool inFlight = !self->membersWaiting_.empty();
        self->membersWaiting_.push_back(callback);
        // The offset moves only when a page is merged: a second request now
        // would ask for the same page.
        if (inFlight) return;
        auto task = std::make_shared<GetMailingListMembersTask>(self->user_ ? self->user_->email() : "",
                                                                self->thread_, self->entity_->email,
                                                                self->loadedMembers_, kMemberPage);
        std::weak_ptr<GetMailingListMembersTask> weakTask = task;
        task->successCallback = [weak, weakTask] {
            auto list = weak.lock();
            auto done = weakTask.lock();
            if (!list) return;
            if (done) {
                auto items = list->itemsOf(done->members);
                list->members_.insert(list->members_.end(), items.begin(), items.end());
                list->loadedMembers_ += static_cast<int32_t>(done->members.size());
            }
            answer(list->membersWaiting_, 0, "", "");
        };
        task->failureCallback = [weak](const ErrorPtr& error) {
            if (auto list = weak.lock()) answer(list->membersWaiting_, error->error_code(), error->error_msg(), error->domain());
        };
        if (auto center = SDKRoot::GetTaskCenter()) {
            center->addTask(task, kMailGroupQueue);
        } else {
            answer(self->membersWaiting_, 1, "no task centre", "");
        }
    });
}

}  // namespace wan
