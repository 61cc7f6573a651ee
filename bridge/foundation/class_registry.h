// `ACDVariantUiConvertor`: the class-name registry of the list models. A
// row object of a core list names its class (`IACDKV::className`, "Account",
// "Folder", "User", ...); the bridge class registered under that name wraps
// it for the Qt side, so that a list's rows reach the screens as their
// `WAN` record types inside a `QVariant`.
//
// Registration and lookup may happen on any thread (a list's rows are read
// on "main" while a bridge class registers itself on first use), so the
// table is locked; a factory itself runs outside the lock.
#pragma once

#include <QVariant>
#include <functional>
#include <memory>
#include <string>

#include "acd/values/acd_variant.h"
#include "acd/values/iacd_kv.h"

class ACDVariantUiConvertor {
public:
    using Factory = std::function<QVariant(const std::shared_ptr<acd::IACDKV>& object)>;

    // Registers (or replaces) the wrapper of a class name.
    static void registerClassWithName(const std::string& className, Factory factory);
    static bool isRegistered(const std::string& className);
    // An object of a registered class as its wrapper; a null object or one
    // of a class nobody registered gives an invalid QVariant (logged once per
    // class name). Plain values convert as `bridge::toQVariant` does.
    static QVariant toUi(const acd::ACDVariant& value);

    // Registers the class `T` (a record type with a constructor from
    // `std::shared_ptr<Core>`) under `className`; objects of another core
    // type under that name give an invalid QVariant.
    template <class T, class Core>
    static void registerClass(const std::string& className) {
        registerClassWithName(className, [](const std::shared_ptr<acd::IACDKV>& object) -> QVariant {
            auto core = std::dynamic_pointer_cast<Core>(object);
            if (!core) return {};
            return QVariant::fromValue(T(std::move(core)));
        });
    }
};
