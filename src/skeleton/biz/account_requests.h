// The service requests of the account area that the business tasks of the
// SDK send (the preview address of an attachment, the personal information,
// the accounts attached to a master account and the avatar upload), with the
// sign-in requests they sit next to.
//
// Definitions are registered on first use (each request's constructor
// touches its definition) and by EnsureAccountRequestDefinitions, which
// start-up calls to check that every name resolves.
#pragma once

#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/account/requests/user_requests.h"

namespace wan {

// Registers the definitions of the account requests and of the SDK's own
// requests and answers whether every one of them is found by name (each
// missing name is logged at error level).
bool EnsureAccountRequestDefinitions();

}  // namespace wan
