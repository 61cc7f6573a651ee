// A byte range of a file, for ranged transfers.
#pragma once

#include <cstdint>

namespace zorvel_gen {

class FileRange {
public:
    virtual ~FileRange() = default;

    virtual int64_t start() = 0;
    virtual int64_t end() = 0;
};

}  // namespace zorvel_gen
