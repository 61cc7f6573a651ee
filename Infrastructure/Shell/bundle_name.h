// The program's name as its desktop entry gives it ("Name=" of
// quenrak.desktop): the title of the main window in either form.
#pragma once

#include <QString>

namespace biz {

inline QString bundleName() { return QStringLiteral("Quenrak"); }

}  // namespace biz
