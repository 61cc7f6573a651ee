/*
 * Detects unclean exits by a marker file and counts the resulting reports by modification time.
 * markLaunch must run before the count, since it is what turns the last run's marker into a
 * report. The settings hold two independent dates: the last recovery, which limits the count, and
 * the last report sent, which the static methods read and write.
 */
#include "Biz/CrashReporter/crash_reporter.h"

#include "Biz/System/system_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace biz {

namespace {

constexpr char kCrashLastRecovery[] = "KVMCrashReporterLastRecoveryTimeStampKey";
constexpr char kCrashLastReportDate[] = "KVMCrashReporterLastCrashReportDateKey";
constexpr char kCrashReportPrefix[] = "Quenrak";

}  // namespace

CrashReporter::CrashReporter(std::string folder, std::shared_ptr<QSettings> settings)
    : folder_(std::move(folder)), settings_(std::move(settings)) {}

std::string CrashReporter::defaultFolder(const std::string& bundleId) { return stateFolder(bundleId) + "/crashes"; }

std::string CrashReporter::markerPath() const { return folder_ + "/running"; }

void CrashReporter::markLaunch() {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    ::chmod(folder_.c_str(), 0700);
    struct stat info {};
    // The marker's existence alone decides. This has to come before the open below, whose O_TRUNC
    // would reset the modification time.
    if (::stat(markerPath().c_str(), &info) == 0) {
        // The report keeps the marker's time: when that run began.
        std::tm local{};
        const std::time_t when = info.st_mtime;
        localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        std::string report = folder_ + "/" + kCrashReportPrefix + "_" + stamp + ".crash";
        // rename would replace an existing file, so a free name is sought first: a second report
        // for the same second gets "-1" before ".crash", the next "-2".
        for (int n = 1; std::filesystem::exists(report); ++n) {
            report = folder_ + "/" + kCrashReportPrefix + "_" + stamp + "-" + std::to_string(n) + ".crash";
        }
        // Renaming leaves the modification time untouched, and recentReports judges age by that
        // time, not by the name.
        std::filesystem::rename(markerPath(), report, ignored);
    }
    const int fd = ::open(markerPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        (void)!::write(fd, pid.data(), pid.size());
        ::close(fd);
    }
}

void CrashReporter::markCleanQuit() {
    std::error_code ignored;
    std::filesystem::remove(markerPath(), ignored);
}

int CrashReporter::recentReports(double now) const {
    const double lastRecovery = settings_->value(QString::fromLatin1(kCrashLastRecovery), 0.0).toDouble();
    int count = 0;
    std::error_code error;
    // Any error ends the walk and keeps the count reached so far; a folder that does not exist
    // gives 0.
    for (std::filesystem::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = std::filesystem::relative(it->path(), folder_, error).string();
        if (relative.rfind(kCrashReportPrefix, 0) != 0) continue;
        struct stat info {};
        if (::stat(it->path().c_str(), &info) != 0) continue;
        const double modified = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
        // With now = 1000 and no recovery, a report modified at 701 counts (299 seconds old) and
        // one at 700 does not. After a recovery at 800, only those later than 800 count.
        if (now - modified < kWindowSeconds && modified > lastRecovery) ++count;
    }
    return count;
}

// The third recent report is the first to trigger recovery.
bool CrashReporter::shouldTriggerRecoveryMode(double now) const { return recentReports(now) > 2; }

std::optional<qint64> CrashReporter::lastCrashReportDate(QSettings& settings) {
    const QDateTime date = settings.value(QString::fromLatin1(kCrashLastReportDate)).toDateTime();
    // A date never stored and a value that is not a date both end here.
    if (!date.isValid()) return std::nullopt;
    return date.toMSecsSinceEpoch();
}

void CrashReporter::updateLastCrashReportDate(QSettings& settings, qint64 modified) {
    settings.setValue(QString::fromLatin1(kCrashLastReportDate), QDateTime::fromMSecsSinceEpoch(modified, Qt::UTC));
    // Written out at once, as QSettings otherwise delays the write and a crash could lose it.
    settings.sync();
}

void CrashReporter::recordRecovery(double now) {
    settings_->setValue(QString::fromLatin1(kCrashLastRecovery), now);
    settings_->sync();
}

}  // namespace biz
