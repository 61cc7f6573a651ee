// Where a desktop notice's mail opens when the user clicks the notice: its
// reading window, kept under the notice's key ("1000:<item id>:1"), so
// that a second click brings the same window to the front. GUI thread.
#pragma once

#include <QString>

#include "bridge/records/wan_mail.h"

namespace biz {

// The window kept under `key` comes to the front; otherwise a new one
// shows the mail's whole conversation while the mail list shows
// conversations, the mail alone while it shows single mails, and is kept
// under the key.
void openNoticeReadingWindow(const QString& key, const WANMail& mail);

}  // namespace biz
