#pragma once

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_file_manager.h"

namespace zorvel::platform {

// The file manager on std::filesystem and a few system calls. Never throws.
// HomeDir is the XDG data home (the application adds its own folder).
class ZORVEL_EXPORT LinuxFileManager final : public zorvel_gen::PlatformFileManager {
public:
    bool MakeDir(const std::string& path) override;
    bool IsPathDir(const std::string& path) override;
    bool IsFileExist(const std::string& path) override;
    int64_t GetFileSize(const std::string& path) override;
    int64_t GetFileCreateTime(const std::string& path) override;
    int64_t GetFileModifyTime(const std::string& path) override;
    bool DeleteTheFile(const std::string& path) override;
    bool DeleteDirectory(const std::string& path) override;
    bool MoveTheFile(const std::string& src_path, const std::string& dst_path) override;
    bool CopyTheFile(const std::string& src_path, const std::string& dst_path) override;
    std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> ListContensAtPath(const std::string& path) override;
    std::string HomeDir() override;
    std::string LogDir() override;
    std::string TempDir() override;
};

}  // namespace zorvel::platform
