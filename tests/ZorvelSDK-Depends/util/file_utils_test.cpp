/*
 * Exercises FileUtils on real files: path texts, chunked and whole reads, writes that replace a
 * file completely or leave the old one alone, the per-user temporary folder, and the cleaning of
 * outside names. File tests prepare content with put() and read it back with fileUtilsSlurp(), so
 * their checks do not rest on the functions under test. The TmpPath tests depend on the
 * process-wide file manager, whose temporary folder can outlive a test; they use folder names of
 * their own or swap the manager for a scope.
 */
#include "ZorvelSDK-Depends/common/util/file_utils.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "tests/support/forwarding_file_manager.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zorvel::FileUtils;

// A file that cannot be opened also gives an empty string, so comparing with "" does not prove
// that the file exists.
std::string fileUtilsSlurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The seed fixes the bytes, so a failing run can be repeated with the same content.
std::string fileUtilsRandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(byte(gen));
    return out;
}

// lstat looks at the path itself, so a symbolic link is not followed. The mask 07777 keeps the
// setuid, setgid and sticky bits beside the nine permission bits, which lets a test compare with
// 01777.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Names in a folder: a failed write must leave no temporary file behind.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // directory_iterator promises no order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes file permissions bind the calling thread even when it runs as root,
// by dropping the capabilities that override them (capabilities are per
// thread, so nothing else in the process is affected).
class ScopedPermissionChecks {
public:
    ScopedPermissionChecks() {
        // An ordinary user is bound by permissions already, so nothing is changed and the
        // destructor has nothing to undo.
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        // Pid 0 means the calling thread.
        header_.pid = 0;
        // Version 3 passes the capabilities as two 32-bit halves, hence the arrays of two. If the
        // read fails, active_ stays false.
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Only the effective set loses the two bits. They stay in the permitted set, which is what
        // allows the destructor to raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
        restore_ = active_;
    }
    ~ScopedPermissionChecks() {
        if (restore_) ::syscall(SYS_capset, &header_, saved_);
    }
    // False when the capabilities could not be read or lowered. A test must then skip, because
    // root's write would succeed whatever the folder's mode.
    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
    // Set only after the reduced set was installed, so saved_ is written back only when it was
    // really replaced.
    bool restore_ = false;
};

// ---- path texts -----------------------------------------------------------

TEST(FileUtilsPaths, SplittingAndJoining) {
    const struct {
        std::string path, name, dir, extension;
    } cases[] = {
        {"/a/b.txt", "b.txt", "/a/", "txt"},
        {"dir/", "", "dir/", ""},
        {"name", "name", "", ""},
        {"/x", "x", "/", ""},
        {"/a.b/c", "c", "/a.b/", "b/c"},  // the dot search does not stop at a separator
        {"archive.tar.gz", "archive.tar.gz", "", "gz"},
        {"name.", "name.", "", ""},
        {"", "", "", ""},
    };
    // Name and folder are cut right after the last '/', so folder plus name gives the path again:
    // "/a/b.txt" is "/a/" and "b.txt", and "dir/" has an empty name.
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::fileNameFromfilePath(c.path), c.name) << c.path;
        EXPECT_EQ(FileUtils::lastPathComponent(c.path), c.name) << c.path;
        EXPECT_EQ(FileUtils::fileDirFromFilePath(c.path), c.dir) << c.path;
        EXPECT_EQ(FileUtils::fileExtensionFromFilePath(c.path), c.extension) << c.path;
    }

    // A separator is put in only after a non-empty folder that does not end in one. The component
    // is taken as it is, so its own leading separator doubles.
    EXPECT_EQ(FileUtils::pathAppendPathComponent("/a/", "b"), "/a/b");
    EXPECT_EQ(FileUtils::pathAppendPathComponent("/a", "b"), "/a/b");
    EXPECT_EQ(FileUtils::pathAppendPathComponent("/a", "/b"), "/a//b");
    EXPECT_EQ(FileUtils::pathAppendPathComponent("", "b"), "b");
    EXPECT_EQ(FileUtils::PATH_SEPERATOR, "/");
    EXPECT_EQ(FileUtils::mimeTypeFromFileExtension("pdf"), "");
}

