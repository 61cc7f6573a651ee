// Installs the kits the program is built with into the core before the SDK
// is loaded, so that a signed-in user's modules exist from the first load.
#pragma once

namespace biz {

void installKits();

}  // namespace biz
