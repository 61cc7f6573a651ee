// The process-wide system module: the application's version check (and the
// adverts). Answers come on the thread where the service client reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

enum class ADPosition : int32_t {
    FirstScreen = 0,
};

class ADImage {
public:
    virtual ~ADImage() = default;
    virtual std::string imageUrl() = 0;
    virtual std::string redirectParams() = 0;
    virtual std::string redirectType() = 0;
    virtual bool canSkip() = 0;
};

class ADData {
public:
    virtual ~ADData() = default;
    virtual std::string anchorName() = 0;
    virtual std::string version() = 0;
    virtual int64_t stayTime() = 0;
    virtual std::vector<std::shared_ptr<ADImage>> images() = 0;
};

class ADDataCallback {
public:
    virtual ~ADDataCallback() = default;
    // Null after a failure, or when the account has no advert there.
    virtual void call(const std::shared_ptr<ADData>& data) = 0;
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
    // The advert of the place for the signed-in account of that address;
    // the callback (may be null) is called once.
    virtual void GetAdvertisementWithAnchors(ADPosition position, int32_t width, int32_t height,
                                             const std::string& accountEmail,
                                             const std::shared_ptr<ADDataCallback>& callback) = 0;
};

}  // namespace zorvel_gen
