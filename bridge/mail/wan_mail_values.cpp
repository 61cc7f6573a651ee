/*
 * Copies the core's send status, read counts and recall result into the bridge's value structs.
 * Each conversion tests for a null core object first and then reads the getters inside a guard,
 * under the name of the value being read. A missing send status or recall result becomes an absent
 * optional, while missing read counts become zeros.
 */
#include "bridge/mail/wan_mail_values.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/wan_mail_item.h"

// The records a mail item's values cross as; the forwarders of the value
// objects are generated (wan_mail_values_ops.cpp, from
// wan_mail_values.proxy.json).

std::optional<WANMailSendStatus> WANMailSendStatus::fromCore(const std::shared_ptr<zorvel_gen::MailSendStatus>& core) {
    if (!core) return std::nullopt;
    return bridge::guarded("sendStatus", [&] {
        // The fields are filled by position, so this order must follow the struct's declaration.
        return std::optional<WANMailSendStatus>(WANMailSendStatus{static_cast<qint64>(core->step()), core->errCode(),
                                                                  bridge::toQString(core->errMsg())});
    });
}

WANMailRecipientReadStatus WANMailRecipientReadStatus::fromCore(
    const std::shared_ptr<zorvel_gen::MailRecipientReadStatus>& core) {
    if (!core) return {};
    return bridge::guarded("recipientReadStatus", [&] {
        // The two counts have the same type, so swapping them here or in the struct would still
        // compile.
        return WANMailRecipientReadStatus{core->unreadCount(), core->totalCount(), core->shouldDetail()};
    });
}

std::optional<WANMailRevokeInfo> WANMailRevokeInfo::fromCore(const std::shared_ptr<zorvel_gen::MailRevokeInfo>& core) {
    if (!core) return std::nullopt;
    return bridge::guarded("revokeInfo", [&] {
        WANMailRevokeInfo info;
        info.status = core->status();
        // Both counts are the core's own figures, not the lengths of the lists below. As null
        // entries are skipped, a list may be shorter than its count.
        info.successReovkeRecipientCount = core->successReovkeRecipientCount();
        info.totalRecipientCount = core->totalRecipientCount();
        for (const auto& failed : core->failedRevokeRecipients()) {
            if (failed) {
                info.failedRevokeRecipients.push_back(WANRevokeFailedRecipient{
                    failed->reason(), bridge::toQString(failed->email()), bridge::toQString(failed->name())});
            }
        }
        for (const auto& entry : core->successRevokeRecipients()) {
            if (entry) info.successRevokeRecipients.push_back(WANAddressEntry(entry));
        }
        return std::optional<WANMailRevokeInfo>(std::move(info));
    });
}
