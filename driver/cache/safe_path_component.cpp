#include "driver/cache/safe_path_component.h"

#include "ZorvelSDK-Depends/common/util/file_utils.h"

namespace wan {

std::string SafePathComponent(const std::string& name) { return zorvel::FileUtils::safePathComponent(name); }

}  // namespace wan
