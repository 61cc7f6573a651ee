// The job information the service's web pages ask for: a company-contact
// row under the pages' member names, where the office phone is "phone"
// (the row and the directory record call it "indirectPhone").
#pragma once

#include "ZorvelSDK-Depends/json11/json11.h"
#include "company_contact.h"

namespace wan {

json11::Json::object CompanyContactToJobInfoJson(const CompanyContact& row);

}  // namespace wan
