// The core row behind a record wrapper carried in a QVariant, for the
// setters of row-valued columns: a list column takes a QVariantList of the
// element's wrappers, reader or writable alike, as its getter answers them.
#pragma once

#include <QMetaType>
#include <QVariant>
#include <memory>
#include <type_traits>
#include <utility>

namespace bridge {

// The row `value` holds as a `Reader` or a `Writable` wrapper; null for a
// null wrapper, an invalid QVariant or a value of any other type.
template <class Reader, class Writable>
std::decay_t<decltype(std::declval<const Reader&>().toCore())> coreRowOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Reader>()) return value.value<Reader>().toCore();
    if (value.metaType() == QMetaType::fromType<Writable>()) return value.value<Writable>().toCore();
    return nullptr;
}

}  // namespace bridge
