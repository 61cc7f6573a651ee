#include "bridge/mail/mail_class_map.h"

#include <mutex>

#include "bridge/foundation/acd_loader.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_compose_signature.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_receiver.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"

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
        // The signature lists the module's signature reads answer.
        WANComposeSignature::registerListClass();
        WANACDLoader::loadClassMap();
    });
}

}  // namespace bridge::mail
