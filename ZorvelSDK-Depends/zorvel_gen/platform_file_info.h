#pragma once

#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel_gen {

// One entry of a directory listing.
class ZORVEL_EXPORT PlatformFileInfo {
public:
    virtual ~PlatformFileInfo() = default;

    virtual bool is_dir() = 0;
    virtual std::string path() = 0;
    // Text after the last dot of the name, "" when none.
    virtual std::string extension() = 0;
    virtual int64_t file_size() = 0;
    virtual int64_t create_time() = 0;
    virtual std::string diplay_name() = 0;
};

}  // namespace zorvel_gen
