// A file's size as every screen shows it: whole bytes below 1 KB, whole
// kilobytes below 1 MB ("18 KB", "328 KB"), then megabytes and gigabytes with
// one decimal ("1.5 MB"); units of 1024. A negative size reads "0 B".
#pragma once

#include <cstdint>
#include <string>

namespace wan {

std::string AttachmentSizeText(int64_t bytes);

}  // namespace wan
