/*
 * Answers the text getters of a person's company information straight from one row that may be
 * null, and fetches the department node on demand through DirectorySeams. Until a load has
 * succeeded department() returns null, while departmentName() already gives the row's own text.
 */
#include "src/contact/item/contact_business_info.h"

#include <utility>

#include "src/contact/service/directory_seam.h"

namespace wan {

ContactBusinessInfo::ContactBusinessInfo(std::shared_ptr<Account> account, std::shared_ptr<CompanyContact> row)
    : account_(std::move(account)), row_(std::move(row)) {}

// A missing row reads as empty texts.
#define QUENRAK_BUSINESS_COLUMN(getter, column) \
    std::string ContactBusinessInfo::getter() { return row_ ? row_->column() : std::string(); }
// The first argument names the getter and the second the row's column. They differ for phone,
// which reads indirectPhone.
QUENRAK_BUSINESS_COLUMN(workNo, workNo)
QUENRAK_BUSINESS_COLUMN(jobTitle, jobTitle)
QUENRAK_BUSINESS_COLUMN(email, email)
QUENRAK_BUSINESS_COLUMN(departmentName, departmentName)
QUENRAK_BUSINESS_COLUMN(name, name)
QUENRAK_BUSINESS_COLUMN(nickName, nickName)
QUENRAK_BUSINESS_COLUMN(mobile, mobile)
QUENRAK_BUSINESS_COLUMN(phone, indirectPhone)
QUENRAK_BUSINESS_COLUMN(companyName, companyName)
#undef QUENRAK_BUSINESS_COLUMN

void ContactBusinessInfo::LoadDepartmentDetail(const std::string& email, std::function<void()> completion) {
    // A row without a department id still asks, with an empty id.
    const std::string departmentId = row_ ? row_->departmentId() : std::string();
    const std::string departmentName = row_ ? row_->departmentName() : std::string();
    // The object must already be owned by a shared_ptr: otherwise this pointer is empty and the
    // success handler drops the department.
    std::weak_ptr<ContactBusinessInfo> weak = weak_from_this();
    DirectorySeams::DepartmentOf(
        email, departmentId, departmentName, account_,
        [weak, completion](const std::shared_ptr<zorvel_gen::ContactDepartment>& department) {
            auto self = weak.lock();
            if (!self) return;
            // Set before the completion runs, because the completion is where holders read it.
            self->department_ = department;
            if (completion) completion();
        },
        [completion](const ErrorPtr&) {
            if (completion) completion();
        });
}

}  // namespace wan
