// What every generated proxy forwarder uses, whatever its kit: the row
// check, the conversions of the core's values to the Qt side's types
// (`toQt`), and those of the Qt side's containers to the core's (`toCore`).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/proxy_cache.h"

namespace bridge {

// Whether every row argument is there (a wrapper over a core row).
template <class... Wrappers>
bool rowsPresent(const Wrappers&... wrappers) {
    return (!wrappers.isNull() && ...);
}

namespace detail {

template <class T>
struct ListOf : std::false_type {};
template <class T>
struct ListOf<QList<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct SetOf : std::false_type {};
template <class T>
struct SetOf<QSet<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct MapOf : std::false_type {};
template <class K, class T>
struct MapOf<QMap<K, T>> : std::true_type {
    using Key = K;
    using Element = T;
};

template <class T>
struct SharedOf : std::false_type {};
template <class T>
struct SharedOf<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct UniqueOf : std::false_type {};
template <class T>
struct UniqueOf<std::unique_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T>
struct OptionalOf : std::false_type {};
template <class T>
struct OptionalOf<std::optional<T>> : std::true_type {
    using Element = T;
};

// The Qt type whose own `fromCore` gives `To` from a core value: `To`
// itself, the wrapper a shared pointer or an optional holds.
template <class To>
struct MakerOf {
    using Type = To;
};
template <class T>
struct MakerOf<std::shared_ptr<T>> {
    using Type = T;
};
template <class T>
struct MakerOf<std::optional<T>> {
    using Type = T;
};

template <class>
inline constexpr bool kNoConversion = false;

}  // namespace detail

// A core value as the Qt type `To`:
//  - the same type as it is; a number or a flag by `static_cast`;
//  - a UTF-8 text as a `QString` (border.h: null when not UTF-8); bytes
//    as a `QByteArray`;
//  - a list row as its registered wrapper in a `QVariant`;
//  - texts as a `QStringList`, a set as a `QSet` and a map as a `QMap`
//    (their values converted, null objects left out), a text map as a
//    `QVariantMap`;
//  - a core object through the Qt type's own `fromCore` when it has one
//    that gives `To` (a proxy cache, an optional record, an error), or the
//    record it gives when there is one (else the empty record), else a
//    wrapper value constructed over it, or the one live proxy of it
//    (`proxyOf`; null for null);
//  - a list element by element: null objects are left out of a list of
//    wrapper values, and kept (null) in a list of pointers;
//  - a core list as a new list model over it (null for null).
template <class To, class From>
To toQt(const From& value) {
    using Maker = typename detail::MakerOf<To>::Type;
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_arithmetic_v<To> && (std::is_arithmetic_v<From> || std::is_enum_v<From>)) {
        return static_cast<To>(value);
    } else if constexpr (std::is_same_v<To, QString>) {
        return toQString(value);
    } else if constexpr (std::is_same_v<To, QByteArray>) {
        return QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
    } else if constexpr (std::is_same_v<To, QStringList>) {
        To out;
        for (const auto& text : value) out.push_back(toQString(text));
        return out;
    } else if constexpr (std::is_same_v<To, QVariantMap>) {
        return toQVariantMap(value);
    } else if constexpr (std::is_same_v<To, QVariant> && detail::SharedOf<From>::value) {
        // A list row as its registered wrapper; invalid for null.
        if (!value) return QVariant();
        return ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(value)));
    } else if constexpr (detail::SetOf<To>::value) {
        To out;
        for (const auto& item : value) out.insert(toQt<typename detail::SetOf<To>::Element>(item));
        return out;
    } else if constexpr (detail::MapOf<To>::value) {
        // Keys and values converted; a null object's entry is left out.
        To out;
        for (const auto& [key, item] : value) {
            if constexpr (detail::SharedOf<std::decay_t<decltype(item)>>::value) {
                if (!item) continue;
            }
            out.insert(toQt<typename detail::MapOf<To>::Key>(key), toQt<typename detail::MapOf<To>::Element>(item));
        }
        return out;
    } else if constexpr (requires {
                             { Maker::fromCore(value) } -> std::same_as<To>;
                         }) {
        return Maker::fromCore(value);
    } else if constexpr (requires {
                             { To::fromCore(value) } -> std::same_as<std::optional<To>>;
                         }) {
        return To::fromCore(value).value_or(To());
    } else if constexpr (detail::ListOf<To>::value) {
        using Element = typename detail::ListOf<To>::Element;
        To out;
        out.reserve(static_cast<qsizetype>(value.size()));
        for (const auto& item : value) {
            // A list of wrapper values leaves null objects out; a list of
            // pointers keeps them, as null.
            if constexpr (detail::SharedOf<std::decay_t<decltype(item)>>::value && !detail::SharedOf<Element>::value) {
                if (!item) continue;
            }
            out.push_back(toQt<Element>(item));
        }
        return out;
    } else if constexpr (detail::UniqueOf<To>::value && detail::SharedOf<From>::value) {
        // A new model over the core's list; none over no list.
        using Model = typename detail::UniqueOf<To>::Element;
        return value ? std::make_unique<Model>(value) : nullptr;
    } else if constexpr (detail::SharedOf<To>::value && detail::SharedOf<From>::value) {
        // An interface result is the cached proxy of its core object.
        using Wrapper = typename detail::SharedOf<To>::Element;
        return proxyOf<Wrapper>(value);
    } else if constexpr (std::is_constructible_v<To, From>) {
        return To(value);
    } else {
        static_assert(detail::kNoConversion<To>, "no conversion of this core value to this Qt type");
    }
}

