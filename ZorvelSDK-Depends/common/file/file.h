// One file held by path. Reads and writes go through FileUtils; existence,
// size, times and moves through the injected platform file manager. Not
// shared between threads.
#pragma once

#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

class ZORVEL_EXPORT File {
public:
    // Bytes per readChunk.
    static constexpr int64_t kChunkSize = 524288;

    explicit File(const std::string& path);

    // Chunk number `chunk_index` (kChunkSize bytes each); its byte count is
    // stored through `count` when not null. "" past the end or on failure.
    std::string readChunk(int64_t chunk_index, int64_t* count);
    // The whole file as a new array (release it with delete[]), null when
    // empty or unreadable; the length is stored through `length` when not null.
    char* read(int64_t* length);
    // Replaces the file atomically; 0 on success, -1 on failure (the old
    // content is then untouched).
    int write(const void* bytes, int64_t length);
    // Moves the file; on success takes the new path and returns 0. On failure
    // returns -1 and keeps the old path.
    int move(const std::string& new_path);

    int64_t fileSize();
    int64_t createTime();
    int64_t modifyTime();
    bool exist();

    std::string fileName() const;
    std::string fullPath() const;
    // 32 upper-case hex digits of the file's MD5, "" when it cannot be read.
    std::string md5();

private:
    std::string full_path_;
    std::string file_name_;
};

}  // namespace zorvel
