// The mail action bar: the generic action bar with the pictures and titles
// of the mail actions (`KVMMailAction`, carried as a button's tag, a menu
// item's tag and the delegate's argument). Used by the floating mail
// header, the mail cells and the reading pane, and the calendar mail cell.
//
// The picture and title tables are built once per process, on first use.
// An action outside the tables takes the bar's own picture and the title
// "More". GUI thread.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

#include "UI/Components/Common/kvm_action_buttons.h"

enum KVMMailAction : int64_t {
    KVMMailActionReply = 0,
    KVMMailActionReplyAll = 1,
    KVMMailActionFlag = 2,
    KVMMailActionUnflag = 3,
    KVMMailActionForward = 4,
    KVMMailActionMove = 5,
    KVMMailActionDelete = 6,
    KVMMailActionSave = 7,
    KVMMailActionPrint = 8,
    KVMMailActionReplyAllWithAttachments = 9,
    KVMMailActionEdit = 10,
    KVMMailActionReload = 11,
};

namespace kvm::mailaction {

// The named images of an action (normal, pressed) and its title key; empty
// names for the move action, whose pictures come from the icon font, and
// an empty key for reload, whose title is not looked up.
struct Entry {
    const char* image;
    const char* highlightedImage;
    const char* titleKey;
};
// The table entry of an action; null outside 0 to 11.
const Entry* entryForAction(int64_t action);

// The localised title of an action; "Reload" for reload; "More" outside
// the table.
QString titleForAction(int64_t action);
// The 16 x 16 pictures of an action; null outside the table.
QIcon imageForAction(int64_t action);
QIcon highlightedImageForAction(int64_t action);

}  // namespace kvm::mailaction

class KVMMailActionButtons : public KVMActionButtons {
    Q_OBJECT

public:
    using KVMActionButtons::KVMActionButtons;

    // Public so that menus and cells outside the bar show the same.
    QIcon imageForAction(int64_t action) override;
    QIcon highlightedImageForAction(int64_t action) override;
    QString titleForAction(int64_t action) override;
};
