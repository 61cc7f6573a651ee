// The bytes of one BLOB value. Statements bind BLOBs without copying, so the
// holders of one statement stay alive (in a vector) until it has run.
#pragma once

#include <cstddef>
#include <string>

class GemBLOB {
public:
    GemBLOB(const void* data, size_t size) : bytes_(static_cast<const char*>(data), size) {}
    explicit GemBLOB(std::string bytes) : bytes_(std::move(bytes)) {}

    const void* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

private:
    std::string bytes_;
};
