/*
 * Queries the web mail for mailing lists and for the people attached to them, and exposes one
 * list's people as contact items. A shared task base sends the call, cleans and judges the reply
 * and lets the subclass read it before completion is posted to the main thread. The list object
 * keeps at most one current load of each kind in a slot; callers join it there, and the task's
 * callbacks clear the slot, merge the people and answer the callers. The slots, waiting callers
 * and people are handled on the main thread, so they need no lock.
 */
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

// Missing or non-string fields become empty strings, as json11 returns "" for them; a person with
// a partial record is kept, not dropped.
std::shared_ptr<Member> mailGroupPerson(const json11::Json& person) {
    auto member = std::make_shared<MutableMember>();
    member->setEmail(person["displayEmail"].string_value());
    member->setName(person["displayName"].string_value());
    member->setNickName(person["nickName"].string_value());
    return member;
}

// A value that is no array has no `array_items`, so an absent list gives an empty vector instead
// of an error.
std::vector<std::shared_ptr<Member>> mailGroupPeople(const json11::Json& list) {
    std::vector<std::shared_ptr<Member>> people;
    for (const auto& person : list.array_items()) people.push_back(mailGroupPerson(person));
    return people;
}

}  // namespace

// Missing numbers read as 0, and so does a number sent as a string. The applicant fields stay
// untouched when "applicant" is no object, which leaves them empty on a new entity.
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

MailGroupTask::MailGroupTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                             std::shared_ptr<zorvel_gen::PlatformThread> thread)
    : BizBaseTask(std::move(context), accountKey), thread_(std::move(thread)) {}

// Without an rpc client the task fails at once with -999 and sends nothing. Otherwise the outcome
// arrives through one of the two request callbacks, which hold the task weakly.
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
        // The body is copied into the dispatched closure because the reference belongs to the
        // delivering call. The task is looked up again on the parse thread, as it may have been
        // released meanwhile.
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
    // Code and message start as the parse failure and are replaced only when parsing succeeded. A
    // reply whose code parses to 500 with "resultMsg" "busy" ends as error 500, "busy"; if
    // "resultMsg" is no string, the message is empty.
    std::string message = "json parse error";
    if (parseError.empty()) {
        code = parseResultCode(reply["resultCode"]);
        message = code == kReplySuccess || !reply["resultMsg"].is_string() ? std::string()
                                                                           : reply["resultMsg"].string_value();
    }
    // Reading comes before the post to the main thread, so the result vectors are filled by the
    // time the success callback looks at them. A failed reply is not read and leaves them as they
    // were.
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

// The two groups arrive in one reply, each wrapped in its own object with a "dataList". If one
// wrapper is absent, json11 yields null for it and that group becomes empty while the other is
// still read.
void GetMailingListAdminsAndApproversTask::read(const json11::Json& reply) {
    approvers = mailGroupPeople(reply["approvers"]["dataList"]);
    admins = mailGroupPeople(reply["admins"]["dataList"]);
}

// A null entity is replaced by an empty one, so the getters can dereference `entity_` without a
// check. `applicant_` must read `entity_`, not the parameter, which has been moved from by then;
// this relies on `entity_` being declared before `applicant_`.
MailingList::MailingList(std::shared_ptr<User> user, std::shared_ptr<MailingListEntity> entity,
                         std::shared_ptr<zorvel_gen::PlatformThread> thread)
    : user_(std::move(user)),
      entity_(entity ? std::move(entity) : std::make_shared<MailingListEntity>()),
      thread_(std::move(thread)),
      applicant_(std::make_shared<AddressEntry>(entity_->applicantEmail, entity_->applicantName, nullptr)) {}

void MailingList::Caller::cancel() {
    // The atomic exchange lets just the first call go on, from whichever thread it comes. The flag
    // is set before the hop to the main thread, so an answer given in between already skips this
    // caller.
    if (cancelled_.exchange(true)) return;
    runOnMain([self = shared_from_this()] {
        auto load = self->load.lock();
        // An answered load has no callers left to ask.
        if (!load || load->waiting.empty()) return;
        // Cancelled callers stay in the vector and are recognised by their flag. With callers A
        // and B, cancelling A stops at B and the task runs on; cancelling B later finds both flags
        // set and cancels the task.
        for (const auto& caller : load->waiting) {
            if (!caller->isCancel()) return;
        }
        if (auto task = load->task.lock()) task->cancel();
    });
}

void MailingList::answer(Waiting& waiting, int64_t code, const std::string& message, const std::string& domain) {
    // The callers are taken out before any callback runs, so a callback that starts or cancels a
    // load cannot disturb this loop, and a second answer finds nobody to call. The emptied vector
    // also tells `cancel` that the load is over.
    auto callers = std::move(waiting);
    waiting.clear();
    for (const auto& caller : callers) {
        if (caller->callback && !caller->isCancel()) caller->callback->call(code, message, domain);
    }
}

void MailingList::join(const std::shared_ptr<Load>& load, const std::shared_ptr<Caller>& caller) {
    caller->load = load;
    load->waiting.push_back(caller);
}

std::vector<std::shared_ptr<zorvel_gen::ContactItem>> MailingList::itemsOf(
    const std::vector<std::shared_ptr<Member>>& people) {
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> items;
    // The account is looked up once and shared by the items; without a user they are built with a
    // null account.
    const auto account = user_ ? user_->account() : nullptr;
    for (const auto& person : people) items.push_back(std::make_shared<EnterpriseContactItem>(account, person));
    return items;
}

