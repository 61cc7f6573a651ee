// Compares dotted version texts component by component as numbers; a
// missing component counts as 0, so "1.0" equals "1.0.0" and "1.2" is older
// than "1.10". Answers -1, 0 or 1.
#pragma once

#include <QString>

namespace biz {

int compareVersions(const QString& a, const QString& b);

}  // namespace biz
