/*
 * Checks an answer's items before any of them is applied, and passes requests to an account's RPC
 * client. The first item that cannot be read decides: its position and the reason form the
 * returned text.
 */
#include "src/mail_common/sync/sync_service_common.h"

#include "driver/rpc/rpc_client_factory.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/sync/sync_item_reading.h"

namespace wan {

std::string unreadableItems(const std::vector<json11::Json>& items, bool fullSync, ISyncEntityFactory& factory,
                            bool (*generic)(int32_t action)) {
    if (items.empty()) return std::string();
    // The checks are the kind's, not one item's: one entity reads them all.
    const auto probe = factory.Create();
    for (size_t k = 0; k < items.size(); ++k) {
        const json11::Json& item = items[k];
        const std::string at = "item " + std::to_string(k) + ": ";
        if (!item.is_object()) return at + "not an object";
        int32_t action = 0;
        if (!readActionCode(item, 0, action)) return at + "its action is not a whole 32-bit number";
        // Without a probe only the generic codes pass. In the folder sync 1, 2 and 3 do, while a 7
        // on the first item gives "item 0: action 7 is unknown to the item kind".
        if (!generic(action) && (!probe || !probe->KnowsAction(action))) {
            return at + "action " + std::to_string(action) + " is unknown to the item kind";
        }
        if (!probe) continue;
        if (const char* why = probe->UnreadableItem(item, action, fullSync)) return at + why;
    }
    return std::string();
}

void sendSyncRequest(const std::string& account, const std::shared_ptr<ApiBaseRequest>& request) {
    auto client = RPCClientFactory::sharedInstance()->get_client(account);
    if (!client) {
        // Runs inside this call, so the caller can hear the failure before it holds its cancel
        // handle.
        if (request->onFailure) request->onFailure(request->makeErrorResponse(-999, "no rpc client found"));
        return;
    }
    client->send(request, nullptr);
}

}  // namespace wan
