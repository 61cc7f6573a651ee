// What the attachment strip asks of one attachment it shows is the bridge's
// row, `WANAttachmentViewModel`. The mail kind (`WANMailAttachmentViewModel`)
// answers from a mail's stored rows; the calendar screens bring a kind of
// their own; the compose window shows the presenter's rows as they are. A
// view model never changes what it describes after construction.
#pragma once

#include "bridge/presenters/wan_attachments_ui.h"