// The core objects of the wrappers (values, or pointers to proxies) that
// have one, in order (a mutable row's mutable one); a list of the core's
// own pointers loses its nulls.
template <class Wrappers>
auto presentCores(const Wrappers& wrappers) {
    using Item = std::decay_t<decltype(wrappers.front())>;
    if constexpr (detail::SharedOf<Item>::value) {
        if constexpr (requires(const Item& item) { item->toCore(); }) {
            std::vector<std::decay_t<decltype(wrappers.front()->toCore())>> out;
            for (const auto& wrapper : wrappers) {
                if (wrapper && wrapper->toCore()) out.push_back(wrapper->toCore());
            }
            return out;
        } else {
            std::vector<Item> out;
            for (const auto& item : wrappers) {
                if (item) out.push_back(item);
            }
            return out;
        }
    } else if constexpr (requires(const Item& item) { item.toMutableCore(); }) {
        std::vector<std::decay_t<decltype(wrappers.front().toMutableCore())>> out;
        for (const auto& wrapper : wrappers) {
            if (wrapper.toMutableCore()) out.push_back(wrapper.toMutableCore());
        }
        return out;
    } else {
        std::vector<std::decay_t<decltype(wrappers.front().toCore())>> out;
        for (const auto& wrapper : wrappers) {
            if (wrapper.toCore()) out.push_back(wrapper.toCore());
        }
        return out;
    }
}

// Every wrapper's core object, in order, null ones kept (the core pairs
// them with other lists by place).
template <class Wrappers>
auto coresOf(const Wrappers& wrappers) {
    std::vector<std::decay_t<decltype(wrappers.front().toCore())>> out;
    out.reserve(static_cast<size_t>(wrappers.size()));
    for (const auto& wrapper : wrappers) out.push_back(wrapper.toCore());
    return out;
}

namespace detail {
template <class T>
struct MapLike : std::false_type {};
template <class K, class V, class... Rest>
struct MapLike<std::map<K, V, Rest...>> : std::true_type {};
template <class K, class V, class... Rest>
struct MapLike<std::unordered_map<K, V, Rest...>> : std::true_type {};
}  // namespace detail

// A value of the Qt side as the core's type `To`: a text (or a variant's
// text) as UTF-8, a
// number or a flag by `static_cast`, and a list, a set or a map (a
// `QStringList`, `QList`, `QSet`, `QMap`) as the core's container of the
// converted values, in the Qt side's order.
template <class To, class From>
To toCore(const From& value) {
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_same_v<To, std::string> && std::is_same_v<From, QVariant>) {
        return toStd(value.toString());
    } else if constexpr (std::is_same_v<To, std::string>) {
        return toStd(value);
    } else if constexpr (std::is_arithmetic_v<To> || std::is_enum_v<To>) {
        return static_cast<To>(value);
    } else if constexpr (detail::MapLike<To>::value) {
        To out;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out.emplace(toCore<typename To::key_type>(it.key()), toCore<typename To::mapped_type>(it.value()));
        }
        return out;
    } else {
        To out;
        for (const auto& item : value) out.insert(out.end(), toCore<typename To::value_type>(item));
        return out;
    }
}

}  // namespace bridge
