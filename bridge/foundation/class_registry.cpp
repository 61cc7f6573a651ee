#include "bridge/foundation/class_registry.h"

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/foundation/border.h"

namespace {

struct Registry {
    // Bumped by every registration, so that a thread's remembered lookup
    // is used only while the table is as it was.
    std::atomic<uint64_t> generation{1};
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const ACDVariantUiConvertor::Factory>> factories;
    std::set<std::string> reportedMissing;
    std::unordered_map<int, std::shared_ptr<const ACDVariantUiConvertor::Unwrap>> unwraps;
};

Registry& registry() {
    static Registry* const instance = new Registry;  // outlives the static destructors that may still read rows
    return *instance;
}

}  // namespace

void ACDVariantUiConvertor::registerClassWithName(const std::string& className, Factory factory) {
    auto shared = std::make_shared<const Factory>(std::move(factory));
    Registry& table = registry();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.factories[className] = std::move(shared);
    table.generation.fetch_add(1, std::memory_order_release);
}

bool ACDVariantUiConvertor::isRegistered(const std::string& className) {
    Registry& table = registry();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.factories.count(className) != 0;
}

QVariant ACDVariantUiConvertor::toUi(const acd::ACDVariant& value) {
    if (value.type() != acd::ACDVariant::KVObject) return bridge::toQVariant(value);
    const std::shared_ptr<acd::IACDKV>& object = value.objectValue();
    if (!object) return {};
    const std::string name = object->className();
    // Rows of a list, and the objects in their columns, are of a few classes
    // read over and over: each thread keeps what it looked up, while no
    // registration came since.
    struct Remembered {
        uint64_t generation = 0;
        std::unordered_map<std::string, std::shared_ptr<const Factory>> factories;
    };
    thread_local Remembered remembered;
    Registry& table = registry();
    const uint64_t generation = table.generation.load(std::memory_order_acquire);
    if (generation != remembered.generation) {
        remembered.factories.clear();
        remembered.generation = generation;
    }
    std::shared_ptr<const Factory> factory;
    if (auto known = remembered.factories.find(name); known != remembered.factories.end()) {
        factory = known->second;
    } else {
        {
            std::lock_guard<std::mutex> lock(table.mutex);
            auto found = table.factories.find(name);
            if (found != table.factories.end()) {
                factory = found->second;
            } else if (table.reportedMissing.insert(name).second) {
                zorvel::Logger::warning("bridge: no user-interface class registered for list rows of class " + name);
            }
        }
        remembered.factories.emplace(name, factory);
    }
    if (!factory || !*factory) {
        // A Qt value that went through the list unregistered comes back as
        // itself.
        if (name == ACDUiProxyObject::kClassName) {
            if (auto proxy = std::dynamic_pointer_cast<ACDUiProxyObject>(object)) return proxy->object();
        }
        return {};
    }
    return (*factory)(object);
}

void ACDVariantUiConvertor::registerUnwrap(int metaTypeId, Unwrap unwrap) {
    auto shared = std::make_shared<const Unwrap>(std::move(unwrap));
    Registry& table = registry();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.unwraps[metaTypeId] = std::move(shared);
}

acd::ACDVariant ACDVariantUiConvertor::toCore(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Every number enters the core as a 64-bit integer, a flag as 0 or 1.
            return acd::ACDVariant(static_cast<long long>(value.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return acd::ACDVariant(static_cast<long long>(bridge::truncatedToInt64(value.toDouble())));
        case QMetaType::QString:
            return acd::ACDVariant(bridge::toStd(value.toString()));
        default:
            break;
    }
    if (value.isValid()) {
        std::shared_ptr<const Unwrap> unwrap;
        {
            Registry& table = registry();
            std::lock_guard<std::mutex> lock(table.mutex);
            auto found = table.unwraps.find(value.typeId());
            if (found != table.unwraps.end()) unwrap = found->second;
        }
        if (unwrap && *unwrap) {
            if (auto row = (*unwrap)(value)) return acd::ACDVariant(std::move(row));
        }
    }
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(std::make_shared<ACDUiProxyObject>(value)));
}

acd::ACDVariant ACDUiProxyObject::valueForKey(const std::string& key) const {
    if (!object_.isValid()) return acd::ACDVariant();
    const QString name = QString::fromStdString(key);
    if (object_.canConvert<QObject*>()) {
        QObject* object = object_.value<QObject*>();
        if (!object) return acd::ACDVariant();
        const QVariant property = object->property(name.toUtf8().constData());
        if (!property.isValid()) return acd::ACDVariant();
        return ACDVariantUiConvertor::toCore(property);
    }
    if (object_.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = object_.toMap();
        auto found = map.find(name);
        if (found == map.end() || !found->isValid()) return acd::ACDVariant();
        return ACDVariantUiConvertor::toCore(*found);
    }
    return acd::ACDVariant();
}
