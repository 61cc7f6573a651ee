// Spam reports ("v2/cj/MMS2/MailReport"): the mail moves to the account's
// spam folder, or to its inbox when "report" is false (mailbox_reports.cpp).
// The data object must name the mail module's user ({"mimeType":
// "quenrak_mt_mail"}) and the folder the client expects the mail in.
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

void addReportRoutes(Router& router) {
    router.add(signedApiRoute("ReportMail", "POST", "v2/cj/MMS2/MailReport",
                              [](const RouteRequest& request, ServiceState& state) {
                                  const auto data = auth_support::dataObject(request.request);
                                  if (!data) return Reply::result(400, "data missing");
                                  const auto user = data->find("user");
                                  if (user == data->end() || !user->is_object() ||
                                      user->value("mimeType", "") != "quenrak_mt_mail") {
                                      return Reply::result(400, "user missing");
                                  }
                                  const std::string account = request.request.token.account;
                                  const auto refusal = state.with(
                                      [&](StateData& d) { return d.mailbox.report(d.items, account, *data); });
                                  if (refusal) return Reply::result(MailboxStore::kUnknownMailCode, *refusal);
                                  return Reply::success();
                              }));
}

}  // namespace quenrak::testservice
