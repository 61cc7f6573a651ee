// The fetch of one person's business card: asks the directory for the
// address, keeps the answer as the person's CompanyContact row (the row
// found by the address asked about updated in all columns, else a new row)
// and then succeeds on "main"; an answer without a card succeeds with no
// record and writes nothing. A failed request fails the task.
//
// Threads: `process` runs on the task queue's thread; the row is written on
// the user database's write queue.
#pragma once

#include <memory>
#include <string>

#include "company_contact.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class ApiCompanyContactResponse;

class GetCompanyInfoTask final : public BizBaseTask, public std::enable_shared_from_this<GetCompanyInfoTask> {
public:
    static constexpr const char* kClassName = "GetCompanyInfoTask";

    GetCompanyInfoTask(std::shared_ptr<SDKContext> context, const std::string& accountKey, std::string email);

    const char* className() override { return kClassName; }
    void process() override;
    void HandleResponse(const std::shared_ptr<ApiCompanyContactResponse>& response);

    // Null until an answer carried a card.
    std::shared_ptr<CompanyContact> record() const { return record_; }
    const std::string& email() const { return email_; }

private:
    std::shared_ptr<CompanyContact> record_;
    const std::string email_;
};

}  // namespace wan