TEST(FileUtilsPaths, FormalizePath) {
    const struct {
        std::string in;
        bool add;
        std::string out;
    } cases[] = {
        {"a\\b", true, "a/b/"}, {"", true, ""},        {"a/", true, "a/"},
        {"a\\b", false, "a/b"}, {"\\", false, "/"},    {"a", true, "a/"},
    };
    // formalizePath changes its argument in place, so each row works on a copy. Backslashes become
    // '/', and with add set a final '/' follows unless the path is empty or already ends in one.
    for (const auto& c : cases) {
        std::string path = c.in;
        FileUtils::formalizePath(path, c.add);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST(FileUtilsPaths, FileDisplaySize) {
    const struct {
        int64_t size;
        std::string text;
    } cases[] = {
        {0, "0.KB"},
        {1, "1.KB"},
        {1023, "1.KB"},
        {-5, "1.KB"},
        {INT64_MIN, "1.KB"},
        {1024, "1KB"},
        {1536, "1.5KB"},
        {1048575, "1024KB"},  // 1023.999 KB, six significant digits
        {1048576, "1MB"},
        {123456789, "117.738MB"},
        {int64_t{1} << 50, "1PB"},
        {(int64_t{1} << 60) - (int64_t{1} << 40), "1024PB"},  // 1023.999999 PB
        {int64_t{1} << 60, ""},  // 1024 PB has no unit
        {INT64_MAX, ""},
    };
    // Sizes from 1 to 1023 and negative ones show as "1.KB"; from 1024 on the size is divided down
    // to the largest fitting unit and printed with six significant digits. 123456789 / 1048576 is
    // 117.7376, shown as "117.738MB". The unit is chosen before rounding, which is why 1048575
    // reads "1024KB" and not "1MB".
    for (const auto& c : cases) EXPECT_EQ(FileUtils::fileDisplaySize(c.size), c.text) << c.size;
}

// ---- reading --------------------------------------------------------------

TEST(FileUtilsRead, ChunksCoverTheFileExactly) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("data.bin");
    const std::string bytes = fileUtilsRandomBytes(1000000, 3);
    put(path, bytes);

    // The index counts chunks, so reading starts at index * size: chunk 1 of 524288 bytes starts
    // at 524288 and gets the remaining 1000000 - 524288 = 475712 bytes. A size beyond the end of
    // the file gets what is there.
    const struct {
        int64_t index, size, count;
    } cases[] = {
        {0, 524288, 524288},
        {1, 524288, 475712},
        {2, 524288, 0},
        {INT64_MAX, 524288, 0},  // an offset that would overflow
        {3, INT64_MAX / 2, 0},
        {-1, 524288, 0},
        {0, 0, 0},
        {0, -1, 0},
        {999, 1000, 1000},
        {1000, 1000, 0},  // starts exactly at the end
        {0, int64_t{1} << 40, 1000000},
        {0, INT64_MAX, 1000000},
    };
    for (const auto& c : cases) {
        // Starts filled, so the size check also proves that old content is cleared when nothing is
        // read.
        std::string out = "stale";
        EXPECT_EQ(FileUtils::readChunkFromFile(path, c.index, out, c.size), c.count) << c.index << "/" << c.size;
        ASSERT_EQ(static_cast<int64_t>(out.size()), c.count);
        if (c.count > 0) {
            // The product is formed only for rows that return data; for the INT64_MAX index it
            // would overflow in the test itself.
            EXPECT_EQ(out, bytes.substr(static_cast<size_t>(c.index * c.size), static_cast<size_t>(c.count)));
        }
    }

    // A folder is treated like a missing file: count 0 and an emptied output.
    for (const std::string& unreadable : {dir.file("missing"), dir.path()}) {
        std::string out = "stale";
        EXPECT_EQ(FileUtils::readChunkFromFile(unreadable, 0, out, 16), 0) << unreadable;
        EXPECT_TRUE(out.empty());
    }
}

TEST(FileUtilsRead, WholeFile) {
    quenrak::test::TempDir dir;
    const std::string bytes = fileUtilsRandomBytes(70000, 4);
    put(dir.file("data.bin"), bytes);
    put(dir.file("empty"), "");

    // Neither null nor a usable address, so the checks can tell that readFile set the pointer
    // itself.
    char* buffer = reinterpret_cast<char*>(1);
    ASSERT_EQ(FileUtils::readFile(dir.file("data.bin"), &buffer), static_cast<int64_t>(bytes.size()));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
    // The buffer belongs to the caller and is released with delete[].
    delete[] buffer;

    // Empty, missing and unreadable paths look alike to the caller: the result is 0 and the
    // pointer is null, so there is nothing to release.
    for (const std::string& path : {dir.file("empty"), dir.file("missing"), dir.path()}) {
        buffer = reinterpret_cast<char*>(1);
        EXPECT_EQ(FileUtils::readFile(path, &buffer), 0) << path;
        EXPECT_EQ(buffer, nullptr) << path;
    }
    EXPECT_EQ(FileUtils::readFile(dir.file("data.bin"), nullptr), 0);
}

// ---- writing --------------------------------------------------------------

TEST(FileUtilsWrite, CreatesAndReplacesPrivately) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("prefs.json");
    const std::string first = fileUtilsRandomBytes(5000, 5);
    ASSERT_EQ(FileUtils::writeFile(first.data(), static_cast<int64_t>(first.size()), path), 0);
    EXPECT_EQ(fileUtilsSlurp(path), first);
    // The file did not exist before, so this mode comes from writeFile: read and write for the
    // owner, nothing for others.
    EXPECT_EQ(modeOf(path), 0600u);

    ASSERT_EQ(FileUtils::writeFile("short", 5, path), 0);
    EXPECT_EQ(fileUtilsSlurp(path), "short") << "nothing of the longer old content remains";

    // A null buffer is accepted together with size 0 and leaves an empty file; with a size above 0
    // it is rejected, as the next test shows.
    ASSERT_EQ(FileUtils::writeFile(nullptr, 0, path), 0);
    EXPECT_EQ(fileUtilsSlurp(path), "");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"prefs.json"});
}

