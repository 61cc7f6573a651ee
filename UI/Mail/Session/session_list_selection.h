// Telling the other mail screens which row of the mail list is chosen
// (`kSessionSelected`): a click is announced at once, a keyboard move once
// the selection has rested (150 ms by default), so holding an arrow key
// opens one mail; after a removal the list moves on to the row it acted
// on. GUI thread.
#pragma once

#include <QObject>

#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

class KVMMailSessionViewController;

class SessionListSelection final : public QObject {
public:
    explicit SessionListSelection(KVMMailSessionViewController& list) : QObject(&list), list_(list) {}

    // The conversation table's selection moved.
    void changed();
    void announceRow(int row);
    void announceSession(const WANSession& session);
    void announceMail(const WANMail& mail);
    // A removal happened: 0.3 s later the row acted on is chosen again in
    // the table shown (the results while searching), or the reading pane
    // empties when that table has no such row.
    void moveToNext();

private:
    KVMMailSessionViewController& list_;
};

}  // namespace kvm
