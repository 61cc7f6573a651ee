/*
 * Splits both texts at the dots and lets the first unequal pair of numbers decide.
 */
#include "Infrastructure/Shell/version_compare.h"

#include <QStringList>
#include <algorithm>

namespace biz {

int compareVersions(const QString& a, const QString& b) {
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // toLongLong answers 0 for a text that is no number, so "1.x" equals "1.0".
        const qlonglong x = i < left.size() ? left[i].toLongLong() : 0;
        const qlonglong y = i < right.size() ? right[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace biz
