/*
 * Holds the process's single set of avatar services, whose functions stay empty until one is set.
 */
#include "UI/Components/Common/wan_web_image_manager.h"

namespace {
AvatarServices& installed() {
    static AvatarServices services;
    return services;
}
}  // namespace

const AvatarServices& avatarServices() { return installed(); }
void setAvatarServices(AvatarServices services) { installed() = std::move(services); }
