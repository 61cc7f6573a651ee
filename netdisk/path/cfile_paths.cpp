/*
 * Splits and joins drive paths as plain text, and works out where a row's local copy lies in the
 * file cache. A local path is built in steps: the row's partition and dir become a folder, a
 * recorded or newly chosen name is joined to it, and IsPathUnder checks the result against the
 * cache's folder. An empty string is the failure value throughout the local part, so each step
 * tests for it before going on. The disk is consulted only to find an unused name.
 */
#include "netdisk/path/cfile_paths.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/safe_path_component.h"
#include "open_file.h"

namespace wan {

namespace {

// Stops at one character, so "///" becomes "/" and the root stays distinct from an empty path.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool fileExists(const std::string& path) {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    // Without a file manager every file counts as absent, which also ends the search in
    // UniqueLocalFileName at its first candidate.
    return files && files->IsFileExist(path);
}

// Each component of a relative folder reduced to a safe one, joined with
// "/" and ending with "/" ("" for none).
std::string safeRelativeFolder(const std::string& folder) {
    std::string out;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        // Empty components are skipped, so leading and doubled slashes vanish and the result stays
        // relative: "/a//b" gives "a/b/" when both parts are already safe.
        if (end > start) out += SafePathComponent(folder.substr(start, end - start)) + "/";
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string NormalizeNetDiskDirPath(const std::string& path) {
    if (path.empty() || path == "/") return kNetDiskRoot;
    if (path.back() == '/') return path;
    return path + "/";
}

std::string JoinNetDiskPath(const std::string& folder, const std::string& name) {
    // An empty folder means the drive's root, not "no folder". Callers joining local paths must
    // therefore reject an empty folder first, or they would get a path under "/#user/".
    if (folder.empty()) return std::string(kNetDiskRoot) + name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string ParentDirOfNetDiskPath(const std::string& path) {
    const std::string trimmed = withoutTrailingSlashes(path);
    if (trimmed.empty() || trimmed == "/") return "/";
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return "";
    // The slash is kept, so the result is again a folder path that JoinNetDiskPath takes as it is.
    return trimmed.substr(0, slash + 1);
}

std::string NameOfNetDiskPath(const std::string& path) {
    const std::string trimmed = withoutTrailingSlashes(path);
    if (trimmed.empty() || trimmed == "/") return "";
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FileExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return "";
    return name.substr(dot + 1);
}

std::string FileBaseNameOf(const std::string& name) {
    // Cuts at the first dot, whereas FileExtensionOf cuts at the last: "a.tar.gz" has the base "a"
    // and the extension "gz".
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string MtTypeName(zorvel_gen::CFileType type) {
    switch (type) {
        case zorvel_gen::CFileType::kTempFileSpace:
            return "quenrak_mt_tempfilespace";
        case zorvel_gen::CFileType::kDomainSpace:
            return "quenrak_mt_domain_space";
        default:
            return "quenrak_mt_netdisk";
    }
}

// The cast selects the enum overload; without it this function would call itself. Numbers matching
// neither named case get the netdisk name.
std::string MtTypeName(int32_t type) { return MtTypeName(static_cast<zorvel_gen::CFileType>(type)); }

bool IsImageExtension(const std::string& extension) {
    // Built on first use and never destroyed, so it stays usable while other statics are torn down
    // at exit. Entries have no dot, so ".jpg" does not match.
    static const auto* images = new std::set<std::string>{"jpg", "png", "bmp", "jpeg", "ico", "gif"};
    std::string lower = extension;
    zorvel::StringUtils::to_lowercase(lower);
    return images->count(lower) != 0;
}

bool IsPathUnder(const std::string& path, const std::string& base) {
    // An empty path is the failure value of the functions below and must not pass as a valid
    // place.
    if (path.empty() || base.empty()) return false;
    const auto normal = std::filesystem::path(path).lexically_normal();
    const auto root = std::filesystem::path(base).lexically_normal();
    auto p = normal.begin();
    for (auto r = root.begin(); r != root.end(); ++r) {
        // A trailing "/" of the base is an empty last component.
        if (r->empty()) continue;
        // Whole components are compared, so "/c/cache2" is not under "/c/cache" as it would be
        // with a text prefix. Since ".." was folded before, "/c/cache/../x" is compared as "/c/x"
        // and refused.
        if (p == normal.end() || *p != *r) return false;
        ++p;
    }
    // Normalizing leaves ".." at the front of a relative path: with the base "..", the path
    // "../../x" matches the base but still climbs above it.
    return std::none_of(p, normal.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

std::string UniqueLocalFileName(const std::string& folder, const std::string& name) {
    const std::string safe = SafePathComponent(name);
    const std::string base = FileBaseNameOf(safe);
    const std::string extension = FileExtensionOf(safe);
    std::string candidate = safe;
    // The plain name is tried first: with "report.pdf" and "report(1).pdf" present the answer is
    // "report(2).pdf". This only probes and creates nothing.
    for (int n = 1; fileExists(JoinNetDiskPath(folder, candidate)); ++n) {
        candidate = base + "(" + std::to_string(n) + ")" + (extension.empty() ? "" : "." + extension);
    }
    return candidate;
}

std::string LocalFolderOfOpenFile(const OpenFile& row, const std::shared_ptr<zorvel_gen::LocalCache>& cache) {
    if (!cache) return "";
    std::string dir = row.dir();
    zorvel::StringUtils::replace_all_distinct(dir, kNetDiskRoot, "");
    const std::string base = cache->basePath() + "/";
    std::string folder = base;
    if (!row.partition().empty()) folder += SafePathComponent(row.partition()) + "/";
    folder += safeRelativeFolder(dir);
    // With the cache at "/c", partition "p" and dir "/#user/a/b/", parts that are already safe
    // give "/c/p/a/b/".
    return IsPathUnder(folder, base) ? folder : "";
}

std::string LocalPathOfOpenFile(const std::shared_ptr<OpenFile>& row,
                                const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir) {
    if (!row || !cache) return "";
    std::string path;
    if (!preserveDir) {
        // The partition is part of the key, so equal item ids in two partitions get separate keys.
        path = cache->GetCachePath(row->itemId() + "-" + row->partition(), row->name());
    } else {
        if (row->localFilePath().empty()) return "";
        const std::string folder = LocalFolderOfOpenFile(*row, cache);
        if (folder.empty()) return "";
        // localFilePath is treated as a single name inside the folder, not as a path of its own.
        path = JoinNetDiskPath(folder, SafePathComponent(row->localFilePath()));
    }
    return IsPathUnder(path, cache->basePath()) ? path : "";
}

std::string TargetLocalPathOfOpenFile(const std::shared_ptr<OpenFile>& row,
                                      const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir,
                                      std::string& chosenName) {
    if (!row || !cache) return "";
    // A recorded name is reused, so a repeated transfer goes to the same place. chosenName is left
    // untouched on this way.
    if (!preserveDir || !row->localFilePath().empty()) return LocalPathOfOpenFile(row, cache, preserveDir);
    const std::string folder = LocalFolderOfOpenFile(*row, cache);
    if (folder.empty()) return "";
    // Until this name is in the row's localFilePath, LocalPathOfOpenFile answers "" for the row
    // and another call here chooses afresh. It is set even when the check below fails, so test the
    // returned path first.
    chosenName = UniqueLocalFileName(folder, row->name());
    const std::string path = JoinNetDiskPath(folder, chosenName);
    return IsPathUnder(path, cache->basePath()) ? path : "";
}

}  // namespace wan
