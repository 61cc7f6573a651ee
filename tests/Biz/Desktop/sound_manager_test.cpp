// The sound effects: which sound a type plays (a shipped file, the system
// bell, or nothing for a file we do not ship), one play per call, and the
// program's output, which loads our WAV into a QSoundEffect without needing
// a sound card and rings the bell on the application's thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <thread>
#include <vector>

#include "Biz/Desktop/qt_sound_output.h"
#include "Biz/Desktop/sound_manager.h"
#include "tests/bridge/qt_test_app.h"

namespace {

using biz::KVMSoundManager;
using biz::SoundEffect;

struct RecordingOutput final : biz::SoundOutput {
    std::vector<SoundEffect> played;
    void play(const SoundEffect& sound) override { played.push_back(sound); }
};

const SoundEffect kBell{SoundEffect::Kind::System, QStringLiteral("Basso")};
const SoundEffect kNewMail{SoundEffect::Kind::Resource, QStringLiteral(":/sounds/mail_incomming_arrived.wav")};

TEST(SoundManager, ATypePlaysItsShippedFileOrTheBell) {
    struct Case {
        int type;
        std::optional<SoundEffect> played;
    };
    KVMSoundManager manager({{0, QStringLiteral("mail_incomming_arrived.wav")},
                             {1, QStringLiteral("mail.incomming.wav")},
                             {2, QStringLiteral("not_shipped.wav")},
                             {3, QStringLiteral("no_extension")},
                             {4, QString()}});
    const Case cases[] = {
        {0, kNewMail},      // the shipped new-mail sound
        {7, kBell},         // no entry
        {1, kBell},         // three parts
        {2, std::nullopt},  // a name we do not ship plays nothing
        {3, kBell},         // one part
        {4, kBell},
    };
    for (const Case& c : cases) {
        auto output = std::make_shared<RecordingOutput>();
        manager.setOutput(output);
        manager.playSoundEffect(c.type);
        EXPECT_EQ(manager.soundWithType(c.type), c.played) << c.type;
        const std::vector<SoundEffect> expected =
            c.played ? std::vector<SoundEffect>{*c.played} : std::vector<SoundEffect>{};
        EXPECT_EQ(output->played, expected) << c.type;
    }
}

TEST(SoundManager, TheProgramsManagerPlaysTheNewMailSoundOncePerCall) {
    KVMSoundManager& shared = KVMSoundManager::sharedInstance();
    EXPECT_EQ(&shared, &KVMSoundManager::sharedInstance());
    shared.playSoundEffect(KVMSoundManager::kNewMailArrived);  // no output yet: nothing, no crash
    auto output = std::make_shared<RecordingOutput>();
    shared.setOutput(output);
    shared.playSoundEffect(KVMSoundManager::kNewMailArrived);
    shared.playSoundEffect(KVMSoundManager::kNewMailArrived);
    shared.setOutput(nullptr);
    EXPECT_EQ(output->played, (std::vector<SoundEffect>{kNewMail, kNewMail}));
}

TEST(QtSoundOutput, OurWavLoadsIntoASoundEffect) {
    quenrak::test::qtApp();
    QFile file(kNewMail.name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("RIFF"));
    // Decoding needs no audio device; playing it here may find none, and
    // the effect lets itself go either way.
    QObject owner;
    QPointer<QSoundEffect> effect = biz::QtSoundOutput::playResource(kNewMail.name, &owner);
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !effect || effect->status() == QSoundEffect::Ready; }));
    ASSERT_TRUE(effect) << "the effect failed to load our WAV";
    EXPECT_EQ(effect->source(), QUrl(QStringLiteral("qrc:/sounds/mail_incomming_arrived.wav")));
}

TEST(QtSoundOutput, TheBellRingsOnTheApplicationsThread) {
    quenrak::test::qtApp();
    std::vector<QThread*> rangOn;
    biz::QtSoundOutput output([&] { rangOn.push_back(QThread::currentThread()); });
    std::thread other([&] { output.play(kBell); });
    other.join();
    EXPECT_TRUE(rangOn.empty());
    ASSERT_TRUE(quenrak::test::runEventsUntil([&] { return !rangOn.empty(); }));
    EXPECT_EQ(rangOn, std::vector<QThread*>{QCoreApplication::instance()->thread()});
}

}  // namespace
