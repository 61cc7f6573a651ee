/*
 * Keeps two system-wide shortcuts, active and debug, in step with the stored settings. The
 * settings key path doubles as the grab's id, so a press reported by the grabber leads straight
 * back to its signal. Defaults are stored once; keyChanged then does the grabbing, both at start
 * and after a setting changes.
 */
#include "Biz/Desktop/global_hotkeys.h"

namespace biz {

GlobalHotkeys::GlobalHotkeys(std::shared_ptr<QSettings> store, std::shared_ptr<Grabber> grabber, QObject* parent)
    : QObject(parent), store_(std::move(store)), grabber_(std::move(grabber)) {}

GlobalHotkeys::~GlobalHotkeys() {
    if (!grabber_) return;
    grabber_->release(QString::fromLatin1(kActiveKeyPath));
    grabber_->release(QString::fromLatin1(kDebugKeyPath));
}

void GlobalHotkeys::registerHotKeys(const FirstRun& firstRun) {
    const QString active = QString::fromLatin1(kActiveKeyPath);
    const QString debug = QString::fromLatin1(kDebugKeyPath);
    // Only the key's presence counts, not its value. Later runs skip the defaults, so a shortcut
    // the user cleared stays cleared.
    if (!store_->contains(QString::fromLatin1(kInitialisedKey))) {
        if (!store_->contains(active)) {
            // Off unless the user turned it on before.
            const bool disabled = store_->value(QString::fromLatin1(kActiveDisabledKey), true).toBool();
            const QKeySequence first(QString::fromLatin1(kFirstActiveKeys), QKeySequence::PortableText);
            // If the combination is taken, nothing is stored and the shortcut starts empty.
            if (!disabled && !grabber_->taken(first)) store_->setValue(active, QString::fromLatin1(kFirstActiveKeys));
        }
        const QKeySequence firstDebug(QString::fromLatin1(firstRun.debugKeys), QKeySequence::PortableText);
        if (firstRun.debugEvenIfTaken || !grabber_->taken(firstDebug))
            store_->setValue(debug, QString::fromLatin1(firstRun.debugKeys));
        store_->setValue(QString::fromLatin1(kInitialisedKey), QStringLiteral("YES"));
    }
    // Needed on every run, as the stored keys still have to be grabbed. It also rewrites the
    // disabled flag, so it must follow the read above.
    keyChanged(active);
    keyChanged(debug);
}

void GlobalHotkeys::keyChanged(const QString& keyPath) {
    const bool isActive = keyPath == QLatin1String(kActiveKeyPath);
    if (!isActive && keyPath != QLatin1String(kDebugKeyPath)) return;
    // Released first in every case, so that clearing the setting frees the old combination too.
    grabber_->release(keyPath);
    const QKeySequence keys(store_->value(keyPath).toString(), QKeySequence::PortableText);
    if (!keys.isEmpty()) grabber_->grab(keyPath, keys);
    if (isActive) {
        // The flag mirrors the keys: empty or unreadable keys store true.
        store_->setValue(QString::fromLatin1(kActiveDisabledKey), keys.isEmpty());
        store_->sync();
    }
}

void GlobalHotkeys::pressed(const QString& id) {
    if (id == QLatin1String(kActiveKeyPath)) emit activeToggled();
    if (id == QLatin1String(kDebugKeyPath)) emit debugToggled();
}

}  // namespace biz
