// The tasks that change and read the account's anti-spam lists on the
// service: one address added or deleted, a list of addresses added or
// deleted one request at a time, and one page of a list loaded.
//
// Each caller hears once, on "main". A batch goes from the last address to
// the first; a refused address does not stop it. It succeeds when any
// address was accepted and fails with the refusal of the last one sent when
// none was. Each run works on a copy of the task's list, so a run again
// after a failure sends every address again, and an empty list succeeds at
// once.
//
// Threads: the tasks run on their queue's thread; answers arrive on "main".
// A batch has one request in flight at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/mail/antispam/anti_spam_requests.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

// One request for one address.
class AntiSpamListSingleTask : public BizBaseTask, public std::enable_shared_from_this<AntiSpamListSingleTask> {
public:
    AntiSpamListSingleTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    void process() override;
    virtual void processResponse(const std::shared_ptr<ApiBaseResponse>& answer);

protected:
    virtual std::shared_ptr<ApiBaseRequest> makeRequest() = 0;
};

class AddAntiSpamListTask final : public AntiSpamListSingleTask {
public:
    AddAntiSpamListTask(bool blackList, std::string address, bool removeFromOther,
                        std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    const char* className() override { return "AddAntiSpamListTask"; }

    const bool blackList;
    const std::string address;
    const bool removeFromOther;

private:
    std::shared_ptr<ApiBaseRequest> makeRequest() override;
};

class DelAntiSpamListTask final : public AntiSpamListSingleTask {
public:
    DelAntiSpamListTask(bool blackList, std::string address, std::shared_ptr<SDKContext> context,
                        std::shared_ptr<Account> account);
    const char* className() override { return "DelAntiSpamListTask"; }

    const bool blackList;
    const std::string address;

private:
    std::shared_ptr<ApiBaseRequest> makeRequest() override;
};

class LoadAntiSpamListTask final : public AntiSpamListSingleTask {
public:
    LoadAntiSpamListTask(bool blackList, int32_t offset, int32_t length, std::shared_ptr<SDKContext> context,
                         std::shared_ptr<Account> account);
    const char* className() override { return "LoadAntiSpamListTask"; }

    // Keeps the answered page, then succeeds.
    void processResponse(const std::shared_ptr<ApiBaseResponse>& answer) override;
    // The answered page; null until one was stored.
    std::shared_ptr<AddressList> addressList() const { return addressList_; }

    const bool blackList;
    const int32_t offset;
    const int32_t length;

private:
    std::shared_ptr<ApiBaseRequest> makeRequest() override;

    std::shared_ptr<AddressList> addressList_;
};

// One request per address, last address first.
class AntiSpamListBatchTask : public BizBaseTask, public std::enable_shared_from_this<AntiSpamListBatchTask> {
public:
    AntiSpamListBatchTask(AddressList addresses, std::shared_ptr<SDKContext> context,
                          std::shared_ptr<Account> account);

    void process() override;
    // Sends the request of the next pending address.
    void processRequest();
    void processResponse(const std::shared_ptr<ApiBaseResponse>& answer, bool succeeded);

    const AddressList addresses;

protected:
    virtual std::shared_ptr<ApiBaseRequest> makeRequest(const std::string& address) = 0;

private:
    AddressList pending_;
    bool anySucceeded_ = false;
};

class AddAntiSpamListForBatchTask final : public AntiSpamListBatchTask {
public:
    AddAntiSpamListForBatchTask(bool blackList, AddressList addresses, bool removeFromOther,
                                std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    const char* className() override { return "AddAntiSpamListForBatchTask"; }

    const bool blackList;
    const bool removeFromOther;

private:
    std::shared_ptr<ApiBaseRequest> makeRequest(const std::string& address) override;
};

class DelAntiSpamListForBatchTask final : public AntiSpamListBatchTask {
public:
    DelAntiSpamListForBatchTask(bool blackList, AddressList addresses, std::shared_ptr<SDKContext> context,
                                std::shared_ptr<Account> account);
    const char* className() override { return "DelAntiSpamListForBatchTask"; }

    const bool blackList;

private:
    std::shared_ptr<ApiBaseRequest> makeRequest(const std::string& address) override;
};

}  // namespace wan
