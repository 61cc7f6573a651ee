// The program's sound output: a shipped sound plays through a QSoundEffect of
// its own (so plays overlap), made on the application's thread and deleted
// once it has played, failed or outlived any sound we ship; the system sound
// is the desktop's bell, which the caller hands in (the widgets' beep).
//
// `play` may be called from any thread.
#pragma once

#include <QObject>
#include <functional>

#include "Biz/Desktop/sound_manager.h"

class QSoundEffect;

namespace biz {

class QtSoundOutput final : public SoundOutput {
public:
    explicit QtSoundOutput(std::function<void()> bell);
    void play(const SoundEffect& sound) override;

    // A sound effect over a shipped file, asked to play once it has loaded;
    // owned by `parent`, which it leaves by deleting itself when done.
    static QSoundEffect* playResource(const QString& resource, QObject* parent);

private:
    std::function<void()> bell_;
};

}  // namespace biz
