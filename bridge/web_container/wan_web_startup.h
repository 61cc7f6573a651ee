// `WANWebStartup`: the Qt face of an account's web start-up object, which
// fills the directory and navigation caches the service's pages and the
// compose window lean on; and `WANCompanyContactQuery`, its company
// directory cache (the department map, the numbers of accounts and of
// mailing groups), each answered once through the screen's callback. One
// start-up object per address for the life of the process, so one proxy
// while it is held.
//
// Calls run the core on the caller's thread and never change threads. A
// throw in the core is logged and gives the empty value; a null object
// answers empty values.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/web_container/wan_web_callbacks.h"

namespace zorvel_gen {
class CompanyContactQuery;
class WebStartup;
}  // namespace zorvel_gen

class WANCompanyContactQuery {
public:
    explicit WANCompanyContactQuery(std::shared_ptr<zorvel_gen::CompanyContactQuery> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    // The one proxy of a core cache while it is held; null for null.
    static std::shared_ptr<WANCompanyContactQuery> fromCore(const std::shared_ptr<zorvel_gen::CompanyContactQuery>& core);
    const std::shared_ptr<zorvel_gen::CompanyContactQuery>& toCore() const { return core_; }

    // The map as one JSON object text.
    void GetDepartmentMap(const std::shared_ptr<WANAjaxCallback>& callback);
    void GetAccountNum(const std::shared_ptr<WANWebIntCallback>& callback);
    void GetMailGroupNum(const std::shared_ptr<WANWebIntCallback>& callback);

private:
    const std::shared_ptr<zorvel_gen::CompanyContactQuery> core_;
};

class WANWebStartup {
public:
    explicit WANWebStartup(std::shared_ptr<zorvel_gen::WebStartup> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    // The object of the address, made on first use.
    static std::shared_ptr<WANWebStartup> GetStartupInstance(const QString& email);
    // The one proxy of a core object while it is held; null for null.
    static std::shared_ptr<WANWebStartup> fromCore(const std::shared_ptr<zorvel_gen::WebStartup>& core);
    const std::shared_ptr<zorvel_gen::WebStartup>& toCore() const { return core_; }

    // Starts filling the caches; returns at once. Again fills them again.
    void Warmup();
    // The company directory cache, the same one every time.
    std::shared_ptr<WANCompanyContactQuery> companyContactQuery();

private:
    const std::shared_ptr<zorvel_gen::WebStartup> core_;
};
