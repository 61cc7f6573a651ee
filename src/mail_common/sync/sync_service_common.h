// What the two item-sync services share inside this folder: the texts of
// their local failures and the sending of a request through the account's
// RPC client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"

namespace wan {

class ISyncEntityFactory;

// A request's answer arrived after its service was removed and released.
inline constexpr const char* kSyncServiceGone = "sync service gone";
// A parent result that could not be applied: no entity factory is
// registered for the item type.
inline constexpr const char* kNoEntityFactory = "no sync entity factory";

// Why some item of `items` cannot be applied by entities of `factory`, or
// empty when every one can: an item that is not an object, whose "action"
// (0 when absent) is not a whole 32-bit number, is neither one of the
// service's generic codes (`generic`) nor one the kind knows, or that the
// kind cannot read (ISyncEntity::UnreadableItem).
std::string unreadableItems(const std::vector<json11::Json>& items, bool fullSync, ISyncEntityFactory& factory,
                            bool (*generic)(int32_t action));

// Sends through the RPC client of `account`; without a client the request's
// failure function hears -999 at once, so that its callback is answered.
void sendSyncRequest(const std::string& account, const std::shared_ptr<ApiBaseRequest>& request);

}  // namespace wan
