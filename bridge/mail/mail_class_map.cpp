#include "bridge/mail/mail_class_map.h"

#include <mutex>

#include "bridge/foundation/acd_loader.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_compose_signature.h"
#include "bridge/records/wan_failed_revoke_info.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_receiver.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"
#include "src/mail_common/zorvel_gen/recipients.h"
#include "src/mail_common/zorvel_gen/signature.h"

namespace bridge::mail {

void loadMailClassMap() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANMail::registerListClass();
        WANTag::registerListClass();
        WANSession::registerListClass();
        WANMailReceiver::registerListClass();
        // The row-valued columns of mails and conversations.
        WANAttendee::registerListClass();
        WANAttachment::registerListClass();
        WANBigAttachment::registerListClass();
        // The recipients a recall could not reach, in a recall task's row.
        WANFailedRevokeInfo::registerListClass();
        // The signature lists the module's signature reads answer.
        WANComposeSignature::registerListClass();
        // The delivery-status rows of a sent mail and the signature lists.
        ACDVariantUiConvertor::registerClass<WANRecipient, zorvel_gen::Recipient>("Recipient");
        ACDVariantUiConvertor::registerClass<WANSignature, zorvel_gen::Signature>("Signature");
        WANACDLoader::loadClassMap();
    });
}

}  // namespace bridge::mail
