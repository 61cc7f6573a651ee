// The application's short sound effects, played by a numeric type. One
// effect exists: the new-mail sound (type 0) that goes with a new-mail
// desktop notification. A type maps to the file name of a sound the program
// ships (under ":/sounds/"); a type without one, or a name that is not
// exactly "<name>.<extension>", plays the system sound "Basso" (the
// desktop's bell). A mapped file the program does not ship plays nothing.
//
// The sounds reach the speakers through a `SoundOutput`: the program's plays
// them with QSoundEffect, a test's records them. Each play is a sound of its
// own, so overlapping plays overlap.
//
// `sharedInstance` is made once, on first use, from any thread; the map is
// fixed once made, so the manager may be asked from any thread. The output
// decides where it plays (the program's posts to the GUI thread).
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace biz {

// A sound the manager chose.
struct SoundEffect {
    enum class Kind { Resource, System };
    Kind kind = Kind::System;
    // The shipped file (":/sounds/<name>.<extension>") or the system sound's name.
    QString name;

    friend bool operator==(const SoundEffect&, const SoundEffect&) = default;
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void play(const SoundEffect& sound) = 0;
};

class KVMSoundManager {
public:
    static constexpr int kNewMailArrived = 0;
    static constexpr const char* kSystemFallback = "Basso";
    static constexpr const char* kResourceFolder = ":/sounds/";

    // The program's manager, over the effects of `registerSoundEffects`. It
    // plays nothing until an output is set.
    static KVMSoundManager& sharedInstance();
    // The effect types and their file names.
    static std::map<int, QString> registerSoundEffects();

    explicit KVMSoundManager(std::map<int, QString> soundEffectMap, std::shared_ptr<SoundOutput> output = nullptr);

    void setOutput(std::shared_ptr<SoundOutput> output);
    // The sound for the type; nullopt for a mapped file that is not shipped.
    std::optional<SoundEffect> soundWithType(int type) const;
    // Plays the sound of `soundWithType`; nothing without a sound or an output.
    void playSoundEffect(int type) const;

private:
    const std::map<int, QString> soundEffectMap_;
    mutable std::mutex mutex_;
    std::shared_ptr<SoundOutput> output_;
};

}  // namespace biz
