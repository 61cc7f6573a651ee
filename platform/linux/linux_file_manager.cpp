/*
 * Answers file and folder requests with POSIX calls and std::filesystem, returning false, 0 or an
 * empty result on failure instead of an error code. Errors worth knowing go to the log through one
 * reporting function, while ordinary answers such as a missing file mostly stay quiet. Copies, and
 * moves between file systems, share one recursive copy that refuses an existing destination and
 * removes what it made when it fails. The application's own folders are worked out from the XDG
 * variables, then the home folder, and are only named here, not created.
 */
#include "platform/linux/linux_file_manager.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/file_descriptor.h"

namespace fs = std::filesystem;

namespace zorvel::platform {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// The file manager's own line, "[module:FileManager][point:...][msg:...]",
// not the core's prefix.
void report(const char* point, const std::error_code& ec) {
    ReportError(std::string("[module:FileManager][point:") + point + "][msg:" + ec.message() + "]");
}

// Call it straight after the failed call, before anything else can change errno.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// Birth time where the file system records one, else 0.
int64_t birthTime(const std::string& path) {
    struct statx stx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &stx) != 0) return 0;
    // The call can succeed without a birth time; the mask tells whether the field was filled in.
    if (!(stx.stx_mask & STATX_BTIME)) return 0;
    return static_cast<int64_t>(stx.stx_btime.tv_sec);
}

std::string extensionOf(const std::string& name) {
    // Only the last dot counts: "a.tar.gz" gives "gz", "name." gives an empty string and ".x"
    // gives "x".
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
    // Asked of the disk at each call, so it follows a file that grows after the listing, whereas
    // the creation time stays as listed. A file that has gone gives 0.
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

// mkdir with the folder mode itself, not what the umask leaves of it.
bool makePrivateFolder(const std::string& path) {
    // On failure errno is left as mkdir set it; MakeDir reads it to accept a folder that exists,
    // whose mode is then not touched.
    if (::mkdir(path.c_str(), kFolderMode) != 0) return false;
    ::chmod(path.c_str(), kFolderMode);
    return true;
}

bool copyBytes(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take less than it was given: if 40000 of 65536 bytes go out, the next one
        // starts at 40000 with the remaining 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += n;
        }
    }
}

bool copyFile(const std::string& src, const std::string& dst, bool& created, std::error_code& ec) {
    // copyItem saw a regular file here; should a link have taken its place since, the open fails
    // rather than following it.
    zorvel::FileDescriptor in(::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        ec = lastError();
        return false;
    }
    // O_EXCL makes an existing destination an error while `created` is still false, so the
    // clean-up in copyTree does not delete a file this copy did not make.
    zorvel::FileDescriptor out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (out.get() < 0) {
        ec = lastError();
        return false;
    }
    // Set before the bytes are copied, so that a copy broken off half-way is removed too.
    created = true;
    if (::fchmod(out.get(), kFileMode) != 0 || !copyBytes(in.get(), out.get()) || !out.close()) {
        ec = lastError();
        return false;
    }
    return true;
}

// Copies one item to `dst`, which must not exist: folders with everything in
// them, symbolic links as links. `created` tells whether `dst` itself was
// made (and so is ours to remove on failure).
bool copyItem(const std::string& src, const std::string& dst, bool& created, std::error_code& ec) {
    created = false;
    struct stat st {};
    if (::lstat(src.c_str(), &st) != 0) {
        ec = lastError();
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // The target is copied as written, so a relative link points from its new place.
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(src, link_ec);
        if (link_ec) {
            ec = link_ec;
            return false;
        }
        if (::symlink(target.c_str(), dst.c_str()) != 0) {
            ec = lastError();
            return false;
        }
        created = true;
        return true;
    }
    if (S_ISREG(st.st_mode)) return copyFile(src, dst, created, ec);
    if (!S_ISDIR(st.st_mode)) {
        // Sockets, pipes and devices are refused, and one of them inside a folder fails the whole
        // copy.
        ec = std::make_error_code(std::errc::not_supported);
        return false;
    }
    if (!makePrivateFolder(dst)) {
        ec = lastError();
        return false;
    }
    created = true;
    fs::directory_iterator it(src, ec);
    for (const fs::directory_iterator end{}; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool child_created = false;
        // The first failing child ends the copy. Its `created` flag is not passed on, because
        // copyTree removes the top folder with everything in it.
        if (!copyItem(it->path().string(), dst + "/" + name, child_created, ec)) return false;
    }
    return !ec;
}

bool copyTree(const std::string& src, const std::string& dst, const char* point) {
    std::error_code ec;
    // The link itself is examined, so a dangling link at the destination counts as existing. This
    // refusal is not logged.
    if (fs::symlink_status(dst, ec).type() != fs::file_type::not_found) return false;
    // A folder copied into itself would never end.
    const std::string from = fs::weakly_canonical(src, ec).string();
    const std::string to = fs::weakly_canonical(dst, ec).string();
    // The slash test keeps siblings apart: from "/a/b", the destination "/a/b/c" is refused but
    // "/a/bc" is not.
    if (!ec && to.size() > from.size() && to.compare(0, from.size(), from) == 0 && to[from.size()] == '/') {
        report(point, std::make_error_code(std::errc::invalid_argument));
        return false;
    }
    ec.clear();
    bool created = false;
    if (copyItem(src, dst, created, ec)) return true;
    report(point, ec);
    // Nothing half-copied is left behind.
    std::error_code ignored;
    if (created) fs::remove_all(dst, ignored);
    return false;
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder; "" without either.
std::string baseFolder(const char* variable, const char* under_home) {
    auto trimmed = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/') return trimmed(xdg);
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
        home = env;
    } else {
        // Without a usable HOME, the user database is asked for the home folder.
        passwd entry {};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/') {
            home = found->pw_dir;
        }
    }
    if (home.empty()) return std::string();
    home = trimmed(home);
    // With the root as home, the join below gives "/.cache" rather than "//.cache".
    if (home == "/") home.clear();
    return home + "/" + under_home;
}

