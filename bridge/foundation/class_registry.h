// `ACDVariantUiConvertor`: the class-name registry of the list models. A
// row object of a core list names its class (`IACDKV::className`, "Account",
// "Folder", "User", ...); the bridge class registered under that name wraps
// it for the Qt side, so that a list's rows reach the screens as their
// `WAN` record types inside a `QVariant`.
//
// The other way, `toCore` turns a Qt value into a core list value: numbers
// and flags as 64-bit integers, texts as UTF-8, a registered wrapper as the
// core row it holds, and anything else as an `ACDUiProxyObject` holding the
// value, so that it comes back from the core list as itself.
//
// Registration and lookup may happen on any thread (a list's rows are read
// on "main" while a bridge class registers itself on first use), so the
// table is locked; a factory itself runs outside the lock.
//
// There is no wrapper class per kind of list model (a holder of the core
// object, then a model, list, manual list, proxy, filter-sort proxy and
// composite class, each forwarding every call to its core model; a filter,
// sort or group function is a C++ function the caller gives the core model
// itself, reading its rows through `toUi`): Qt code is C++ and holds the
// core's `acd` models by shared pointer and calls them directly, so such
// classes would only forward, unchanged, what the caller can already call,
// and would be a second owner type to keep in step with each model. What a
// wrapper layer has to add is here instead: the value conversion at the
// border (this registry, `toUi` and `toCore`), and one Qt item model over
// any core model that turns its deltas into Qt's row signals and owns the
// model for the view (`bridge::ACDItemModel`, acd_item_model.h; the typed
// live lists in sql_list_model.h). A screen that needs a list the core does
// not make builds an `acd::ListModel` or `acd::ManualListModel` itself and
// shows it through `bridge::ACDItemModel`.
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
    // The core row a wrapper holds (null when it holds none).
    using Unwrap = std::function<std::shared_ptr<acd::IACDKV>(const QVariant& wrapper)>;

    // Registers (or replaces) the wrapper of a class name.
    static void registerClassWithName(const std::string& className, Factory factory);
    // In place of `classWithName`: a registered wrapper is a factory, not a class object to hand out.
    static bool isRegistered(const std::string& className);
    // An object of a registered class as its wrapper; a null object or one
    // of a class nobody registered gives an invalid QVariant (logged once per
    // class name). Plain values convert as `bridge::toQVariant` does.
    static QVariant toUi(const acd::ACDVariant& value);

    // Registers how a wrapper of the Qt type `metaTypeId` gives its core row.
    static void registerUnwrap(int metaTypeId, Unwrap unwrap);
    static acd::ACDVariant toCore(const QVariant& value);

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
        if constexpr (requires(const T& wrapper) { wrapper.toCore(); }) {
            registerUnwrap(QMetaType::fromType<T>().id(), [](const QVariant& wrapper) -> std::shared_ptr<acd::IACDKV> {
                return std::dynamic_pointer_cast<acd::IACDKV>(wrapper.value<T>().toCore());
            });
        }
    }
};

// A Qt value carried through a core list: its class name is its own, so
// that `toUi` hands back the value it holds. Its keys read the value's
// properties (a QObject's) or entries (a map's), converted by `toCore`.
class ACDUiProxyObject final : public acd::IACDKV {
public:
    static constexpr char kClassName[] = "ACDUiProxyObject";

    explicit ACDUiProxyObject(QVariant object) : object_(std::move(object)) {}
    const QVariant& object() const { return object_; }

    std::string className() const override { return kClassName; }
    // Null for a missing property or entry: a proxy of nothing would compare by its address and scramble a sort.
    acd::ACDVariant valueForKey(const std::string& key) const override;

private:
    const QVariant object_;
};
