// The avatar views on the real pipeline: the letter avatar at once, the
// downloaded picture once the core answers, and the memory-cached picture
// on every later view of the address, which the manager answers before it
// returns the load.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_image_manager.h"
#include "tests/UI/ui_test_app.h"

namespace {

class OneShotCore final : public WANAvatarCore {
public:
    std::vector<DataBlock> answers;
    QString avatarURL(const AvatarDownloadParam& param) override { return "https://avatar.test/" + param.email; }
    std::optional<std::function<void()>> fetch(const AvatarDownloadParam&, DataBlock data, FailureBlock) override {
        answers.push_back(data);
        return std::function<void()>();
    }
};

TEST(AvatarPipelineViewTest, LetterAvatarThenThePicture) {
    quenrak::test::uiApp();
    installAvatarPipeline();
    auto core = std::make_shared<OneShotCore>();
    WANImageManager::managerWithName("avatar")->setImageDownloader(std::make_shared<WANAvatarDownloader>(core));
    QLabel view;
    view.resize(40, 40);
    kvm::avatar::setImageWithEmail(&view, "alice@quenrak.test", "Alice");
    EXPECT_EQ(view.pixmap().toImage().pixelColor(20, 3).rgb(), QColor("#AB97C2").rgb());
    WANImageCache::shared().waitForIoQueue();
    QCoreApplication::processEvents();
    ASSERT_EQ(core->answers.size(), 1u);
    QImage picture(80, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    core->answers[0](quenrak::test::pngBytes(picture));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.pixmap().toImage().pixelColor(20, 20).rgb(), QColor(Qt::red).rgb());

    QPushButton button;
    button.resize(40, 40);
    kvm::avatar::wan_setImageWithEmail(&button, "alice@quenrak.test", "Alice");
    const QImage shown = button.icon().pixmap(40, 40).toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb(), QColor(Qt::red).rgb());

    // A label shown again for the address (the contact chosen a second
    // time) gets the cached picture at once, and asks the core nothing.
    QLabel again;
    again.resize(40, 40);
    kvm::avatar::setImageWithEmail(&again, "alice@quenrak.test", "Alice");
    EXPECT_EQ(again.pixmap().toImage().pixelColor(20, 20).rgb(), QColor(Qt::red).rgb());
    WANImageCache::shared().waitForIoQueue();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.pixmap().toImage().pixelColor(20, 20).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(core->answers.size(), 1u);
    setAvatarServices({});
}

}  // namespace
