// A file's size as an attachment row writes it: whole bytes below 1,024
// ("1023 B", and a zero or negative size as it stands), then kilobytes,
// megabytes and gigabytes of 1,024 with two decimals ("1.50 kB", "1.00 MB",
// "1.00 GB"), scaled in single precision so that large sizes lose their low
// digits before rounding.
#pragma once

#include <cstdint>
#include <string>

namespace wan {

std::string AttachmentSizeText(int64_t bytes);

}  // namespace wan
