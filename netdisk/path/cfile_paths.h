// Drive paths and where the local copies of drive files live.
//
// Drive paths use "/" and start at the personal root "/#user/"; a folder
// path ends with "/", and an item's path is its row's dir joined with its
// name. The text functions are pure.
//
// Local paths are built from server data (partition, dir, name), so every
// such part is reduced to one safe path component first and the result must
// lie under the file cache's folder: a local-path function answers "" for a
// path that would not, and its callers then write, move and delete nothing
// (failure 300).
#pragma once

#include <memory>
#include <string>

#include "driver/zorvel_gen/local_cache.h"
#include "netdisk/zorvel_gen/cfile_type.h"

namespace wan {

class OpenFile;

inline constexpr const char* kNetDiskRoot = "/#user/";
inline constexpr const char* kNetDiskShareRoot = "/#user/fromshare/";
// The failure of a local path that would leave the cache.
inline constexpr int32_t kCFileUnsafePathError = 300;

// Empty or "/" gives the root; otherwise a final "/" is ensured.
std::string NormalizeNetDiskDirPath(const std::string& path);
std::string JoinNetDiskPath(const std::string& folder, const std::string& name);
// "/#user/a/b" -> "/#user/a/", "/#user/" -> "/", "x" -> "".
std::string ParentDirOfNetDiskPath(const std::string& path);
// "/#user/a/" -> "a", "/#user/" -> "#user", "/" -> "".
std::string NameOfNetDiskPath(const std::string& path);
// After the last "."; "" when none or when it ends the name.
std::string FileExtensionOf(const std::string& name);
// Before the first "."; the whole name when none.
std::string FileBaseNameOf(const std::string& name);
std::string MtTypeName(zorvel_gen::CFileType type);
std::string MtTypeName(int32_t type);
bool IsImageExtension(const std::string& extension);

// Whether `path`, taken lexically, names `base` or something below it.
bool IsPathUnder(const std::string& path, const std::string& base);

// The first of name, B(1).E, B(2).E, ... (base and extension of the name
// reduced to a safe component) that does not exist in the local folder.
std::string UniqueLocalFileName(const std::string& folder, const std::string& name);

// The folder a row's local copy lives in when folders are preserved: the
// cache folder, the partition and the row's dir below the root, each part
// reduced to a safe component; "" when it would leave the cache.
std::string LocalFolderOfOpenFile(const OpenFile& row, const std::shared_ptr<zorvel_gen::LocalCache>& cache);

// Where the row's local copy is: the cache's entry for item id and
// partition, or with preserveDir the row's local folder and its
// localFilePath (empty when that is empty). "" also when the path would
// leave the cache.
std::string LocalPathOfOpenFile(const std::shared_ptr<OpenFile>& row,
                                const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir);
// Where a new local copy goes. With preserveDir and no localFilePath yet the
// name is made unique in the row's local folder and given back in
// `chosenName`. "" when the path would leave the cache.
std::string TargetLocalPathOfOpenFile(const std::shared_ptr<OpenFile>& row,
                                      const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir,
                                      std::string& chosenName);

}  // namespace wan
