// `wan::SystemModule`: the process's system module. The version check asks
// the service whether a newer build exists and hands the record on; it
// fetches and installs nothing (the program is updated by its packages).
// The request's "accessToken" is the settings file's
// `versionCheck.accessToken`, which the application sets at start-up.
//
// The adverts are in adverts.h.
//
// `RunVersionCheck` is what the application shell calls: it turns the
// record into at most one "version … is available" notice.
//
// Threads: called on "main"; answers arrive where the service client
// reports ("main"). The access token is locked.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "assistant/system/zorvel_gen/system_module.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class SDKContext;

class ApiCheckAppVersionRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "checkAppVersion";
    static const ApiDefinition& Definition();

    ApiCheckAppVersionRequest(std::string appVersion, std::string appName, std::string appKey,
                              std::string masterAccount, std::string accessToken, std::string language);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string appVersion, appName, appKey, masterAccount, accessToken, language;
};

class ApiCheckAppVersionResponse final : public ApiBaseResponse {
public:
    explicit ApiCheckAppVersionResponse(const json11::Json& answer);
    // The members of "data" read leniently.
    zorvel_gen::AppVersionInfo Info() const;

    json11::Json::object data;
};

class SystemModule final : public zorvel_gen::SystemModule {
public:
    explicit SystemModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

    // The settings file's `versionCheck.accessToken`. Any thread.
    static void SetVersionCheckAccessToken(const std::string& token);
    static std::string VersionCheckAccessToken();

    // Sends the request at once, with no one-off task around it to keep
    // alive: the request itself holds the two answers until one is given.
    void CheckAppVersion(const std::string& masterAccount, const std::shared_ptr<zorvel_gen::CheckAppVersionCallback>& callback,
                         ErrorFunction failure) override;
    // The account is looked up among the signed-in ones; with none the
    // callback hears null once, on "main".
    void GetAdvertisementWithAnchors(zorvel_gen::ADPosition position, int32_t width, int32_t height,
                                     const std::string& accountEmail,
                                     const std::shared_ptr<zorvel_gen::ADDataCallback>& callback) override;

private:
    const std::shared_ptr<SDKContext> context_;
};

// The notice text for a record, if it asks for one: status 1, 2 or 3 with a
// version the user has not skipped (an empty version counts as skipped).
std::string VersionNoticeText(const zorvel_gen::AppVersionInfo& info, const std::set<std::string>& skippedVersions);

// The shell's version check: asks the service for the signed-in user
// (`masterAccount`, "" when none) and calls `notify` at most once with the
// notice text; `done` follows every answer, failures included, so that the
// shell clears its "check running" flag. Either may be empty.
void RunVersionCheck(const std::string& masterAccount, const std::set<std::string>& skippedVersions,
                     std::function<void(const std::string& notice)> notify, std::function<void()> done);

}  // namespace wan
