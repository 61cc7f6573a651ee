#pragma once

#include <string>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_file_manager.h"

namespace zorvel::platform {

// The application's identifier: the name of its own folder in each of the
// user's XDG base folders.
inline constexpr char kApplicationId[] = "org.quenrak.Quenrak";

// The file manager on std::filesystem and a few system calls. Never throws;
// failures other than "not there" are also written to the error log.
//
// Everything it creates is private whatever the umask: folders 0700, files
// 0600 (copies included). Folders that exist already keep their mode.
//
// The application's own folders (XDG base folders, each with its default
// under $HOME when unset or not absolute):
//   HomeDir  $XDG_DATA_HOME/<id>          (~/.local/share/<id>)
//   LogDir   $XDG_STATE_HOME/<id>/logs    (~/.local/state/<id>/logs)
//   CacheDir $XDG_CACHE_HOME/<id>         (~/.cache/<id>)
//   TempDir  HomeDir/tmp
// HomeDir is the application-support folder's Linux form and LogDir that of
// its "Logs" folder (the logs' XDG folder of the platform mapping); TempDir
// is HomeDir's "tmp", as on the desktop, so never a folder that other users'
// programs share (/tmp). Without any home folder every one of them is ""
// (and so is every path built on them), never a shared folder.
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
    // A listing that fails part-way gives an empty list, not a partial one.
    std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> ListContensAtPath(const std::string& path) override;
    std::string HomeDir() override;
    std::string LogDir() override;
    std::string TempDir() override;
    bool ReplaceTheFile(const std::string& src_path, const std::string& dst_path) override;
    std::string CacheDir();
};

}  // namespace zorvel::platform
