// What the two item-sync services share inside this folder: the texts of
// their local failures and the sending of a request through the account's
// RPC client.
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"

namespace wan {

// A request's answer arrived after its service was removed and released.
inline constexpr const char* kSyncServiceGone = "sync service gone";
// A parent result that could not be applied: no entity factory is
// registered for the item type.
inline constexpr const char* kNoEntityFactory = "no sync entity factory";

// Sends through the RPC client of `account`; without a client the request's
// failure function hears -999 at once, so that its callback is answered.
void sendSyncRequest(const std::string& account, const std::shared_ptr<ApiBaseRequest>& request);

}  // namespace wan
