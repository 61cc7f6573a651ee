// Values any object carries (an associated object, the click-tracking key,
// the page name: dynamic properties of the QObject), click tracking through
// the analytics interface, and user defaults read with a fallback.
//
// Main thread, but for the analytics sink, which runs on the global thread
// pool.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace kvm {

// Where click events go. The product ships no analytics service: the
// default sink only logs.
class Analytics {
public:
    virtual ~Analytics() = default;
    // A click on the control of that name; called on a pool thread.
    virtual void sendControlHit(const QString& controlName) = 0;
};

Analytics& analytics();
// Installs a sink (null: the logging one again).
void setAnalytics(std::shared_ptr<Analytics> sink);

namespace object {

// An invalid value (or null text) removes what was stored.
void setAssociatedObject(QObject* object, const QVariant& value);
QVariant associatedObject(const QObject* object);
void setKVMTrackKey(QObject* object, const QString& key);
QString KVMTrackKey(const QObject* object);
void setKVMPageName(QObject* object, const QString& name);
QString KVMPageName(const QObject* object);

// Logs "UserTrack: <key>" and sends the object's click-tracking key to the
// analytics sink on a pool thread; an object without a key sends nothing.
void trackClick(const QObject* object);

}  // namespace object

namespace defaults {

// The user's defaults: a JSON file that keeps each value's type (a number
// stays a number, a text a text), under the user's configuration folder.
QSettings& standardUserDefaults();

// The value of the key when it is a number (flags count), narrowed to
// single precision and widened again; the default for a missing key or a
// value of another kind, a text that reads as a number included.
double floatValue(const QString& key, double defaultValue);
bool hasKey(const QString& key);

}  // namespace defaults

}  // namespace kvm
