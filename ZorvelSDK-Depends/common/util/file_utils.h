// Reading and writing small files (preferences, cached answers, local draft
// backups) and splitting "/"-separated UTF-8 paths.
//
// All functions are static, keep no state and may run on any thread; two
// writers of the same path are not coordinated (the last rename wins, and
// neither leaves a torn file). Failures are reported only through results.
#pragma once

#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

class ZORVEL_EXPORT FileUtils {
public:
    FileUtils() = delete;

    // "/", the only separator these functions know.
    static const std::string PATH_SEPERATOR;

    // Backslashes become "/"; with `add_separator`, a missing trailing "/" is
    // added. An empty path stays empty.
    static void formalizePath(std::string& path, bool add_separator);

    // Replaces `out` with chunk number `chunk_index` of the file (bytes from
    // chunk_index * chunk_size, at most chunk_size of them) and returns the
    // byte count. A chunk at or past the end, a file that cannot be read or
    // a negative index or non-positive size give 0 and an empty `out`.
    static int64_t readChunkFromFile(const std::string& path, int64_t chunk_index, std::string& out,
                                     int64_t chunk_size);

    // Reads the whole file into a new array stored through `buffer` (release
    // it with delete[]) and returns its length. An empty or unreadable file
    // gives 0 and a null pointer.
    static int64_t readFile(const std::string& path, char** buffer);

    // Replaces the file atomically with `length` bytes: they go to a new
    // private (0600) file in the same folder, are flushed to disk and renamed
    // over the path. Returns 0 on success and -1 on any failure, in which
    // case the previous file, if any, is untouched.
    static int writeFile(const void* bytes, int64_t length, const std::string& path);

    // The text after the last "/" (the whole path without one; "" when the
    // path ends with "/").
    static std::string fileNameFromfilePath(const std::string& path);
    static std::string lastPathComponent(const std::string& path);
    // The text up to and including the last "/" ("" without one).
    static std::string fileDirFromFilePath(const std::string& path);
    // The text after the last "." anywhere in the path ("" without one).
    static std::string fileExtensionFromFilePath(const std::string& path);
    // `path` and `component` joined by one "/" unless `path` already ends
    // with one; an empty path gives the component.
    static std::string pathAppendPathComponent(const std::string& path, const std::string& component);
    // Always "" (no table).
    static std::string mimeTypeFromFileExtension(const std::string& extension);
    // "0.KB", "1.KB" below 1 KiB, else the size in KB..PB with up to six
    // significant digits ("1.5KB", "117.738MB"); "" from 1024 PB on.
    static std::string fileDisplaySize(int64_t size);

    // A path for `key` inside the private folder `dir_name` of the user's
    // temporary directory: the same key gives the same path. The folders
    // are created 0700; a folder that is a symbolic link, is not a folder or
    // belongs to another user is refused and "" returned.
    static std::string tmpPath(const std::string& dir_name, const std::string& key);

    // Removes nothing; returns -1.
    static int removeFile(const std::string& path);
};

}  // namespace zorvel
