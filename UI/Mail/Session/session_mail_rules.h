// The mail display rules the list actions and the list's menu need: whether
// a mail lies in the drafts or the outbox folder, and whether it carries the
// red flag. A mail lies in a system folder when its `folderRID` equals the
// row id of the account's folder of that type; the lookup of that row id is
// a seam, so that the process's folder-type map can take its place once it
// exists, and tests can answer it from their own folders. Main thread.
#pragma once

#include <QStringList>
#include <functional>

#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

// Folder types the rules name.
enum SessionFolderType : qint32 {
    kFolderTypeInbox = 0,
    kFolderTypeDrafts = 3,
    kFolderTypeSent = 4,
    kFolderTypeTrash = 5,
    kFolderTypeSpam = 6,
    kFolderTypeOutbox = 7,
};

// The row id of the current account's folder of `type`, -1 when it has
// none. The default asks the folder module each time for the first account.
using FolderRidLookup = std::function<qint64(qint32 type)>;
qint64 ridWithFolderType(qint32 type);
// Installs a lookup (empty: the default again).
void setFolderRidLookup(FolderRidLookup lookup);

// 1 when the values hold "1" (the red flag), else 0.
quint64 flagTypeFromTags(const QStringList& tags);

bool mailIsDraft(const WANMail& mail);
bool mailIsOutbox(const WANMail& mail);
// The mail's tags are not empty and name the red flag.
bool mailHasRedFlag(const WANMail& mail);

}  // namespace kvm