std::string applicationFolder(const char* variable, const char* under_home) {
    const std::string base = baseFolder(variable, under_home);
    return base.empty() ? std::string() : base + "/" + kApplicationId;
}

}  // namespace

bool LinuxFileManager::MakeDir(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    // One component at a time, so that each folder made gets the private
    // mode; folders that exist are left as they are.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // For "/a//b" this yields "/a", "/a/" and "/a//b"; the middle one ends in a slash and is
        // skipped.
        const std::string partial = path.substr(0, end);
        if (!partial.empty() && partial.back() != '/' && !makePrivateFolder(partial) && errno != EEXIST) {
            report("MakeDir", lastError());
            return false;
        }
        if (end == std::string::npos) break;
    }
    // EEXIST above is also what a plain file in the way gives, so only this test tells that the
    // path is now a folder.
    return fs::is_directory(path, ec);
}

bool LinuxFileManager::IsPathDir(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Follows links, so a link whose target is missing counts as absent.
bool LinuxFileManager::IsFileExist(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

int64_t LinuxFileManager::GetFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) report("GetFileSize", lastError());
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

int64_t LinuxFileManager::GetFileCreateTime(const std::string& path) { return birthTime(path); }

int64_t LinuxFileManager::GetFileModifyTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

// Takes a folder with all its contents as well as a file; a link is removed without touching its
// target. A path that is not there removes nothing and gives false without a log line.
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
    // Kept at once, since the calls below can overwrite errno.
    const int err = errno;
    if (err == EXDEV) {
        // A rename cannot cross file systems, so the source is deleted only after the copy is
        // complete.
        if (!copyTree(src_path, dst_path, "MoveTheFile")) return false;
        std::error_code ec;
        fs::remove_all(src_path, ec);
        if (ec) report("MoveTheFile", ec);
        // The destination is whole by now, so a source that could not be removed is logged but the
        // move still counts as done.
        return true;
    }
    if (err == EINVAL) {  // a file system without RENAME_NOREPLACE
        std::error_code ec;
        // A plain rename would silently replace an existing file, so the destination is looked at
        // first.
        if (fs::symlink_status(dst_path, ec).type() != fs::file_type::not_found) return false;
        fs::rename(src_path, dst_path, ec);
        if (ec) report("MoveTheFile", ec);
        return !ec;
    }
    // A missing source and a taken destination are ordinary answers and are not logged.
    if (err != ENOENT && err != EEXIST) report("MoveTheFile", std::error_code(err, std::generic_category()));
    return false;
}

bool LinuxFileManager::CopyTheFile(const std::string& src_path, const std::string& dst_path) {
    return copyTree(src_path, dst_path, "CopyTheFile");
}

bool LinuxFileManager::ReplaceTheFile(const std::string& src_path, const std::string& dst_path) {
    struct stat info {};
    // A folder, or a link to one, is never replaced; rename alone would accept an empty folder as
    // the target of another folder.
    if (::stat(dst_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    // The rename swaps the destination in one step. Unlike MoveTheFile there is no copy between
    // file systems: that case is logged and gives false.
    if (::rename(src_path.c_str(), dst_path.c_str()) == 0) return true;
    const int err = errno;
    if (err != ENOENT) report("ReplaceTheFile", std::error_code(err, std::generic_category()));
    return false;
}

std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> LinuxFileManager::ListContensAtPath(
    const std::string& path) {
    std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> out;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return out;  // not there, or not a folder
    try {
        // The increment that takes an error code: the plain one throws when
        // reading the folder fails part-way.
        for (const fs::directory_iterator end{}; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Names starting with a dot are left out, which also hides the temporary file of a
            // running download.
            if (name.empty() || name[0] == '.') continue;
            std::error_code type_ec;
            // Follows links, so a link to a folder is listed as a folder. When the type cannot be
            // read, the entry is listed as a file.
            const bool is_dir = it->is_directory(type_ec);
            const std::string full = it->path().string();
            out.push_back(std::make_shared<LinuxFileInfo>(full, name, is_dir, birthTime(full)));
        }
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    if (ec) {
        report("ListContensAtPath", ec);
        // All or nothing: a listing cut short would look like a folder with fewer files.
        out.clear();
    }
    return out;
}

std::string LinuxFileManager::HomeDir() { return applicationFolder("XDG_DATA_HOME", ".local/share"); }

std::string LinuxFileManager::LogDir() {
    const std::string folder = applicationFolder("XDG_STATE_HOME", ".local/state");
    // An empty base must stay empty, or the result would be "/logs" at the root of the file
    // system.
    return folder.empty() ? std::string() : folder + "/logs";
}

std::string LinuxFileManager::CacheDir() { return applicationFolder("XDG_CACHE_HOME", ".cache"); }

std::string LinuxFileManager::TempDir() {
    // Lies under the data folder, not in the system's shared "/tmp", which is also what an
    // unchecked empty base would produce.
    const std::string folder = HomeDir();
    return folder.empty() ? std::string() : folder + "/tmp";
}

}  // namespace zorvel::platform
