// Marking a folder's or a tag's mails read in batches
// ("v1/mail/batchsetreadremaining", MailboxStore::batchSetRead).
#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

// Registers one signed API POST route whose handler turns the request's data into a JSON object
// and lets the mailbox store apply it for the account of the request's token.
void addMarkReadRoutes(Router& router) {
    router.add(signedApiRoute("batch_set_read", "POST", "v1/mail/batchsetreadremaining",
                              [](const RouteRequest& request, ServiceState& state) {
                                  // Without a data object the handler goes on with an empty one,
                                  // so the store still gets the call.
                                  const auto data =
                                      auth_support::dataObject(request.request).value_or(nlohmann::json::object());
                                  const std::string account = request.request.token.account;
                                  return Reply::success(state.with(
                                      [&](StateData& d) { return d.mailbox.batchSetRead(d.items, account, data); }));
                              }));
}

}  // namespace quenrak::testservice
