// Values carried by objects, click tracking and user defaults with a
// fallback.
#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>

#include "Infrastructure/Category/nsobject_kvm_view_date.h"

namespace {

// A hit may be delivered on a pool thread, so every write to the record happens under the mutex.
// The object must be built on the thread that will track the clicks, because that thread is the
// one remembered for comparison.
class RecordingAnalytics final : public kvm::Analytics {
public:
    void sendControlHit(const QString& name) override {
        std::lock_guard lock(mutex);
        names.append(name);
        // Sticky: one hit on the constructing thread keeps this true, whatever arrives later.
        onCallerThread = onCallerThread || QThread::currentThread() == caller;
    }
    std::mutex mutex;
    QStringList names;
    QThread* caller = QThread::currentThread();
    bool onCallerThread = false;
};

TEST(ObjectValuesTest, ValuesAreStoredAndRemovedWithNothing) {
    QObject object;
    kvm::object::setAssociatedObject(&object, QVariant(42));
    kvm::object::setKVMPageName(&object, "inbox");
    EXPECT_EQ(kvm::object::associatedObject(&object).toInt(), 42);
    EXPECT_EQ(kvm::object::KVMPageName(&object), "inbox");
    // An invalid QVariant and a null QString stand for removal. The empty list checked below means
    // that clearing leaves no dynamic property behind, not even one with an empty value.
    kvm::object::setAssociatedObject(&object, QVariant());
    kvm::object::setKVMPageName(&object, QString());
    EXPECT_FALSE(kvm::object::associatedObject(&object).isValid());
    EXPECT_TRUE(object.dynamicPropertyNames().isEmpty());
}

TEST(ObjectValuesTest, ClickTrackingSendsOnlyAKeyOffTheCallersThread) {
    auto sink = std::make_shared<RecordingAnalytics>();
    kvm::setAnalytics(sink);
    QObject none, empty, keyed;
    kvm::object::setKVMTrackKey(&empty, "");
    kvm::object::setKVMTrackKey(&keyed, "mail.toolbar.reply");
    kvm::object::trackClick(&none);
    kvm::object::trackClick(&empty);
    kvm::object::trackClick(nullptr);
    kvm::object::trackClick(&keyed);
    // The record is read below without its mutex, so pool work has to finish first; otherwise the
    // key could still be missing.
    QThreadPool::globalInstance()->waitForDone();
    // The sink is process-wide, so it is taken out before later tests run; the local pointer keeps
    // the record readable.
    kvm::setAnalytics(nullptr);
    EXPECT_EQ(sink->names, QStringList{"mail.toolbar.reply"});
    EXPECT_FALSE(sink->onCallerThread);
}

TEST(UserDefaultsTest, OnlyANumberIsReadAsANumber) {
    QSettings& defaults = kvm::defaults::standardUserDefaults();
    defaults.setValue("ui/scale", 1.25);
    defaults.setValue("ui/text", "2.5");
    defaults.setValue("ui/flag", true);
    // Writes pending values to the file, which the second reader further down depends on.
    defaults.sync();
    EXPECT_DOUBLE_EQ(kvm::defaults::floatValue("ui/scale", 7), 1.25);
    // Text is not parsed even when it looks numeric: "2.5" gives the fallback 7, while a stored
    // true counts as 1.
    EXPECT_DOUBLE_EQ(kvm::defaults::floatValue("ui/text", 7), 7);
    EXPECT_DOUBLE_EQ(kvm::defaults::floatValue("ui/flag", 7), 1);
    EXPECT_DOUBLE_EQ(kvm::defaults::floatValue("ui/missing", 7), 7);
    EXPECT_TRUE(kvm::defaults::hasKey("ui/text"));
    EXPECT_FALSE(kvm::defaults::hasKey("ui/missing"));

    // The types survive the file: a second reader sees a number and a text.
    QSettings reread(defaults.fileName(), defaults.format());
    EXPECT_EQ(reread.value("ui/scale").metaType().id(), QMetaType::Double);
    EXPECT_EQ(reread.value("ui/text").metaType().id(), QMetaType::QString);
}

}  // namespace
