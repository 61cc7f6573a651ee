// The global keys over a recording grabber: a first run stores only the
// debug key, a key another program holds stays empty, a second run writes
// nothing, and recording then clearing the activation key registers it and
// turns it off again.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "Biz/Desktop/global_hotkeys.h"

namespace {

// Runs the hotkey code against a settings file in a temporary folder and a grabber that only
// records. A hotkey's settings key is also its id in the grabber, so a test seeds the store or
// takenElsewhere, calls registerHotKeys or keyChanged, and then compares the store with the
// grabbed map. Seeding has to come first, as registerHotKeys acts on what it finds at that moment.
struct FakeGrabber : biz::GlobalHotkeys::Grabber {
    std::set<QString> takenElsewhere;
    std::map<QString, QString> grabbed;
    // A second grab under the same id replaces the first, and a refused one leaves the earlier
    // entry in place.
    bool grab(const QString& id, const QKeySequence& keys) override {
        if (taken(keys)) return false;
        grabbed[id] = keys.toString(QKeySequence::PortableText);
        return true;
    }
    void release(const QString& id) override { grabbed.erase(id); }
    // Compares portable text, so takenElsewhere must be spelled that way, as in "Ctrl+Shift+A".
    // Keys in grabbed do not count as taken.
    bool taken(const QKeySequence& keys) override {
        return takenElsewhere.count(keys.toString(QKeySequence::PortableText)) > 0;
    }
};

class GlobalHotkeysTest : public ::testing::Test {
protected:
    // Declared before store, whose file path is built from it; members are also destroyed in
    // reverse, so the folder outlives the fixture's hold on the settings.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::shared_ptr<FakeGrabber> grabber = std::make_shared<FakeGrabber>();
    // An absent key reads as an empty string, so the tests ask contains when they mean that
    // nothing was stored.
    QString value(const char* key) const { return store->value(QString::fromLatin1(key)).toString(); }
};

TEST_F(GlobalHotkeysTest, AFirstRunStoresOnlyTheDebugKey) {
    biz::GlobalHotkeys keys(store, grabber);
    keys.registerHotKeys();
    EXPECT_EQ(value("values.HotKey.globalDebug"), QStringLiteral("Meta+Ctrl+Alt+Shift+D"));
    EXPECT_FALSE(store->contains(QStringLiteral("values.HotKey.globalActive")));
    EXPECT_EQ(value("values.isInitialed"), QStringLiteral("YES"));
    EXPECT_TRUE(store->value(QStringLiteral("kGlobalActiveHotKeyDisabledKey")).toBool());
    EXPECT_EQ(grabber->grabbed, (std::map<QString, QString>{{"values.HotKey.globalDebug", "Meta+Ctrl+Alt+Shift+D"}}));
    int debug = 0;
    QObject::connect(&keys, &biz::GlobalHotkeys::debugToggled, [&] { ++debug; });
    // Plays the part of the key press by handing over the id; the signal arrives within the call,
    // so no event loop is needed.
    keys.pressed(QStringLiteral("values.HotKey.globalDebug"));
    EXPECT_EQ(debug, 1);
}

// The navigator form's first run stores its own debug key, Ctrl+Shift+D,
// even when another program holds it; the activation key stays off.
TEST_F(GlobalHotkeysTest, TheNavigatorsFirstRunStoresItsDebugKeyAsItIs) {
    // The default form leaves a key empty when it is held elsewhere; this form must store it all
    // the same.
    grabber->takenElsewhere = {"Ctrl+Shift+D"};
    biz::GlobalHotkeys keys(store, grabber);
    keys.registerHotKeys(biz::GlobalHotkeys::kNavigatorFirstRun);
    EXPECT_EQ(value("values.HotKey.globalDebug"), QStringLiteral("Ctrl+Shift+D"));
    EXPECT_FALSE(store->contains(QStringLiteral("values.HotKey.globalActive")));
    EXPECT_EQ(value("values.isInitialed"), QStringLiteral("YES"));
}

TEST_F(GlobalHotkeysTest, KeysHeldElsewhereStayEmptyAndASecondRunWritesNothing) {
    // Turns the activation key on, so that it stays empty because it is held and not because it is
    // disabled.
    store->setValue(QStringLiteral("kGlobalActiveHotKeyDisabledKey"), false);
    grabber->takenElsewhere = {"Meta+Ctrl+Alt+Shift+D", "Ctrl+Shift+A"};
    {
        // The block ends the first object, and the second one below starts from the store alone,
        // as a new run would.
        biz::GlobalHotkeys keys(store, grabber);
        keys.registerHotKeys();
    }
    EXPECT_FALSE(store->contains(QStringLiteral("values.HotKey.globalDebug")));
    EXPECT_FALSE(store->contains(QStringLiteral("values.HotKey.globalActive")));
    // Free again on the next run: the first-run values are not written twice.
    grabber->takenElsewhere.clear();
    biz::GlobalHotkeys again(store, grabber);
    again.registerHotKeys();
    EXPECT_FALSE(store->contains(QStringLiteral("values.HotKey.globalDebug")));
    // With no key stored there is nothing to grab, even though both are free now.
    EXPECT_TRUE(grabber->grabbed.empty());
}

TEST_F(GlobalHotkeysTest, RecordingTheActivationKeyRegistersItAndClearingTurnsItOff) {
    store->setValue(QStringLiteral("kGlobalActiveHotKeyDisabledKey"), false);
    biz::GlobalHotkeys keys(store, grabber);
    keys.registerHotKeys();
    EXPECT_EQ(grabber->grabbed["values.HotKey.globalActive"], QStringLiteral("Ctrl+Shift+A"));
    // The new value goes into the store first; keyChanged is given only the id.
    store->setValue(QStringLiteral("values.HotKey.globalActive"), QStringLiteral("Ctrl+Alt+Q"));
    keys.keyChanged(QStringLiteral("values.HotKey.globalActive"));
    EXPECT_EQ(grabber->grabbed["values.HotKey.globalActive"], QStringLiteral("Ctrl+Alt+Q"));
    EXPECT_FALSE(store->value(QStringLiteral("kGlobalActiveHotKeyDisabledKey")).toBool());
    store->remove(QStringLiteral("values.HotKey.globalActive"));
    keys.keyChanged(QStringLiteral("values.HotKey.globalActive"));
    // Uses count because operator[] would add an empty entry.
    EXPECT_EQ(grabber->grabbed.count("values.HotKey.globalActive"), 0u);
    EXPECT_TRUE(store->value(QStringLiteral("kGlobalActiveHotKeyDisabledKey")).toBool());
}

}  // namespace
