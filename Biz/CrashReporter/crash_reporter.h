// Crash detection: each run leaves a marker in the crash folder
// ($XDG_STATE_HOME/<bundle id>/crashes) that a clean quit removes. A marker
// found at the next launch is a run that did not end cleanly: it becomes a
// crash report "Quenrak_<time>.crash" (keeping the time of that run). More
// than two reports younger than 300 seconds and newer than the last
// recovery offer the recovery (wipe the local data and relaunch); choosing
// it records the time, so those reports are not counted again.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace biz {

class CrashReporter {
public:
    CrashReporter(std::string folder, std::shared_ptr<QSettings> settings);
    // $XDG_STATE_HOME/<bundle id>/crashes (~/.local/state when unset).
    static std::string defaultFolder(const std::string& bundleId);

    // At launch: turns a marker left by an unclean run into a report and
    // marks this run.
    void markLaunch();
    // At a clean quit.
    void markCleanQuit();

    // `now`: seconds since 1970.
    bool shouldTriggerRecoveryMode(double now) const;
    // The user chose recovery at `now`.
    void recordRecovery(double now);
    int recentReports(double now) const;

    static constexpr double kWindowSeconds = 300;

    // "KVMCrashReporterLastCrashReportDateKey": the modification date of the
    // newest report sent so far (ms since 1970), none before the first.
    static std::optional<qint64> lastCrashReportDate(QSettings& settings);
    static void updateLastCrashReportDate(QSettings& settings, qint64 modified);

private:
    std::string markerPath() const;
    const std::string folder_;
    std::shared_ptr<QSettings> settings_;
};

}  // namespace biz
