/*
 * Registers the wrapper classes of six record types in one pass.
 */
#include "bridge/mail/wan_acd_loader.h"

#include <mutex>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_receiver.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"

void WANACDLoader::loadClassMap() {
    static std::once_flag once;
    // Concurrent callers wait here until the pass is over; if a registration throws, the flag
    // stays unset and the next call runs the whole pass again.
    std::call_once(once, [] {
        WANMail::registerListClass();
        WANTag::registerListClass();
        WANSession::registerListClass();
        WANMailReceiver::registerListClass();
        WANFolder::registerListClass();
        WANAccount::registerListClass();
    });
}
