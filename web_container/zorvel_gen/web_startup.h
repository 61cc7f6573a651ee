// The web start-up object of one account: the caches the service's web
// pages and the compose window lean on, filled right after login.
#pragma once

#include <memory>
#include <string>

#include "web_container/zorvel_gen/company_contact_query.h"

namespace zorvel_gen {

class WebStartup {
public:
    virtual ~WebStartup() = default;

    // The object of the account address, made on first use and kept until
    // the process ends; any thread.
    static std::shared_ptr<WebStartup> GetStartupInstance(const std::string& email);

    // Starts filling the caches from the service; returns at once. May be
    // called again, which fills them again.
    virtual void Warmup() = 0;
    // The company directory cache, the same object every time.
    virtual std::shared_ptr<CompanyContactQuery> companyContactQuery() = 0;
};

}  // namespace zorvel_gen
