// Avatars on labels and buttons over a fake image manager: the placeholder
// at once, one load per view (only the newest picture lands), a picture
// answered before the load returns, the requested sizes, the button's
// refusals, a view gone first, and the plain picture a web page asks for.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QThread>
#include <memory>

#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "tests/UI/ui_test_app.h"

namespace {

class FakeOperation final : public WANImageLoadOperation {
public:
    // Only sets a flag. The load's completion can still be called afterwards, which is how the
    // tests play a cancelled load that answers late.
    void cancel() override { cancelled = true; }
    bool cancelled = false;
};

class FakeManager final : public WANWebImageManager {
public:
    // Holds what a view passed in, so that a test can answer the load whenever it likes, more than
    // once, or from another thread.
    struct Load {
        AvatarDownloadParam param;
        Completion completed;
        std::shared_ptr<FakeOperation> operation;
    };
    bool hasImageDownloader() const override { return hasDownloader; }
    void useSharedAvatarDownloader() override { hasDownloader = true; }
    // Null unless a test sets it, which stands for a miss in the memory cache.
    QImage memCachedImageForParam(const AvatarDownloadParam&) override { return cached; }
    std::shared_ptr<WANImageLoadOperation> downloadImageWithParam(const AvatarDownloadParam& param, unsigned options,
                                                                  Completion completed) override {
        EXPECT_EQ(options, kRetryFailed);
        // The load is recorded before any answer is given, so its index in the list is the order
        // in which the views asked.
        loads.push_back({param, completed, std::make_shared<FakeOperation>()});
        // As the real manager answers a memory-cache hit: before it returns.
        if (!answerAtOnce.isNull()) completed(answerAtOnce, {}, 2, true);
        return loads.back().operation;
    }
    bool hasDownloader = false;
    QImage cached;
    QImage answerAtOnce;
    std::vector<Load> loads;
};

QImage filled(QColor color) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The pixel read lies inside the 8 x 8 pictures made by filled.
QColor shownColour(const QLabel& label) { return label.pixmap().toImage().pixelColor(1, 1); }

class AvatarTest : public ::testing::Test {
protected:
    void SetUp() override {
        quenrak::test::uiApp();
        // The services are a lookup of a manager by name and a maker of placeholders. Grey marks
        // the placeholder in all these tests, so any other colour must have come from a load.
        setAvatarServices({[this](const QString& name) {
                               EXPECT_EQ(name, "avatar");
                               return manager;
                           },
                           [](const QString&, const QString&, double) { return filled(Qt::gray); }});
    }
    // The lookup above captures the fixture, so it is taken out before the fixture goes away.
    void TearDown() override { setAvatarServices({}); }

    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
};

TEST_F(AvatarTest, PlaceholderAtOnceAndOnlyTheNewestPictureLands) {
    QLabel view;
    view.resize(40, 40);
    kvm::avatar::setImageWithEmail(&view, "a@x.example", "A");
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
    // The flag starts false, so the view's call must have asked the manager to use the shared
    // downloader.
    EXPECT_TRUE(manager->hasDownloader);
    kvm::avatar::setImageWithEmail(&view, "b@x.example", "B");
    ASSERT_EQ(manager->loads.size(), 2u);
    // One view keeps one load, so asking for B cancels A.
    EXPECT_TRUE(manager->loads[0].operation->cancelled);
    EXPECT_EQ(manager->loads[1].param.email, "b@x.example");
    EXPECT_EQ(manager->loads[1].param.quality, 1);

    // A's load finishing anyway sets nothing; B's lands.
    manager->loads[0].completed(filled(Qt::red), {}, 0, true);
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
    // A failure brings a null image and an error. The placeholder stays, and the same load may
    // still deliver a picture afterwards, as the next call shows.
    manager->loads[1].completed(QImage(), WANError(1, QStringLiteral("failed"), QString()), 0, true);
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
    manager->loads[1].completed(filled(Qt::blue), {}, 0, true);
    EXPECT_EQ(shownColour(view), QColor(Qt::blue));

    // An empty address still shows the placeholder and asks.
    kvm::avatar::setImageWithEmail(&view, "", "");
    // The label differs here from the button, which starts no load for an empty address.
    EXPECT_EQ(manager->loads.size(), 3u);
}

// A view's load under a key is replaced (the old one cancelled), cancelled,
// or only forgotten: a forgotten one runs on, and a new load under the key
// no longer cancels it.
TEST_F(AvatarTest, ALoadIsCancelledWhenReplacedAndLeftRunningWhenForgotten) {
    QWidget view;
    auto first = std::make_shared<FakeOperation>();
    auto second = std::make_shared<FakeOperation>();
    auto third = std::make_shared<FakeOperation>();
    kvm::avatar::sd_setImageLoadOperation(&view, first, "photo");
    kvm::avatar::sd_setImageLoadOperation(&view, second, "photo");
    EXPECT_TRUE(first->cancelled);
    // Forgetting drops the entry under the key without calling cancel, so the third load finds
    // nothing to cancel and the second stays untouched.
    kvm::avatar::sd_removeImageLoadOperationWithKey(&view, "photo");
    EXPECT_FALSE(second->cancelled);
    kvm::avatar::sd_setImageLoadOperation(&view, third, "photo");
    EXPECT_FALSE(second->cancelled);
    kvm::avatar::sd_cancelImageLoadOperationWithKey(&view, "photo");
    EXPECT_TRUE(third->cancelled);
}

TEST_F(AvatarTest, APictureAnsweredBeforeTheLoadReturnsLands) {
    manager->answerAtOnce = filled(Qt::red);
    QLabel view;
    view.resize(40, 40);
    // The picture arrives while the manager is still inside its call, before the view has received
    // the operation. A view that accepted answers only once it held the operation would lose this
    // one.
    kvm::avatar::setImageWithEmail(&view, "a@x.example", "A");
    EXPECT_EQ(shownColour(view), QColor(Qt::red));
    QPushButton button;
    button.resize(40, 40);
    kvm::avatar::wan_setImageWithEmail(&button, "a@x.example", "A");
    EXPECT_EQ(button.icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::red));

