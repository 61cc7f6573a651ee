/*
 * Checks the Linux file manager against real files in temporary folders: queries, moves, copies,
 * deletes, listings, file modes and the application's own folders. Most tests reach the manager
 * through fm(), which takes it from the process-wide holder, so something must have been injected
 * there before they run. Some tests change state of the whole process, namely environment
 * variables, the umask and a counter that makes folder reading fail, and put it back before they
 * end. The program also defines readdir and readdir64 itself; they pass calls on to the C library
 * unless that counter is armed.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/linux_file_manager.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace {

std::shared_ptr<zorvel_gen::PlatformFileManager> fm() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
}

// The stream is a temporary and closes at the end of the statement, so the file is complete when
// the manager looks at it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A file that cannot be opened reads as "", the same as an empty one. Comparing with a non-empty
// text therefore also proves that the file exists.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileManager, ExistenceDirectoriesAndSizes) {
    quenrak::test::TempDir dir;
    const auto file = dir.file("a.txt");
    writeText(file, "hello");
    EXPECT_TRUE(fm()->IsFileExist(file));
    EXPECT_FALSE(fm()->IsPathDir(file));
    EXPECT_TRUE(fm()->IsPathDir(dir.path()));
    EXPECT_FALSE(fm()->IsPathDir(dir.file("missing")));
    EXPECT_FALSE(fm()->IsFileExist(dir.file("missing")));
    EXPECT_EQ(fm()->GetFileSize(file), 5);
    // A missing file has size 0, just like an empty one, so a caller has to use IsFileExist to
    // tell them apart.
    EXPECT_EQ(fm()->GetFileSize(dir.file("missing")), 0);
    EXPECT_GT(fm()->GetFileModifyTime(file), 1600000000);
    EXPECT_EQ(fm()->GetFileModifyTime(dir.file("missing")), 0);

    EXPECT_TRUE(fm()->MakeDir(dir.file("x/y/z")));
    EXPECT_TRUE(fm()->MakeDir(dir.file("x/y/z")));  // already there
    EXPECT_FALSE(fm()->MakeDir(file + "/sub"));     // under a file
}

TEST(FileManager, MoveAndCopyNeverReplaceAnExistingDestination) {
    quenrak::test::TempDir dir;
    const auto a = dir.file("a"), b = dir.file("b");
    writeText(a, "A");
    writeText(b, "B");
    // Both calls are refused before the contents are compared: the source must survive a failed
    // move, and the destination must not be overwritten by either call.
    EXPECT_FALSE(fm()->MoveTheFile(a, b));
    EXPECT_FALSE(fm()->CopyTheFile(a, b));
    EXPECT_EQ(readText(a), "A");
    EXPECT_EQ(readText(b), "B");

    EXPECT_TRUE(fm()->MoveTheFile(a, dir.file("c")));
    EXPECT_FALSE(fm()->IsFileExist(a));
    EXPECT_EQ(readText(dir.file("c")), "A");
    EXPECT_FALSE(fm()->MoveTheFile(dir.file("missing"), dir.file("d")));
}

TEST(FileManager, CopiesAndDeletesWholeTrees) {
    quenrak::test::TempDir dir;
    ASSERT_TRUE(fm()->MakeDir(dir.file("tree/sub")));
    writeText(dir.file("tree/sub/f"), "deep");
    EXPECT_TRUE(fm()->CopyTheFile(dir.file("tree"), dir.file("copy")));
    EXPECT_EQ(readText(dir.file("copy/sub/f")), "deep");
    EXPECT_TRUE(fm()->DeleteDirectory(dir.file("copy")));
    EXPECT_FALSE(fm()->IsFileExist(dir.file("copy")));
    // DeleteTheFile also takes a folder and removes it with its content. The second call finds
    // nothing and reports false.
    EXPECT_TRUE(fm()->DeleteTheFile(dir.file("tree")));
    EXPECT_FALSE(fm()->DeleteTheFile(dir.file("tree")));  // nothing left to remove
}

TEST(FileManager, ListingLeavesOutHiddenEntries) {
    quenrak::test::TempDir dir;
    writeText(dir.file("mail.eml"), "x");
    writeText(dir.file(".hidden"), "x");
    writeText(dir.file("archive.tar.gz"), "xyz");
    writeText(dir.file("noext"), "x");
    ASSERT_TRUE(fm()->MakeDir(dir.file("folder")));

    auto entries = fm()->ListContensAtPath(dir.path());
    std::vector<std::tuple<std::string, std::string, bool, int64_t>> got;
    for (auto& e : entries) {
        // The size of a folder depends on the file system, so it is replaced by 0 here and only
        // real files have their size compared.
        got.emplace_back(e->diplay_name(), e->extension(), e->is_dir(), e->is_dir() ? 0 : e->file_size());
        EXPECT_EQ(e->path(), dir.file(e->diplay_name()));
    }
    // Folder entries come in no fixed order, so they are sorted by name before the comparison.
    std::sort(got.begin(), got.end());
    // The extension is what follows the last dot, without the dot: "archive.tar.gz" gives "gz". A
    // name without a dot and a folder give "".
    const std::vector<std::tuple<std::string, std::string, bool, int64_t>> expected = {
        {"archive.tar.gz", "gz", false, 3}, {"folder", "", true, 0}, {"mail.eml", "eml", false, 1},
        {"noext", "", false, 1}};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fm()->ListContensAtPath(dir.file("missing")).empty());
}

// Sets environment variables for one scope (nullptr unsets) and puts the
// old values back.
class ScopedEnvironment {
public:
    // The old value is copied before the change, as the pointer from getenv may no longer hold
    // after setenv. An empty optional means the variable was unset, which differs from being set
    // to "".
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // Goes backwards so that a name set twice gets its first value back: with HOME going from
        // "/h" to "/a" to "/b", the saved values are "/h" and "/a", and "/h" is restored last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FileManager, ApplicationFoldersLiveInTheXdgBaseFoldersUnderTheApplicationsId) {
    const std::string id = zorvel::platform::kApplicationId;
    struct Case {
        const char* data;
        const char* state;
        const char* cache;
        const char* home;
        std::string home_dir, log_dir, cache_dir;
    };
    // The first row has absolute values, so HOME plays no part. "/x/cache/" and "/h/" end in a
    // slash and must not lead to a double one. An empty value, as for the state folder in the last
    // row, counts as unset.
    const std::vector<Case> cases = {
        {"/x/data", "/x/state", "/x/cache/", "/h", "/x/data/" + id, "/x/state/" + id + "/logs", "/x/cache/" + id},
        // Unset: the defaults under $HOME.
        {nullptr, nullptr, nullptr, "/h", "/h/.local/share/" + id, "/h/.local/state/" + id + "/logs",
         "/h/.cache/" + id},
        // Relative values are not paths the XDG rules accept.
        {"data", "", "cache", "/h/", "/h/.local/share/" + id, "/h/.local/state/" + id + "/logs", "/h/.cache/" + id},
    };
    // Created before the variables are set and used for all cases, so the manager has to read the
    // environment on each call and not remember it from its construction.
    zorvel::platform::LinuxFileManager manager;
    for (const auto& c : cases) {
        // Lives for one round of the loop, so the original variables are back before the next case
        // and before the checks after the loop.
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", c.data);
        env.set("XDG_STATE_HOME", c.state);
        env.set("XDG_CACHE_HOME", c.cache);
        env.set("HOME", c.home);
        EXPECT_EQ(manager.HomeDir(), c.home_dir);
        EXPECT_EQ(manager.LogDir(), c.log_dir);
        EXPECT_EQ(manager.CacheDir(), c.cache_dir);
        // Temporary files stay in the application's own folder.
        EXPECT_EQ(manager.TempDir(), c.home_dir + "/tmp");
    }
    // The injected manager is this one, over the test run's folders.
    EXPECT_EQ(fm()->HomeDir(), std::string(std::getenv("XDG_DATA_HOME")) + "/" + id);
    // Needs XDG_DATA_HOME to be set for the test run, because a std::string cannot be made from a
    // null pointer.
    EXPECT_EQ(fm()->TempDir(), std::string(std::getenv("XDG_DATA_HOME")) + "/" + id + "/tmp");
}

// lstat looks at a link itself and not at its target. The mask keeps the setuid, setgid and sticky
// bits, so an unexpected one of these also fails the comparison.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask belongs to the whole process. umask() returns the previous mask when it sets a new
// one, which is the value the destructor puts back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(FileManager, WhatItMakesIsPrivateWhateverTheUmask) {
    quenrak::test::TempDir dir;
    // With this mask, default modes would end as 0777 & ~022 = 0755 for folders and 0666 & ~022 =
    // 0644 for files. Finding 0700 and 0600 thus proves that the manager asks for private modes
    // itself.
    ScopedUmask mask(022);
    ASSERT_EQ(::mkdir(dir.file("shared").c_str(), 0755), 0);

    ASSERT_TRUE(fm()->MakeDir(dir.file("shared/a/b")));
    EXPECT_EQ(modeOf(dir.file("shared")), 0755u) << "folders that exist keep their mode";
    EXPECT_EQ(modeOf(dir.file("shared/a")), 0700u);
    EXPECT_EQ(modeOf(dir.file("shared/a/b")), 0700u);

    writeText(dir.file("open.txt"), "hello");
    // Sets the source's mode explicitly, so that 0600 on the copy shows that the mode is not taken
    // over from the source.
    ASSERT_EQ(::chmod(dir.file("open.txt").c_str(), 0644), 0);
    ASSERT_TRUE(fm()->CopyTheFile(dir.file("open.txt"), dir.file("copy.txt")));
    EXPECT_EQ(modeOf(dir.file("copy.txt")), 0600u);
    EXPECT_EQ(readText(dir.file("copy.txt")), "hello");

    ASSERT_EQ(::mkdir(dir.file("tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("tree/sub").c_str(), 0777), 0);
    writeText(dir.file("tree/sub/f"), "deep");
    // chmod is not subject to the umask, so the file really gets 0666, a wider mode than creating
    // it would have given.
    ASSERT_EQ(::chmod(dir.file("tree/sub/f").c_str(), 0666), 0);
    // The target is relative to the link's own folder. In the copied tree the link therefore leads
    // to the copied "sub/f", and reading through it gives "deep".
    ASSERT_EQ(::symlink("sub/f", dir.file("tree/link").c_str()), 0);
    ASSERT_TRUE(fm()->CopyTheFile(dir.file("tree"), dir.file("tree-copy")));
    EXPECT_EQ(modeOf(dir.file("tree-copy")), 0700u);
    EXPECT_EQ(modeOf(dir.file("tree-copy/sub")), 0700u);
    EXPECT_EQ(modeOf(dir.file("tree-copy/sub/f")), 0600u);
    EXPECT_EQ(readText(dir.file("tree-copy/sub/f")), "deep");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("tree-copy/link")));
    EXPECT_EQ(readText(dir.file("tree-copy/link")), "deep");

    // A folder copied into itself fails and leaves nothing behind.
    EXPECT_FALSE(fm()->CopyTheFile(dir.file("tree"), dir.file("tree/sub/again")));
    EXPECT_FALSE(fm()->IsFileExist(dir.file("tree/sub/again")));
}

// Reading a folder can fail part-way (an I/O error, a folder removed while it
// is read). The test program stands in for the C library's readdir, so that
// the failure can be made to happen at a chosen entry.
std::atomic<int> g_readdir_calls_until_failure{-1};

// A negative counter means off. A counter of n lets n calls through and fails the next one:
// starting at 4, the calls see 4, 3, 2, 1 and 0, so the fifth fails. That call leaves the counter
// at -1, which switches the failure off again.
template <class Entry>
Entry* readdirOrFail(DIR* dir, const char* name) {
    using Next = Entry* (*)(DIR*);
    // RTLD_NEXT finds the definition that comes after this program's own, which is the real one.
    // Calling readdir by its name would end up here again. Each entry type has its own
    // instantiation, so each keeps its own pointer.
    static const auto next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, name));
    // fetch_sub returns the value before the subtraction. Checking the sign first keeps a counter
    // that is off from being counted down further.
    if (g_readdir_calls_until_failure.load() >= 0 && g_readdir_calls_until_failure.fetch_sub(1) == 0) {
        // readdir returns null at the normal end of a folder too. Only errno tells the caller that
        // this is an error.
        errno = EIO;
        return nullptr;
    }
    return next(dir);
}

}  // namespace

// Visible, so that they stand in for the C library's in every library of the
// process (this project builds with hidden visibility).
extern "C" __attribute__((visibility("default"))) struct dirent* readdir(DIR* dir) {
    return readdirOrFail<struct dirent>(dir, "readdir");
}
// Code built for 64-bit file offsets calls this name instead of readdir, so both have to be
// replaced to catch the manager's reads.
extern "C" __attribute__((visibility("default"))) struct dirent64* readdir64(DIR* dir) {
    return readdirOrFail<struct dirent64>(dir, "readdir64");
}

namespace {

TEST(FileManager, AListingThatFailsPartWayThrowsNothingAndGivesAnEmptyList) {
    quenrak::test::TempDir dir;
    for (int i = 0; i < 8; ++i) writeText(dir.file("entry-" + std::to_string(i)), "x");
    // A full listing first shows that all eight entries are found, so the empty list below can
    // only come from the failed read.
    ASSERT_EQ(fm()->ListContensAtPath(dir.path()).size(), 8u);

    quenrak::test::ScopedCaptureLogger capture;
    // The constructor reads "." and ".." and the first entry at most; the
    // fifth read is one of the later entries.
    g_readdir_calls_until_failure = 4;
    std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> entries;
    EXPECT_NO_THROW(entries = fm()->ListContensAtPath(dir.path()));
    // Switched off even if the failure was not reached, so that later folder reads in this process
    // work normally.
    g_readdir_calls_until_failure = -1;
    // The entries read before the failure are dropped: a partial list would look like a complete
    // one to the caller.
    EXPECT_TRUE(entries.empty());
    // Flushed so that the line about the failure has arrived before the capture is searched.
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(capture->contains("[module:FileManager][point:ListContensAtPath][msg:"));
}

}  // namespace
