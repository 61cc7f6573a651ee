/*
 * Converts the core's vectors of shared contact items and mailing lists into Qt lists through the
 * toQt template, and prints a mailing list to QDebug.
 */
#include "bridge/contact/wan_contact_views.h"

#include "bridge/contact/wan_contact_service.h"
#include "bridge/foundation/proxy_support.h"

// The view objects' forwarders are generated (wan_contact_views_ops.cpp,
// from wan_contact_views.proxy.json).

namespace bridge::contact {

QList<WANContactItem> contactItemsFromCore(const std::vector<std::shared_ptr<zorvel_gen::ContactItem>>& items) {
    return bridge::toQt<QList<WANContactItem>>(items);
}

QList<WANMailingList> mailingListsFromCore(const std::vector<std::shared_ptr<zorvel_gen::MailingList>>& lists) {
    return bridge::toQt<QList<WANMailingList>>(lists);
}

}  // namespace bridge::contact

QDebug operator<<(QDebug debug, const WANMailingList& list) {
    // Copies of a QDebug share one stream, so without the saver noquote would stay in force for
    // whatever the caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote() << list.description();
    return debug;
}
