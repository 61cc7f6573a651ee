#include "Biz/Desktop/qt_sound_output.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace biz {

namespace {

// Longer than any sound we ship: an effect that never starts (no audio
// device) or never reports its end is still let go.
constexpr int kEffectLifetimeMs = 30000;

}  // namespace

QtSoundOutput::QtSoundOutput(std::function<void()> bell) : bell_(std::move(bell)) {}

void QtSoundOutput::play(const SoundEffect& sound) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // QSoundEffect needs the event loop of the thread that made it.
    QMetaObject::invokeMethod(app, [sound, bell = bell_, app] {
        if (sound.kind == SoundEffect::Kind::System) {
            if (bell) bell();
            return;
        }
        playResource(sound.name, app);
    });
}

QSoundEffect* QtSoundOutput::playResource(const QString& resource, QObject* parent) {
    auto* effect = new QSoundEffect(parent);
    // Played once: a later status change (the same sample reloaded) does
    // not start it again.
    auto started = std::make_shared<bool>(false);
    const auto startWhenLoaded = [effect, started] {
        switch (effect->status()) {
            case QSoundEffect::Ready:
                if (!*started) {
                    *started = true;
                    effect->play();
                }
                break;
            case QSoundEffect::Error: effect->deleteLater(); break;
            default: break;
        }
    };
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, startWhenLoaded);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, started] {
        if (*started && !effect->isPlaying()) effect->deleteLater();
    });
    QTimer::singleShot(kEffectLifetimeMs, effect, &QObject::deleteLater);
    effect->setSource(QUrl(QStringLiteral("qrc") + resource));
    startWhenLoaded();
    return effect;
}

}  // namespace biz
