#include "src/contact/tables/company_contact_job_info.h"

namespace wan {

json11::Json::object CompanyContactToJobInfoJson(const CompanyContact& row) {
    return json11::Json::object{
        {"name", row.name()},
        {"type", row.type()},
        {"email", row.email()},
        {"mobile", row.mobile()},
        {"workNo", row.workNo()},
        {"jobTitle", row.jobTitle()},
        {"nickName", row.nickName()},
        {"companyId", row.companyId()},
        {"companyName", row.companyName()},
        {"departmentId", row.departmentId()},
        {"departmentName", row.departmentName()},
        {"phone", row.indirectPhone()},
    };
}

}  // namespace wan
