// A fixed machine for the interface's date and text tests: a clock at a
// given local time of a zone, chosen languages and the en_US region.
#pragma once

#include <QDateTime>
#include <QTimeZone>

#include "Infrastructure/Category/ui_env.h"

namespace quenrak::test {

inline QDateTime localTime(const char* zone, int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone(zone)).toUTC();
}

inline kvm::UiEnv fixedUiEnv(const QDateTime& now, const char* zone, const QString& language,
                             int firstWeekday = 1) {
    kvm::UiEnv env;
    env.now = [now] { return now; };
    env.zone = zone;
    env.languages = {language};
    env.regionLocale = "en_US";
    env.firstWeekday = firstWeekday;
    return env;
}

}  // namespace quenrak::test
