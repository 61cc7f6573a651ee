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
    // case the previous file, if any, is untouched. (Not 0 in every case: a
    // failed write answered as success would lose the bytes unseen.)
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

    // A path for `key` inside the folder `dir_name` of the application's
    // temporary folder (the file manager's TempDir): the same key gives the
    // same path. `dir_name` is reduced to one safe component, so it names a
    // folder right inside the temporary folder (an empty name: the temporary
    // folder itself). Missing folders are created 0700 and existing ones of
    // the temporary folder tightened to 0700; folders above it are never
    // changed. A folder that is a symbolic link, is not a folder, belongs to
    // another user or is shared (sticky, as /tmp is) is refused and ""
    // returned. (Not the shared "//tmp/<dir_name>": there other users could
    // read the files or plant their own under the name.)
    static std::string tmpPath(const std::string& dir_name, const std::string& key);

    // A name that comes from outside (an attachment's or a server's file
    // name, an address) as one path component that can only name an entry
    // inside the folder it is joined to: "/", "\" and control bytes (NUL
    // included) become "_"; a leading "." becomes "_" (so "." and ".." cannot
    // name a folder and nothing is hidden from listings); an empty name gives
    // "_". A name longer than 255 bytes is cut to 255, keeping a short
    // extension, and not inside a UTF-8 sequence (bytes that are not UTF-8
    // are cut where the limit falls). The result is never empty and never
    // starts with ".".
    static std::string safePathComponent(const std::string& name);

    // Removes nothing; returns -1.
    static int removeFile(const std::string& path);
};

}  // namespace zorvel
