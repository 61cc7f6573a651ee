// The company's mailing lists from the web-mail open API (module
// "Contact"): a page of all lists or of the user's own, and for one list its
// administrators, approvers and members, 50 at a time. A reply is taken as
// the transfer delivered it and read on the given parse thread from its
// first "{" on, "&quot;" read as a double quote; the task then answers on
// "main": a success, a failure (-2, "json parse error") when the cleaned
// text is no JSON, or the failure its "resultCode" and "resultMsg" give.
// Nothing is stored.
//
// A list's people change only on "main". While a load is in flight a
// further call of the same load sends nothing and hears that load's
// outcome; a new administrators-and-approvers load replaces both lists.
// Each call answers a cancel handle of its own, not the queued task, since
// callers share a load: a cancel silences that caller only, and the task is
// cancelled once none of its callers is left. Every caller that did not
// cancel hears once, also a cancel of the task by the task centre. A
// failure reaches the callers even once the list is gone; a success then
// has nothing to fill and is not reported.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/serializer/i_unserialzable.h"
#include "src/contact/zorvel_gen/contact_item.h"
#include "src/contact/zorvel_gen/directory.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace zorvel_gen {
class PlatformThread;
}  // namespace zorvel_gen

namespace wan {

class Account;
class Member;
class SDKContext;
class User;

struct MailingListEntity final : IUnserialzable {
    std::string email;
    std::string displayEmail;
    std::string name;
    std::string description;
    int32_t maxAccountNum = 0;
    int32_t memberNumber = 0;
    std::string applicantName;
    std::string applicantEmail;
    void Unserialize(const json11::Json& object) override;
};

// One open-API call whose reply is parsed on `thread` (on the thread that
// delivered it when there is none). Subclasses give the path and parameters
// and read a successful reply.
class MailGroupTask : public BizBaseTask, public std::enable_shared_from_this<MailGroupTask> {
public:
    MailGroupTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                  std::shared_ptr<zorvel_gen::PlatformThread> thread);
    void process() override;

protected:
    virtual std::string path() const = 0;
    virtual json11::Json params() const = 0;
    virtual void read(const json11::Json& reply) = 0;

private:
    void HandleResponse(const std::string& body);
    const std::shared_ptr<zorvel_gen::PlatformThread> thread_;
};

class GetMailingListTask final : public MailGroupTask {
public:
    static constexpr const char* kAllPath = "/quenrak/openapi/mailGroup/getMailGroupList.txt";
    static constexpr const char* kMinePath = "/quenrak/openapi/mailGroup/getMyMailGroupList.txt";
    GetMailingListTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                       std::shared_ptr<zorvel_gen::PlatformThread> thread, int32_t offset, int32_t length, bool mine)
        : MailGroupTask(std::move(context), accountKey, std::move(thread)), offset_(offset), length_(length),
          mine_(mine) {}
    const char* className() override { return "GetMailingListTask"; }
    std::vector<std::shared_ptr<MailingListEntity>> lists;

private:
    std::string path() const override { return mine_ ? kMinePath : kAllPath; }
    json11::Json params() const override;
    void read(const json11::Json& reply) override;
    const int32_t offset_, length_;
    const bool mine_;
};

class GetMailingListMembersTask final : public MailGroupTask {
public:
    static constexpr const char* kPath = "/quenrak/openapi/mailGroup/getMailGroupMembers.txt";
    GetMailingListMembersTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                              std::shared_ptr<zorvel_gen::PlatformThread> thread, std::string address,
                              int32_t offset, int32_t length)
        : MailGroupTask(std::move(context), accountKey, std::move(thread)), address_(std::move(address)),
          offset_(offset), length_(length) {}
    const char* className() override { return "GetMailingListMembersTask"; }
    std::vector<std::shared_ptr<Member>> members;

private:
    std::string path() const override { return kPath; }
    json11::Json params() const override;
    void read(const json11::Json& reply) override;
    const std::string address_;
    const int32_t offset_, length_;
};

