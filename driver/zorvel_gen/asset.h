// An image or file the user interface hands to the core.
#pragma once

#include <cstdint>
#include <string>

namespace zorvel_gen {

class Asset {
public:
    virtual ~Asset() = default;

    virtual std::string localUrl() = 0;
    virtual std::string thumbnailPath() = 0;
    virtual std::string resourceName() = 0;
    virtual bool isEmbedded() = 0;
    virtual int64_t byteSize() = 0;
    virtual float width() = 0;
    virtual float height() = 0;
};

}  // namespace zorvel_gen