std::shared_ptr<MailingList::Load> MailingList::joinable(const std::shared_ptr<Load>& load) {
    if (!load) return nullptr;
    auto task = load->task.lock();
    // A cancelled task may still sit in the slot until its failure arrives. Joining it would hand
    // a new caller the old cancellation, so null is returned and the caller starts a fresh load.
    return task && task->isCancel() ? nullptr : load;
}

// Call this last, once the caller has joined, the slot is set and the task's callbacks are in
// place: without a task centre the failure callback runs right here and uses all of them.
void MailingList::start(const std::shared_ptr<Load>& load, const std::shared_ptr<BizBaseTask>& task) {
    load->task = task;
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, kMailGroupQueue);
    } else {
        task->failureCallback(std::make_shared<Error>(1, "no task centre", false));
    }
}

// The comparison protects a successor. If load A was cancelled and load B took the slot, the late
// end of A finds B there and must leave it, or a further call would start a second load beside B.
void MailingList::ended(std::shared_ptr<Load>& slot, const std::shared_ptr<Load>& load) {
    if (slot == load) slot.reset();
}

// The member pointer `slot` selects which of the two loads to clear, so both kinds share this
// code. The slot is cleared before the callers are answered, which lets a callback retry at once
// with a new load. A null error is reported as -1 with empty texts.
std::function<void(const ErrorPtr&)> MailingList::failureOf(const std::weak_ptr<MailingList>& list,
                                                            const std::shared_ptr<Load>& load,
                                                            std::shared_ptr<Load> MailingList::*slot) {
    return [list, load, slot](const ErrorPtr& error) {
        if (auto self = list.lock()) ended((*self).*slot, load);
        // A task its callers cancelled has none left to tell; one the task
        // centre stopped is told to every caller still waiting.
        answer(load->waiting, error ? error->error_code() : -1, error ? error->error_msg() : std::string(),
               error ? error->domain() : std::string());
    };
}

std::shared_ptr<zorvel_gen::ICancel> MailingList::LoadApproversAndAdmins(
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    // Cancelled before the load is queued (a call from another thread), it
    // queues nothing.
    auto caller = std::make_shared<Caller>(callback);
    std::weak_ptr<MailingList> weak = weak_from_this();
    runOnMain([weak, caller] {
        auto self = weak.lock();
        if (!self || caller->isCancel()) return;
        if (auto load = joinable(self->peopleLoad_)) {
            // A null callback still joins the load.
            join(load, caller);
            return;
        }
        // The load is held strongly by the task's callbacks but points back to the task weakly, so
        // the two do not keep each other alive.
        auto load = std::make_shared<Load>();
        join(load, caller);
        self->peopleLoad_ = load;
        auto task = std::make_shared<GetMailingListAdminsAndApproversTask>(
            SDKContext::sharedInstance(), self->user_ ? self->user_->email() : "", self->thread_, self->entity_->email);
        // The success callback is stored in the task itself; a strong pointer captured there would
        // form a cycle and the task would never be freed.
        std::weak_ptr<GetMailingListAdminsAndApproversTask> weakTask = task;
        task->successCallback = [weak, weakTask, load] {
            auto list = weak.lock();
            if (!list) return;
            // Clearing the slot first and answering last means a callback sees the new lists and
            // may call for another load without joining this finished one.
            ended(list->peopleLoad_, load);
            if (auto done = weakTask.lock()) {
                // A load replaces both lists: loading twice lists everyone once.
                list->admins_ = list->itemsOf(done->admins);
                list->approvers_ = list->itemsOf(done->approvers);
            }
            answer(load->waiting, 0, "", "");
        };
        task->failureCallback = failureOf(weak, load, &MailingList::peopleLoad_);
        start(load, task);
    });
    return caller;
}

// Each call that starts a load fetches the next page and appends it to the earlier ones, unlike
// `LoadApproversAndAdmins`. Calls that come while a page is in flight share that page and do not
// queue up further ones.
std::shared_ptr<zorvel_gen::ICancel> MailingList::LoadMembers(
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto caller = std::make_shared<Caller>(callback);
    std::weak_ptr<MailingList> weak = weak_from_this();
    runOnMain([weak, caller] {
        auto self = weak.lock();
        if (!self || caller->isCancel()) return;
        // The offset moves only when a page is merged: a second request now
        // would ask for the same page.
        if (auto load = joinable(self->membersLoad_)) {
            join(load, caller);
            return;
        }
        auto load = std::make_shared<Load>();
        join(load, caller);
        self->membersLoad_ = load;
        // The request uses the entity's `email`, while the list's own `email()` shows
        // `displayEmail`; the two fields are not interchangeable.
        auto task = std::make_shared<GetMailingListMembersTask>(SDKContext::sharedInstance(),
                                                                self->user_ ? self->user_->email() : "",
                                                                self->thread_, self->entity_->email,
                                                                self->loadedMembers_, kMemberPage);
        std::weak_ptr<GetMailingListMembersTask> weakTask = task;
        task->successCallback = [weak, weakTask, load] {
            auto list = weak.lock();
            if (!list) return;
            ended(list->membersLoad_, load);
            if (auto done = weakTask.lock()) {
                auto items = list->itemsOf(done->members);
                list->members_.insert(list->members_.end(), items.begin(), items.end());
                // The offset advances by the people received, not by the page size: 50 and then 12
                // make it 62. An empty page leaves it in place, so the next call asks from the
                // same offset again.
                list->loadedMembers_ += static_cast<int32_t>(done->members.size());
            }
            answer(load->waiting, 0, "", "");
        };
        task->failureCallback = failureOf(weak, load, &MailingList::membersLoad_);
        start(load, task);
    });
    return caller;
}

}  // namespace wan
