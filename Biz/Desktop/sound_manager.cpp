/*
 * Turns a numeric type into a shipped file or the system sound and passes the choice to the
 * current output. The lookup reads a map that never changes and needs no lock, whereas the output
 * can be replaced at run time and is guarded by the mutex.
 */
#include "Biz/Desktop/sound_manager.h"

#include <QFile>
#include <QStringList>

namespace biz {

KVMSoundManager& KVMSoundManager::sharedInstance() {
    static KVMSoundManager manager(registerSoundEffects());
    return manager;
}

std::map<int, QString> KVMSoundManager::registerSoundEffects() {
    // The new-mail sound ships as WAV, not CAF: QSoundEffect, which plays
    // it, reads uncompressed WAV only.
    return {{kNewMailArrived, QStringLiteral("mail_incomming_arrived.wav")}};
}

KVMSoundManager::KVMSoundManager(std::map<int, QString> soundEffectMap, std::shared_ptr<SoundOutput> output)
    : soundEffectMap_(std::move(soundEffectMap)), output_(std::move(output)) {}

void KVMSoundManager::setOutput(std::shared_ptr<SoundOutput> output) {
    std::lock_guard lock(mutex_);
    output_ = std::move(output);
}

std::optional<SoundEffect> KVMSoundManager::soundWithType(int type) const {
    const auto it = soundEffectMap_.find(type);
    if (it != soundEffectMap_.end()) {
        const QStringList parts = it->second.split(QLatin1Char('.'));
        // A name with two dots, such as "new.mail.wav", splits into three parts and falls through
        // to the system sound.
        if (parts.size() == 2) {
            const QString path = QString::fromLatin1(kResourceFolder) + it->second;
            // Returning here keeps a missing file silent; falling through would play the system
            // sound.
            if (!QFile::exists(path)) return std::nullopt;
            return SoundEffect{SoundEffect::Kind::Resource, path};
        }
    }
    return SoundEffect{SoundEffect::Kind::System, QString::fromLatin1(kSystemFallback)};
}

void KVMSoundManager::playSoundEffect(int type) const {
    const std::optional<SoundEffect> sound = soundWithType(type);
    if (!sound) return;
    // The pointer is copied under the lock and used outside it: the copy keeps the output alive if
    // `setOutput` replaces it meanwhile, and the mutex is not held while it plays.
    std::shared_ptr<SoundOutput> output;
    {
        std::lock_guard lock(mutex_);
        output = output_;
    }
    if (output) output->play(*sound);
}

}  // namespace biz