TEST(FileUtilsWrite, RejectedRequestsWriteNothing) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("kept");
    put(path, "old");
    // The rejected cases in turn: data missing for a positive size, a negative size, a path
    // without a file name, a missing folder, and a regular file used as a folder.
    EXPECT_EQ(FileUtils::writeFile(nullptr, 3, path), -1);
    EXPECT_EQ(FileUtils::writeFile("abc", -1, path), -1);
    EXPECT_EQ(FileUtils::writeFile("abc", 3, dir.path() + "/"), -1);
    EXPECT_EQ(FileUtils::writeFile("abc", 3, dir.file("no-such-folder/x")), -1);
    EXPECT_EQ(FileUtils::writeFile("abc", 3, path + "/below-a-file"), -1);
    EXPECT_EQ(fileUtilsSlurp(path), "old");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"kept"});
}

TEST(FileUtilsWrite, UnwritableFolderReportsFailureAndKeepsTheOldFile) {
    quenrak::test::TempDir dir;
    const std::string folder = dir.file("ro");
    fs::create_directory(folder);
    const std::string path = folder + "/draft.eml";
    put(path, "previous draft");
    // Mode 0500 lets the owner list and enter the folder but not create, rename or remove entries.
    // The draft keeps its own mode, so the failure expected below comes from the folder and not
    // from the file.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    {
        // Ends with this block, so the capabilities are back before the folder's mode is restored.
        ScopedPermissionChecks checks;
        // The mode is restored before skipping too, so that the folder can be cleaned up.
        if (!checks.active()) {
            ::chmod(folder.c_str(), 0700);
            GTEST_SKIP() << "cannot drop the capability that overrides file permissions";
        }
        EXPECT_EQ(FileUtils::writeFile("new", 3, path), -1);
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(fileUtilsSlurp(path), "previous draft");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"draft.eml"});
}

