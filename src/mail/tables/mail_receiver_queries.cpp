/*
 * Selects rows by mail id, bound as a parameter rather than joined into the condition text; a
 * query that cannot be made gives an empty list.
 */
#include "src/mail/tables/mail_receiver_queries.h"

namespace wan {

std::vector<std::shared_ptr<MailReceiver>> GetMailReceiversWithMailId(const std::shared_ptr<gem::Connection>& connection,
                                                                      const std::string& mailId) {
    auto query = MailReceiver::queryWithCondition("mailId = ?", connection);
    if (!query) return {};
    query->bind(mailId);
    return MailReceiver::objectsFromQuery(query);
}

}  // namespace wan
