// A byte range handed to the platform client with ranged transfers.
#pragma once

#include <cstdint>

#include "driver/zorvel_gen/file_range.h"

namespace wan {

class FileRangeImp : public zorvel_gen::FileRange {
public:
    // The `end` of an open range: everything from `start` on.
    static constexpr int64_t kToTheEnd = -1;

    FileRangeImp(int64_t start, int64_t end) : start_(start), end_(end) {}

    int64_t start() override { return start_; }
    int64_t end() override { return end_; }

private:
    const int64_t start_;
    const int64_t end_;
};

}  // namespace wan
