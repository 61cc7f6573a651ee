// The recall executor a mail item hands out lives with the recall kit.
#pragma once

#include "src/mail/recall/revoke_executor_impl.h"