// A write cut off half-way (here by the file-size limit, which binds root
// too) must not cost the previous content.
TEST(FileUtilsWrite, InterruptedWriteLeavesTheOldFileWhole) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("backup.eml");
    const std::string old = fileUtilsRandomBytes(2000, 6);
    put(path, old);
    const std::string big = fileUtilsRandomBytes(1 << 20, 7);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write call fails with an error instead, and writeFile gets to report it.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since an ordinary process may raise that one again. 64 KiB
    // lies between the 2000 old bytes and the 1 MiB of new ones, so the write starts well and is
    // then cut off. Limit and signal handling apply to the whole process and are put back before
    // the result is checked.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = FileUtils::writeFile(big.data(), static_cast<int64_t>(big.size()), path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(fileUtilsSlurp(path), old);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"backup.eml"});
}

TEST(FileUtilsWrite, FolderAtThePathIsNotReplaced) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("busy");
    fs::create_directory(path);
    // The entry makes the folder non-empty and shows afterwards that its content survived.
    put(path + "/inside", "x");
    EXPECT_EQ(FileUtils::writeFile("abc", 3, path), -1);
    EXPECT_EQ(fileUtilsSlurp(path + "/inside"), "x");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"busy"});
}

TEST(FileUtilsWrite, SymbolicLinkAtThePathDoesNotRedirectTheWrite) {
    quenrak::test::TempDir dir;
    const std::string elsewhere = dir.file("elsewhere");
    put(elsewhere, "not yours");
    const std::string path = dir.file("prefs");
    fs::create_symlink(elsewhere, path);
    // The link itself gives way to a regular file. Opening the path for plain writing would follow
    // the link and overwrite its target.
    ASSERT_EQ(FileUtils::writeFile("mine", 4, path), 0);
    EXPECT_EQ(fileUtilsSlurp(elsewhere), "not yours");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fileUtilsSlurp(path), "mine");
}

TEST(FileUtilsMisc, RemoveFileRemovesNothing) {
    quenrak::test::TempDir dir;
    put(dir.file("f"), "x");
    // The file exists and lies in a writable folder, so neither a missing path nor permissions
    // explain the -1.
    EXPECT_EQ(FileUtils::removeFile(dir.file("f")), -1);
    EXPECT_TRUE(fs::exists(dir.file("f")));
}

// ---- the per-user temporary folder ----------------------------------------

class TmpPath : public ::testing::Test {
protected:
    // Asks the file manager anew on each call, so the answer follows a manager swapped in by
    // ScopedTempDirAt.
    static std::string tempDir() {
        return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager->TempDir();
    }
};

TEST_F(TmpPath, SameKeySamePathInAPrivateFolder) {
    const std::string a = FileUtils::tmpPath("tmp-same", "https://host/a?x=1");
    // The file name is the MD5 text of the key, so the slashes and the question mark of a URL do
    // not reach the path, and equal keys meet at the same file.
    EXPECT_EQ(a, tempDir() + "/tmp-same/" + zorvel::StringUtils::md5("https://host/a?x=1"));
    EXPECT_EQ(FileUtils::tmpPath("tmp-same", "https://host/a?x=1"), a);
    EXPECT_NE(FileUtils::tmpPath("tmp-same", "https://host/b"), a);
    EXPECT_NE(fs::path(a).parent_path(), fs::path("/tmp/tmp-same")) << "not in the shared system folder";

    EXPECT_EQ(modeOf(tempDir()), 0700u);
    EXPECT_EQ(modeOf(tempDir() + "/tmp-same"), 0700u);
    // The path can be written at once because tmpPath has already created the folder above it;
    // writeFile does not create missing folders.
    ASSERT_EQ(FileUtils::writeFile("cached", 6, a), 0);
    EXPECT_EQ(fileUtilsSlurp(a), "cached");

    // Without a folder name the path lies in the temporary folder itself.
    EXPECT_EQ(FileUtils::tmpPath("", "k"), tempDir() + "/" + zorvel::StringUtils::md5("k"));
}

