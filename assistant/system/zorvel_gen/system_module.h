// The process-wide system module: the application's version check (and the
// adverts). Answers come on the thread where the service client reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"

namespace zorvel_gen {

struct AppVersionInfo {
    std::string appName;
    std::string appVersion;
    std::string filePath;
    int32_t fileSize = 0;
    std::string info;
    int32_t updateStatus = 0;
    std::string originalName;
    bool isFullVersionForDesktop = false;
};

class CheckAppVersionCallback {
public:
    virtual ~CheckAppVersionCallback() = default;
    virtual void call(const AppVersionInfo& info) = 0;
};

class SystemModule {
public:
    using ErrorFunction = std::function<void(const std::shared_ptr<Error>&)>;

    virtual ~SystemModule() = default;
    // The one module of the process, made on first use.
    static std::shared_ptr<SystemModule> GetInstance();

    // Exactly one of `callback` and `failure` follows for each reply; a null
    // one silences its branch.
    virtual void CheckAppVersion(const std::string& masterAccount,
                                 const std::shared_ptr<CheckAppVersionCallback>& callback, ErrorFunction failure) = 0;
};

}  // namespace zorvel_gen
