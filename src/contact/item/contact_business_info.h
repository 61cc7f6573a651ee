// A person's company information as the user interface reads it: the
// columns of the person's company-contact row (never changed here), and the
// person's department as a directory node once `LoadDepartmentDetail` has
// loaded it.
//
// Threads: no lock. `department_` is written on the thread that delivers
// the directory's answer; holders read it after the completion has run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "company_contact.h"
#include "src/contact/zorvel_gen/directory.h"

namespace wan {

class Account;

class ContactBusinessInfo final : public zorvel_gen::ContactBusinessInfo,
                                  public std::enable_shared_from_this<ContactBusinessInfo> {
public:
    ContactBusinessInfo(std::shared_ptr<Account> account, std::shared_ptr<CompanyContact> row);

    std::string workNo() override;
    std::string jobTitle() override;
    std::string email() override;
    std::string departmentName() override;
    std::shared_ptr<zorvel_gen::ContactDepartment> department() override { return department_; }
    std::string name() override;
    std::string nickName() override;
    std::string mobile() override;
    std::string phone() override;
    std::string companyName() override;

    // Loads the row's department as `email` sees it. The completion runs
    // once when the request ends, also when it failed (the department then
    // keeps its earlier value); an info released meanwhile drops the answer
    // and the completion.
    void LoadDepartmentDetail(const std::string& email, std::function<void()> completion);

    const std::shared_ptr<CompanyContact>& row() const { return row_; }

private:
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<CompanyContact> row_;
    std::shared_ptr<zorvel_gen::ContactDepartment> department_;
};

}  // namespace wan