TEST_F(TmpPath, TheFolderNameBecomesOneComponentRightInsideTheTemporaryFolder) {
    // Separators and control characters become '_', and so does a leading dot: ".." turns into
    // "_.", which no longer means the parent folder. Dots further on stay, because without
    // separators they cannot climb.
    const struct {
        std::string name, folder;
    } rows[] = {
        {"outer/inner", "outer_inner"},
        {"..", "_."},
        {"../../escape", "_._.._escape"},
        {"/absolute", "_absolute"},
        {std::string("nul\0x", 5), "nul_x"},
        {"line\nfeed", "line_feed"},
    };
    for (const auto& row : rows) {
        const std::string path = FileUtils::tmpPath(row.name, "k");
        EXPECT_EQ(path, tempDir() + "/" + row.folder + "/" + zorvel::StringUtils::md5("k")) << row.name;
        EXPECT_EQ(modeOf(tempDir() + "/" + row.folder), 0700u) << row.name;
    }
}

// The real file manager with another temporary folder.
class TempDirAt final : public quenrak::test::ForwardingFileManager {
public:
    TempDirAt(std::shared_ptr<zorvel_gen::PlatformFileManager> real, std::string temp)
        : ForwardingFileManager(std::move(real)), temp_(std::move(temp)) {}
    std::string TempDir() override { return temp_; }

private:
    const std::string temp_;
};

// Swaps the file manager in the shared holder and puts the former one back at the end of the
// scope. Everything that uses the holder sees the swap meanwhile, and nested scopes must end in
// reverse order, since each restores the manager it found.
class ScopedTempDirAt {
public:
    explicit ScopedTempDirAt(const std::string& temp)
        : holder_(zorvel::GlobalNativeImpHolder::sharedInstance()), real_(holder_->file_manager) {
        holder_->file_manager = std::make_shared<TempDirAt>(real_, temp);
    }
    ~ScopedTempDirAt() { holder_->file_manager = real_; }

private:
    // Must stay declared before real_, whose initialiser reads the manager through holder_.
    const std::shared_ptr<zorvel::GlobalNativeImpHolder> holder_;
    const std::shared_ptr<zorvel_gen::PlatformFileManager> real_;
};

TEST_F(TmpPath, FoldersAboveTheTemporaryFolderAndSharedFoldersKeepTheirMode) {
    quenrak::test::TempDir dir;
    // Fixes what mkdir leaves of the requested modes: with 022, 0755 stays 0755. The mask belongs
    // to the process and is restored at the end.
    const mode_t old_mask = ::umask(022);
    ASSERT_EQ(::mkdir(dir.file("home").c_str(), 0755), 0);
    {
        // A missing temporary folder is made private; what lies above it is not touched.
        ScopedTempDirAt temp(dir.file("home/new/tmp"));
        // Both home/new and home/new/tmp are missing here, so tmpPath has to create more than one
        // level.
        EXPECT_FALSE(FileUtils::tmpPath("d", "k").empty());
        EXPECT_EQ(modeOf(dir.file("home")), 0755u);
        EXPECT_EQ(modeOf(dir.file("home/new/tmp")), 0700u);
        EXPECT_EQ(modeOf(dir.file("home/new/tmp/d")), 0700u);
    }
    {
        // A folder users share, as /tmp is, is never taken over.
        ASSERT_EQ(::mkdir(dir.file("shared").c_str(), 0777), 0);
        // mkdir's 0777 is cut to 0755 by the mask, so the open mode and the sticky bit need a
        // chmod of their own.
        ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
        ScopedTempDirAt temp(dir.file("shared"));
        // An empty path is how tmpPath refuses; callers have to check for it before using the
        // result.
        EXPECT_EQ(FileUtils::tmpPath("d", "k"), "");
        EXPECT_EQ(modeOf(dir.file("shared")), 01777u);
        EXPECT_FALSE(fs::exists(dir.file("shared/d")));
    }
    ::umask(old_mask);
}

