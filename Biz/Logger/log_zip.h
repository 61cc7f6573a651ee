// Zips files into one archive, each under its own file name. Until the
// shared zip utility of the interface lands, the log archive uses this.
#pragma once

#include <string>
#include <vector>

namespace biz {

// False when the archive could not be written (files that cannot be read
// are left out).
bool zipFiles(const std::vector<std::string>& files, const std::string& archive);

}  // namespace biz
