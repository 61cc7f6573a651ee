// The order the filter-sort proxy sorts and groups by: the variants' own
// `compare`, made total over NaN (a NaN equals a NaN and sorts before every
// other number). Sorting needs a strict weak order; the variants' NaN rule
// (unordered against everything) would let a single NaN scramble a sort.
#pragma once

#include <cmath>

#include "acd/values/acd_variant.h"

namespace acd {

inline bool isNaNVariant(const ACDVariant& v) {
    return v.type() == ACDVariant::Number && std::isnan(v.doubleValue());
}

inline int orderingCompare(const ACDVariant& a, const ACDVariant& b) {
    const bool a_nan = isNaNVariant(a);
    const bool b_nan = isNaNVariant(b);
    if (a_nan || b_nan) {
        if (a_nan && b_nan) return 0;
        if (a.type() == b.type()) return a_nan ? -1 : 1;
    }
    return a.compare(b);
}

}  // namespace acd
