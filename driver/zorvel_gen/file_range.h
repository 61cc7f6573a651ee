// A byte range of a file, for ranged transfers: bytes `start` to `end`, both
// inclusive. An `end` below `start` is an open range, from `start` to the
// end of the file ("bytes=start-"), which only downloads ask for.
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
