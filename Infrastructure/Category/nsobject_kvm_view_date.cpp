/*
 * Stores values on a QObject as dynamic properties, passes click keys to a replaceable analytics
 * sink, and reads user defaults from a QSettings kept as JSON. A click goes from the key stored on
 * the object to a pool thread, together with a shared pointer to the sink current at that moment.
 * One mutex guards the installed sink; the properties and the defaults take no lock here.
 */
#include "Infrastructure/Category/nsobject_kvm_view_date.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThreadPool>
#include <mutex>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace kvm {

namespace {

constexpr const char* kAssociatedObject = "associatedObject";
constexpr const char* kTrackKey = "KVMTrackKey";
constexpr const char* kPageName = "KVMPageName";

// trackClick writes the log line itself before it calls the sink, so this one has nothing left to
// do.
class LoggingAnalytics final : public Analytics {
public:
    void sendControlHit(const QString&) override {}
};

std::mutex g_analyticsMutex;
// The reference is to the shared pointer itself, so g_analyticsMutex must be held for as long as
// it is used.
std::shared_ptr<Analytics>& installedAnalytics() {
    static std::shared_ptr<Analytics> sink = std::make_shared<LoggingAnalytics>();
    return sink;
}

// The returned copy keeps the sink alive for its holder even if setAnalytics replaces it
// meanwhile.
std::shared_ptr<Analytics> currentAnalytics() {
    std::lock_guard lock(g_analyticsMutex);
    return installedAnalytics();
}

void setProperty(QObject* object, const char* name, const QVariant& value) {
    if (!object) return;
    object->setProperty(name, value.isValid() ? value : QVariant());
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QJsonDocument document = QJsonDocument::fromJson(device.readAll());
    // An empty file reads as no settings. Other content that is not a JSON object, a top-level
    // array included, is reported as a failure.
    if (!document.isObject()) return device.size() == 0;
    map = document.object().toVariantMap();
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    return device.write(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson()) >= 0;
}

}  // namespace

Analytics& analytics() { return *currentAnalytics(); }

void setAnalytics(std::shared_ptr<Analytics> sink) {
    std::lock_guard lock(g_analyticsMutex);
    // The replaced sink may be destroyed here with the mutex held, so its destructor must not call
    // back into these functions.
    installedAnalytics() = sink ? std::move(sink) : std::make_shared<LoggingAnalytics>();
}

namespace object {

void setAssociatedObject(QObject* object, const QVariant& value) { setProperty(object, kAssociatedObject, value); }
QVariant associatedObject(const QObject* object) { return object ? object->property(kAssociatedObject) : QVariant(); }

void setKVMTrackKey(QObject* object, const QString& key) {
    // A QVariant holding a null QString is still valid, so null text has to become an invalid one
    // to remove the property. Empty text that is not null is stored.
    setProperty(object, kTrackKey, key.isNull() ? QVariant() : QVariant(key));
}
QString KVMTrackKey(const QObject* object) { return object ? object->property(kTrackKey).toString() : QString(); }

void setKVMPageName(QObject* object, const QString& name) {
    setProperty(object, kPageName, name.isNull() ? QVariant() : QVariant(name));
}
QString KVMPageName(const QObject* object) { return object ? object->property(kPageName).toString() : QString(); }

void trackClick(const QObject* object) {
    const QString key = KVMTrackKey(object);
    if (key.isEmpty()) return;
    // Key and sink are both taken before the task starts, because the object may be gone by the
    // time it runs.
    std::shared_ptr<Analytics> sink = currentAnalytics();
    QThreadPool::globalInstance()->start([key, sink] {
        zorvel::Logger::info("UserTrack: " + key.toStdString());
        sink->sendControlHit(key);
    });
}

}  // namespace object

namespace defaults {

QSettings& standardUserDefaults() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    // This is not deleted, so the settings stay usable while other statics are being destroyed.
    static QSettings* const settings = [] {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quenrak");
        QDir().mkpath(folder);
        return new QSettings(folder + QStringLiteral("/user-defaults.json"), format);
    }();
    return *settings;
}

double floatValue(const QString& key, double defaultValue) {
    const QVariant value = standardUserDefaults().value(key);
    // Testing the stored type, not whether it converts, is what keeps text out. The narrowing
    // shows in the result: 0.1 comes back as about 0.1000000015.
    switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return static_cast<double>(static_cast<float>(value.toDouble()));
        default:
            return defaultValue;
    }
}

// True for a value of any kind, so floatValue may still answer its default for such a key.
bool hasKey(const QString& key) { return standardUserDefaults().contains(key); }

}  // namespace defaults

}  // namespace kvm
