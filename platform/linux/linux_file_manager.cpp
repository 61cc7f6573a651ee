#include "platform/linux/linux_file_manager.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace zorvel::platform {

namespace {

void report(const char* point, const std::error_code& ec) {
    std::fprintf(stderr, "[module:FileManager][point:%s][msg:%s]\n", point, ec.message().c_str());
}

// Birth time where the file system records one, else 0.
int64_t birthTime(const std::string& path) {
    struct statx stx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &stx) != 0) return 0;
    if (!(stx.stx_mask & STATX_BTIME)) return 0;
    return static_cast<int64_t>(stx.stx_btime.tv_sec);
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

class LinuxFileInfo final : public zorvel_gen::PlatformFileInfo {
public:
    LinuxFileInfo(std::string path, std::string name, bool is_dir, int64_t create_time)
        : path_(std::move(path)), name_(std::move(name)), is_dir_(is_dir), create_time_(create_time) {}

    bool is_dir() override { return is_dir_; }
    std::string path() override { return path_; }
    std::string extension() override { return extensionOf(name_); }
    int64_t file_size() override {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    }
    int64_t create_time() override { return create_time_; }
    std::string diplay_name() override { return name_; }

private:
    const std::string path_;
    const std::string name_;
    const bool is_dir_;
    const int64_t create_time_;
};

bool copyTree(const std::string& src, const std::string& dst, const char* point) {
    std::error_code ec;
    if (fs::symlink_status(dst, ec).type() != fs::file_type::not_found) return false;
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        report(point, ec);
        return false;
    }
    return true;
}

}  // namespace

bool LinuxFileManager::MakeDir(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool LinuxFileManager::IsPathDir(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool LinuxFileManager::IsFileExist(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

int64_t LinuxFileManager::GetFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        report("GetFileSize", std::error_code(errno, std::generic_category()));
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

int64_t LinuxFileManager::GetFileCreateTime(const std::string& path) { return birthTime(path); }

int64_t LinuxFileManager::GetFileModifyTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

bool LinuxFileManager::DeleteTheFile(const std::string& path) {
    std::error_code ec;
    const auto removed = fs::remove_all(path, ec);
    if (ec) report("DeleteTheFile", ec);
    return !ec && removed != static_cast<std::uintmax_t>(0);
}

bool LinuxFileManager::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    const auto removed = fs::remove_all(path, ec);
    if (ec) report("DeleteDirectory", ec);
    return !ec && removed != static_cast<std::uintmax_t>(0);
}

bool LinuxFileManager::MoveTheFile(const std::string& src_path, const std::string& dst_path) {
    // RENAME_NOREPLACE makes "the destination exists" fail atomically.
    if (::renameat2(AT_FDCWD, src_path.c_str(), AT_FDCWD, dst_path.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int err = errno;
    if (err == EXDEV) {
        if (!copyTree(src_path, dst_path, "MoveTheFile")) return false;
        std::error_code ec;
        fs::remove_all(src_path, ec);
        return true;
    }
    if (err == EINVAL) {  // a file system without RENAME_NOREPLACE
        std::error_code ec;
        if (fs::symlink_status(dst_path, ec).type() != fs::file_type::not_found) return false;
        fs::rename(src_path, dst_path, ec);
        if (ec) report("MoveTheFile", ec);
        return !ec;
    }
    report("MoveTheFile", std::error_code(err, std::generic_category()));
    return false;
}

bool LinuxFileManager::CopyTheFile(const std::string& src_path, const std::string& dst_path) {
    return copyTree(src_path, dst_path, "CopyTheFile");
}

std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> LinuxFileManager::ListContensAtPath(
    const std::string& path) {
    std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> out;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return out;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code type_ec;
        const bool is_dir = entry.is_directory(type_ec);
        const std::string full = entry.path().string();
        out.push_back(std::make_shared<LinuxFileInfo>(full, name, is_dir, birthTime(full)));
    }
    return out;
}

std::string LinuxFileManager::HomeDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    std::error_code ec;
    auto tmp = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : tmp.string();
}

std::string LinuxFileManager::LogDir() { return HomeDir() + "/Logs"; }

std::string LinuxFileManager::TempDir() { return HomeDir() + "/tmp"; }

}  // namespace zorvel::platform
