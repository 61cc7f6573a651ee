// What a mail cell of the reading pane asks of whoever shows it: the cell
// decides when a button, a recipient token or its body's load calls, the
// delegate (the reading pane's actions) decides what happens. The column
// hands its delegate to every cell it makes; a cell without one does
// nothing when clicked.
//
// GUI thread only.
#pragma once

#include <QPointF>
#include <cstdint>

#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_mail.h"

namespace kvm {

class ConversationDetailCell;

class MailCellDelegate {
public:
    virtual ~MailCellDelegate() = default;

    virtual void cellBodyDidLoad(ConversationDetailCell& cell, uint32_t row, double height) = 0;
    virtual void cellReplyMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
    virtual void cellReplyAllMail(ConversationDetailCell& cell, const WANMail& mail, bool withAttachments) = 0;
    virtual void cellForwardMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
    virtual void cellDeleteMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
    virtual void cellMoveMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
    virtual void cellSaveMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
    // A recipient or the sender was chosen; with a position (in the cell's
    // coordinates) the contact card opens there.
    virtual void cellAttendeeSelected(ConversationDetailCell& cell, const WANAttendee& attendee) = 0;
    virtual void cellAttendeeSelectedAt(ConversationDetailCell& cell, const WANAttendee& attendee,
                                        const QPointF& position) = 0;
    virtual void cellChangeReadStatus(ConversationDetailCell& cell, const WANMail& mail) = 0;
    virtual void cellEditMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
    virtual void cellRevokeMail(ConversationDetailCell& cell, const WANMail& mail) = 0;
};

// Hands an action bar's reply, reply-all (with or without attachments),
// forward, move, delete or save to `delegate` for `mail`, as every kind of
// mail cell does; false for any other action, which the cell handles itself.
bool passMailActionToDelegate(int64_t action, MailCellDelegate& delegate, ConversationDetailCell& cell,
                              const WANMail& mail);

}  // namespace kvm
