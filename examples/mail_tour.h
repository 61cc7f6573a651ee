// The mail part of the sign_in example: sync, folder tree, inbox, and a
// mail sent to oneself (mail_tour.cpp).
#pragma once

#include <cstdio>
#include <memory>

#include "account.h"

namespace mailtour {

// Registers the mail kit, its module and its interim tasks; before the SDK
// is loaded.
void Install();
// After the sign-in, on "main"; answers the exit status.
int Run(const std::shared_ptr<wan::Account>& account, FILE* out);

}  // namespace mailtour