class GetMailingListAdminsAndApproversTask final : public MailGroupTask {
public:
    static constexpr const char* kPath = "/quenrak/openapi/mailGroup/getAllMailGroupAdminsAndApprovers.txt";
    GetMailingListAdminsAndApproversTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                         std::shared_ptr<zorvel_gen::PlatformThread> thread, std::string address)
        : MailGroupTask(std::move(context), accountKey, std::move(thread)), address_(std::move(address)) {}
    const char* className() override { return "GetMailingListAdminsAndApproversTask"; }
    std::vector<std::shared_ptr<Member>> approvers;
    std::vector<std::shared_ptr<Member>> admins;

private:
    std::string path() const override { return kPath; }
    json11::Json params() const override { return json11::Json::object{{"address", address_}}; }
    void read(const json11::Json& reply) override;
    const std::string address_;
};

class MailingList final : public zorvel_gen::MailingList, public std::enable_shared_from_this<MailingList> {
public:
    static constexpr int32_t kMemberPage = 50;

    MailingList(std::shared_ptr<User> user, std::shared_ptr<MailingListEntity> entity,
                std::shared_ptr<zorvel_gen::PlatformThread> thread);

    std::string email() override { return entity_->displayEmail; }
    std::string name() override { return entity_->name; }
    std::string description() override { return entity_->description; }
    int32_t memberNumber() override { return entity_->memberNumber; }
    int32_t maxMemberNumber() override { return entity_->maxAccountNum; }
    std::shared_ptr<zorvel_gen::AddressEntry> applicant() override { return applicant_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> approvers() override { return approvers_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> admins() override { return admins_; }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return members_; }
    std::shared_ptr<zorvel_gen::ICancel> LoadApproversAndAdmins(
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> LoadMembers(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    int32_t loadedMembers() const { return loadedMembers_; }

private:
    struct Load;
    // One call of a load, and the handle its caller gets.
    class Caller final : public zorvel_gen::ICancel, public std::enable_shared_from_this<Caller> {
    public:
        explicit Caller(std::shared_ptr<zorvel_gen::BaseErrorCallback> callback) : callback(std::move(callback)) {}
        // Silences this caller; on "main", cancels the load's task when no
        // caller of it is left.
        void cancel() override;
        bool isCancel() override { return cancelled_.load(); }

        const std::shared_ptr<zorvel_gen::BaseErrorCallback> callback;
        // The load it joined; set and read on "main".
        std::weak_ptr<Load> load;

    private:
        std::atomic<bool> cancelled_{false};
    };
    using Waiting = std::vector<std::shared_ptr<Caller>>;
    // One load in flight: its callers, and its task. Its failure holds it
    // strongly, so that the callers hear the failure of a released list.
    struct Load {
        Waiting waiting;
        std::weak_ptr<BizBaseTask> task;
    };
    // Calls every caller that did not cancel, once.
    static void answer(Waiting& waiting, int64_t code, const std::string& message, const std::string& domain);
    // Adds the caller to the load.
    static void join(const std::shared_ptr<Load>& load, const std::shared_ptr<Caller>& caller);
    // The load to join, or null when none is in flight (a cancelled one is
    // not joined).
    static std::shared_ptr<Load> joinable(const std::shared_ptr<Load>& load);
    // Queues the task of a new load, or answers it at once without a task
    // centre.
    static void start(const std::shared_ptr<Load>& load, const std::shared_ptr<BizBaseTask>& task);
    // Ends the load: clears it from `slot` when it is still the list's.
    static void ended(std::shared_ptr<Load>& slot, const std::shared_ptr<Load>& load);
    // The failure continuation of a load.
    static std::function<void(const ErrorPtr&)> failureOf(const std::weak_ptr<MailingList>& list,
                                                          const std::shared_ptr<Load>& load,
                                                          std::shared_ptr<Load> MailingList::*slot);
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> itemsOf(const std::vector<std::shared_ptr<Member>>& people);

    const std::shared_ptr<User> user_;
    const std::shared_ptr<MailingListEntity> entity_;
    const std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    const std::shared_ptr<zorvel_gen::AddressEntry> applicant_;
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> approvers_, admins_, members_;
    int32_t loadedMembers_ = 0;
    // The loads in flight (none when null).
    std::shared_ptr<Load> membersLoad_, peopleLoad_;
};

}  // namespace wan
