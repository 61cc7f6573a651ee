// What the user interface reads of an account's company directory summary
// while it shows the service's web contacts page: the department map, the
// number of accounts and the number of mailing groups in use. Each
// operation returns at once and answers its callback once, later or at
// once, on "main".
#pragma once

#include <cstdint>
#include <memory>

#include "web_container/zorvel_gen/ajax_callback.h"

namespace zorvel_gen {

class WebIntCallback {
public:
    virtual ~WebIntCallback() = default;
    virtual void call(int32_t value) = 0;
};

class CompanyContactQuery {
public:
    virtual ~CompanyContactQuery() = default;
    virtual void GetDepartmentMap(const std::shared_ptr<AjaxCallback>& callback) = 0;
    virtual void GetAccountNum(const std::shared_ptr<WebIntCallback>& callback) = 0;
    virtual void GetMailGroupNum(const std::shared_ptr<WebIntCallback>& callback) = 0;
};

}  // namespace zorvel_gen
