#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_file_info.h"

namespace zorvel_gen {

// File-system queries and moves. Paths are UTF-8; failures are reported only
// through the results (false, 0, "" or an empty list); nothing throws.
class ZORVEL_EXPORT PlatformFileManager {
public:
    virtual ~PlatformFileManager() = default;

    virtual bool MakeDir(const std::string& path) = 0;
    virtual bool IsPathDir(const std::string& path) = 0;
    virtual bool IsFileExist(const std::string& path) = 0;
    virtual int64_t GetFileSize(const std::string& path) = 0;
    virtual int64_t GetFileCreateTime(const std::string& path) = 0;
    virtual int64_t GetFileModifyTime(const std::string& path) = 0;
    virtual bool DeleteTheFile(const std::string& path) = 0;
    virtual bool DeleteDirectory(const std::string& path) = 0;
    // Both fail when the destination exists.
    virtual bool MoveTheFile(const std::string& src_path, const std::string& dst_path) = 0;
    virtual bool CopyTheFile(const std::string& src_path, const std::string& dst_path) = 0;
    // Direct entries, hidden ones left out, in the file system's order.
    virtual std::vector<std::shared_ptr<PlatformFileInfo>> ListContensAtPath(const std::string& path) = 0;
    virtual std::string HomeDir() = 0;
    virtual std::string LogDir() = 0;
    virtual std::string TempDir() = 0;
    // Renames a file over `dst_path` in one step: whatever was there stays
    // whole until the new file takes its place. Both on one file system;
    // fails when `dst_path` is a folder. Added after the fixed operations,
    // so that theirs keep their slots.
    virtual bool ReplaceTheFile(const std::string& src_path, const std::string& dst_path) = 0;
};

}  // namespace zorvel_gen
