// The generated interface of an attachment collection, which the calendar
// items hand out; it comes with the attachment kit.
#pragma once

#include "src/mail_common/zorvel_gen/attachments.h"