TEST_F(TmpPath, OpenFolderIsMadePrivate) {
    FileUtils::tmpPath("tmp-open", "k");
    const std::string folder = tempDir() + "/tmp-open";
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // A too open folder below the temporary one is tightened and used, unlike a shared temporary
    // folder, which is refused with its mode left alone.
    EXPECT_FALSE(FileUtils::tmpPath("tmp-open", "k").empty());
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(TmpPath, PlantedFoldersAreRefused) {
    FileUtils::tmpPath("tmp-setup", "k");  // creates the temporary folder itself
    // What an earlier run of the test in this process planted.
    for (const char* planted : {"/tmp-link", "/tmp-file", "/tmp-foreign"}) fs::remove_all(tempDir() + planted);
    quenrak::test::TempDir other;
    // The link leads to an existing folder of the same user, so a check that followed it would
    // find nothing unusual about the owner.
    fs::create_symlink(other.path(), tempDir() + "/tmp-link");
    EXPECT_EQ(FileUtils::tmpPath("tmp-link", "k"), "");

    put(tempDir() + "/tmp-file", "x");
    EXPECT_EQ(FileUtils::tmpPath("tmp-file", "k"), "");

    // Handing a folder to another user takes root, so this part runs only then. The mode is
    // already 0700, which leaves the foreign owner as the reason for the refusal.
    if (::geteuid() == 0) {
        const std::string foreign = tempDir() + "/tmp-foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(FileUtils::tmpPath("tmp-foreign", "k"), "");
    }
}

// ---- names from outside as one path component ---------------------------

TEST(SafePathComponent, OutsideNamesBecomeOneHarmlessComponent) {
    const std::string continuation(300, '\x80');
    const struct {
        std::string in, out;
    } rows[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {"..", "_."},
        {".", "_"},
        {"", "_"},
        {"a/b\\c", "a_b_c"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"tab\there\x7f", "tab_here_"},
        {".hidden", "_hidden"},
        {"报告.docx", "报告.docx"},
        // Bytes that are no UTF-8 at all are still cut, not dropped.
        {continuation, continuation.substr(0, 255)},
        {continuation + ".txt", continuation.substr(0, 251) + ".txt"},
        {"." + continuation, "_" + continuation.substr(0, 254)},
    };
    // Results are cut to 255 bytes, and the extension survives the cut: 300 bytes plus ".txt" keep
    // 251 + 4 = 255. A replaced leading dot counts as well, so "." plus 300 bytes gives 1 + 254.
    for (const auto& row : rows) EXPECT_EQ(FileUtils::safePathComponent(row.in), row.out) << row.in;
}

TEST(SafePathComponent, AnyBytesGiveANonEmptyNameThatStaysInItsFolder) {
    std::vector<std::string> inputs;
    // The lengths sit on both sides of the 255-byte limit, and the fill bytes are dots,
    // separators, zeros, UTF-8 continuation bytes and a lead byte without its followers.
    for (size_t n : {1u, 2u, 254u, 255u, 256u, 300u, 1000u}) {
        for (char fill : {'.', '/', '\0', '\x80', '\xbf', '\xe6'}) {
            inputs.emplace_back(n, fill);
            inputs.push_back(std::string(n, fill) + ".pdf");
            inputs.push_back("." + std::string(n, fill));
        }
    }
    // The seed also sets the length, from 0 bytes for the empty name up to 199 * 3 = 597.
    for (uint32_t seed = 0; seed < 200; ++seed) inputs.push_back(fileUtilsRandomBytes(seed * 3, seed));
    for (const auto& in : inputs) {
        const std::string out = FileUtils::safePathComponent(in);
        ASSERT_FALSE(out.empty()) << in.size();
        EXPECT_LE(out.size(), 255u);
        // Without a leading dot the name can be neither "." nor ".." nor a hidden file.
        EXPECT_NE(out[0], '.');
        EXPECT_EQ(out.find('/'), std::string::npos);
        // The type must be unsigned: where char is signed, bytes from 0x80 on would be negative
        // and fail the lower bound.
        for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
        // A second pass must change nothing, so a name may be cleaned at several places and still
        // lead to the same file.
        EXPECT_EQ(FileUtils::safePathComponent(out), out) << "a safe name stays as it is";
    }
}

}  // namespace
