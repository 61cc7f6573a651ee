#include "bridge/user/wan_user.h"

#include "bridge/foundation/border.h"

// The user's forwarders are generated (wan_user_ops.cpp, from wan_user.proxy.json).

QString WANUserStatus::description() const { return bridge::objectDescription("WANUserStatus", this); }

QString WANUserType::description() const { return bridge::objectDescription("WANUserType", this); }
