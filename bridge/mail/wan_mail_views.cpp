/*
 * Moves a conversation to a folder through the core, once the folder item is known to hold a core
 * object.
 */
#include "bridge/mail/wan_mail_views.h"

#include "bridge/foundation/guard.h"
#include "bridge/mail/wan_mail_item.h"

// The forwarders that follow the rules are generated (wan_mail_views_ops.cpp,
// from wan_mail_views.proxy.json).

void WANConversation::MoveTo(const WANFolderItem& folder, QObject* receiver, BaseErrorBlock callback) {
    // Tested before `core_`, so a null folder is answered even on a null conversation.
    if (folder.isNull()) {
        if (auto answer = bridge::mail::baseErrorAnswer(receiver, callback)) answer->call(300, "invalid argument", "");
        return;
    }
    if (core_) {
        bridge::guardedVoid("MoveTo",
                            [&] { core_->MoveTo(folder.toCore(), bridge::mail::baseErrorAnswer(receiver, callback)); });
    }
}
