#include "src/skeleton/biz/account_requests.h"

#include "driver/rpc/system_requests.h"
#include "driver/util/log_line.h"

namespace wan {

bool EnsureAccountRequestDefinitions() {
    ApiSwitchConfigRequest::Definition();
    ApiTimeProofReadRequest::Definition();
    EnsureAuthRequestDefinitions();
    const char* names[] = {
        ApiSwitchConfigRequest::kName,     ApiTimeProofReadRequest::kName,  ApiLocateURLRequest::kName,
        ApiLoginRequest::kName,            ApiLogoutRequest::kName,         ApiRefreshTokenRequest::kName,
        ApiCaptchaRequest::kName,          ApiVerifyCaptchaRequest::kName,  ApiBindRequest::kName,
        ApiUnbindRequest::kName,           ApiAttachedAccountsRequest::kName, ApiDisplayNameRequest::kName,
        ApiGetPreviewURLRequest::kName,    ApiUpdatePersonalInfoRequest::kName, ApiUploadAvatarRequest::kName,
    };
    bool all = true;
    for (const char* name : names) {
        if (ApiDefinition::Find(name)) continue;
        LogError("SDKEntrance", "CheckRequests", "", "request %s has no endpoint definition", name);
        all = false;
    }
    return all;
}

}  // namespace wan
