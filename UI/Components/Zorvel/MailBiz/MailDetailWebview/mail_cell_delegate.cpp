/*
 * Turns the action code of a pressed cell button into the matching delegate call, with the cell
 * and mail passed on as given.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"

namespace kvm {

bool passMailActionToDelegate(int64_t action, MailCellDelegate& delegate, ConversationDetailCell& cell,
                              const WANMail& mail) {
    switch (action) {
        case KVMMailActionReply: delegate.cellReplyMail(cell, mail); return true;
        case KVMMailActionReplyAll: delegate.cellReplyAllMail(cell, mail, false); return true;
        // Both reply-all codes end in one delegate call; the last argument alone tells them apart.
        case KVMMailActionReplyAllWithAttachments: delegate.cellReplyAllMail(cell, mail, true); return true;
        case KVMMailActionForward: delegate.cellForwardMail(cell, mail); return true;
        case KVMMailActionMove: delegate.cellMoveMail(cell, mail); return true;
        case KVMMailActionDelete: delegate.cellDeleteMail(cell, mail); return true;
        case KVMMailActionSave: delegate.cellSaveMail(cell, mail); return true;
        // Print, for one, lands here: no delegate call is made.
        default: return false;
    }
}

}  // namespace kvm
