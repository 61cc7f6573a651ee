// The drive context of a file: the personal drive, the temporary file space
// of big mail attachments, the domain space; a file of the local disk
// reports kLocal. Stored in the mimeType column of the drive's table.
#pragma once

#include <cstdint>

namespace zorvel_gen {

enum class CFileType : int32_t {
    kNetDisk = 0,
    kTempFileSpace = 1,
    kDomainSpace = 2,
    kLocal = 3,
};

}  // namespace zorvel_gen