    // The next address's load, answered later, still replaces it; the
    // earlier load is cancelled and what it answers late sets nothing.
    manager->answerAtOnce = QImage();
    kvm::avatar::setImageWithEmail(&view, "b@x.example", "B");
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
    // The first load has already delivered its picture, yet it is cancelled when the next address
    // replaces it. Index 1 is the button's load, so the view's second one is the last in the list.
    EXPECT_TRUE(manager->loads[0].operation->cancelled);
    manager->loads[0].completed(filled(Qt::green), {}, 0, true);
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
    manager->loads.back().completed(filled(Qt::blue), {}, 0, true);
    EXPECT_EQ(shownColour(view), QColor(Qt::blue));
}

TEST_F(AvatarTest, APagesPictureComesFromTheAvatarManagerOnce) {
    QObject receiver;
    QList<QColor> landed;
    auto load = kvm::avatar::loadAvatarImage("a@x.example", 80, &receiver,
                                             [&](const QImage& image) { landed << image.pixelColor(1, 1); });
    ASSERT_TRUE(load.has_value());
    ASSERT_EQ(manager->loads.size(), 1u);
    EXPECT_EQ(*load, manager->loads[0].operation);
    EXPECT_EQ(manager->loads[0].param.email, "a@x.example");
    EXPECT_EQ(manager->loads[0].param.pixelSize, 80);
    manager->loads[0].completed(filled(Qt::red), {}, 0, true);
    manager->loads[0].completed(filled(Qt::blue), {}, 0, true);
    // Pending events are run before the check, so a picture delivered through the queue is seen as
    // well. Only the first answer, red, may land.
    QCoreApplication::processEvents();
    EXPECT_EQ(landed, QList<QColor>{QColor(Qt::red)});

    setAvatarServices({});
    // Without services there is no manager to ask, and the result is an empty optional instead of
    // an operation.
    EXPECT_FALSE(kvm::avatar::loadAvatarImage("a@x.example", 80, &receiver, [](const QImage&) {}).has_value());
}

TEST_F(AvatarTest, RequestedSizesFollowTheViewWidth) {
    // The columns are the view's width, the label's requested size and the button's. Widths 20 and
    // 150 ask for double, but 100 asks for 240 and 200 for only 120. At 15 the label asks for 30
    // while the button asks for 40.
    const std::vector<std::tuple<int, int32_t, int32_t>> cases = {{200, 120, 120}, {150, 300, 300}, {15, 30, 40},
                                                                  {20, 40, 40},    {100, 240, 240}};
    for (const auto& [width, label, button] : cases) {
        SCOPED_TRACE(width);
        // Emptied for each width, so that index 0 is this round's label and index 1 its button.
        manager->loads.clear();
        QLabel view;
        view.resize(width, 20);
        kvm::avatar::setImageWithEmail(&view, "a@x.example", "A");
        QPushButton push;
        push.resize(width, 20);
        kvm::avatar::wan_setImageWithEmail(&push, "a@x.example", "A");
        ASSERT_EQ(manager->loads.size(), 2u);
        EXPECT_EQ(manager->loads[0].param.pixelSize, label);
        EXPECT_EQ(manager->loads[1].param.pixelSize, button);
    }
}

TEST_F(AvatarTest, ButtonRefusesEmptyAddressOrSizeAndUsesTheMemoryCache) {
    QPushButton button;
    // Either a width of 0 or an empty address is enough for a refusal: no load is started and no
    // icon is set, not even the placeholder.
    button.resize(0, 20);
    kvm::avatar::wan_setImageWithEmail(&button, "a@x.example", "A");
    button.resize(20, 20);
    kvm::avatar::wan_setImageWithEmail(&button, "", "A");
    EXPECT_TRUE(manager->loads.empty());
    EXPECT_TRUE(button.icon().isNull());

    manager->cached = filled(Qt::green);
    kvm::avatar::wan_setImageWithEmail(&button, "a@x.example", "A");
    EXPECT_EQ(button.icon().pixmap(8, 8).toImage().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(manager->loads.size(), 1u);  // the download starts after a hit too
}

TEST_F(AvatarTest, ViewGoneFirstGetsNothing) {
    auto view = std::make_unique<QLabel>();
    view->resize(40, 40);
    kvm::avatar::setImageWithEmail(view.get(), "a@x.example", "A");
    view.reset();
    // The completion outlives the label it was made for, so it has to notice that the view is gone
    // before touching it.
    manager->loads[0].completed(filled(Qt::red), {}, 0, true);

    // A completion from a loader's thread lands on the GUI thread.
    QLabel other;
    other.resize(40, 40);
    kvm::avatar::setImageWithEmail(&other, "b@x.example", "B");
    QThread* loader = QThread::create([&] { manager->loads[1].completed(filled(Qt::blue), {}, 0, true); });
    loader->start();
    // Waiting blocks the GUI thread, so the picture can only be queued by now. The label is still
    // grey until processEvents runs the queue.
    loader->wait();
    delete loader;
    EXPECT_EQ(shownColour(other), QColor(Qt::gray));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownColour(other), QColor(Qt::blue));
}

}  // namespace
