#include "src/skeleton/account/token/oauth_definitions.h"

namespace wan {

const ApiDefinition& OAuthTokenDefinition() {
    static const ApiDefinition* definition = new ApiDefinition(
        kOAuthGetTokenName, "oauth2/v2.0/token.json", "POST", "sso", {"Content-type"}, {}, "data", "", false, false, "");
    return *definition;
}

const ApiDefinition& OAuthAccountInfoDefinition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kOAuthGetAccountInfoName, "oauth2/ajax/GetAccountInfoForClient.json", "GET", "sso", {}, {},
                          "data", "", false, false, "");
    return *definition;
}

}  // namespace wan
