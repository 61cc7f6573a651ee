// The view objects the mail service's lists and queries hand out: a mail
// (`wan::MailItem`, src/mail/item/mail_item.h), a conversation
// (`wan::Conversation`, src/mail/item/conversation.h) and a tag
// (`wan::TagItem`, src/mail/tag/tag_item.h), each over one row of the
// user's database, with the builders through which the live lists make
// them.
//
// Threads: the builders run on a list's read queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "mail.h"
#include "session.h"
#include "tag.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {

}  // namespace wan
