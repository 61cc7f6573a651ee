// The endpoint definitions of the OAuth sign-in of the "sso" service: the
// token endpoint (authorisation-code and refresh grants) and the account
// information of an access token. Both are sent as FakeRequests through the
// client's second send path, their parameters beside the request.
#pragma once

#include "driver/rpc/api_definition.h"

namespace wan {

inline constexpr const char* kOAuthGetTokenName = "oauthGetToken";
inline constexpr const char* kOAuthGetAccountInfoName = "oauthGetAccountInfo";

// Registered on first use; start-up touches the token endpoint's.
const ApiDefinition& OAuthTokenDefinition();
const ApiDefinition& OAuthAccountInfoDefinition();

}  // namespace wan
