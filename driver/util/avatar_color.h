// The stable avatar background colour of a name, as 0xRRGGBB.
#pragma once

#include <cstdint>
#include <string>

namespace wan {

int32_t AvatarColorForName(const std::string& name);

}  // namespace wan
