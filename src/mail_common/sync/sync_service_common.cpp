#include "src/mail_common/sync/sync_service_common.h"

#include "driver/rpc/rpc_client_factory.h"

namespace wan {

void sendSyncRequest(const std::string& account, const std::shared_ptr<ApiBaseRequest>& request) {
    auto client = RPCClientFactory::sharedInstance()->get_client(account);
    if (!client) {
        if (request->onFailure) request->onFailure(request->makeErrorResponse(-999, "no rpc client found"));
        return;
    }
    client->send(request, nullptr);
}

}  // namespace wan
