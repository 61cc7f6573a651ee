// Micro apps as the user interface sees them: the web applications the
// service's app centre offers an account, each with the badge number the
// app centre reports for it, and the app token (an authorisation code of
// the authentication service). What is done with them is the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"

namespace zorvel_gen {

class User;

class MicroApp {
public:
    virtual ~MicroApp() = default;
    virtual std::string appId() = 0;
    virtual std::string appOuterId() = 0;
    virtual std::string iconUrl() = 0;
    virtual std::string appName() = 0;
    virtual std::string appUrl() = 0;
    virtual std::string appUrlName() = 0;
    virtual std::string appStatus() = 0;
    virtual std::string productsRange() = 0;
    virtual std::string order() = 0;
    virtual bool hasWebEntry() = 0;
    virtual std::string webUrl() = 0;
    virtual std::string webIconUrl() = 0;
    virtual std::string javascriptUrl() = 0;
    virtual bool hasAppEntry() = 0;
    virtual std::string mobileTerminalUrl() = 0;
    virtual std::string iconUrlFirst() = 0;
    virtual std::string iconUrlSecond() = 0;
    virtual std::string durvixResourceId() = 0;
    virtual bool isDeleted() = 0;
    virtual int32_t badge() = 0;
};

class MicroAppsCallback {
public:
    virtual ~MicroAppsCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<MicroApp>>& apps) = 0;
};

// One service per signed-in user. Each operation returns at once and
// answers once, through one of its callbacks; a null callback is skipped
// and the request still goes out.
class MicroAppService {
public:
    virtual ~MicroAppService() = default;
    // Nothing to register: services are made by GetInstance.
    static void Install();
    // The user's service, by the user's address; made on first use.
    static std::shared_ptr<MicroAppService> GetInstance(const std::shared_ptr<User>& user);

    virtual void GetAppToken(const std::shared_ptr<StringCallback>& callback,
                             const std::shared_ptr<BaseErrorCallback>& failure) = 0;
    // The apps in the app centre's order, each with its badge (0 when the
    // app centre reports none).
    virtual void GetAppList(const std::shared_ptr<MicroAppsCallback>& callback,
                            const std::shared_ptr<BaseErrorCallback>& failure) = 0;
};

}  // namespace zorvel_gen
