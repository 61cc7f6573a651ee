// The activation key brings the program forward with all its windows: each
// shown window is raised, the main window last, and the main window takes
// the keyboard; hidden and minimised windows stay where they are.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Biz/App/window_activation.h"
#include "tests/UI/ui_test_app.h"

namespace window_activation_test {

// Notes each window's raise, in order.
class Raises final : public QObject {
public:
    QStringList order;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) order << watched->objectName();
        return false;
    }
};

TEST(WindowActivation, EveryShownWindowComesForwardAndTheMainWindowLastTakesTheKeyboard) {
    quenrak::test::uiApp();
    const auto window = [](const char* name) {
        auto made = std::make_unique<QWidget>();
        made->setObjectName(QString::fromLatin1(name));
        made->resize(200, 100);
        return made;
    };
    auto main = window("main");
    auto compose = window("compose");
    auto reading = window("reading");
    auto hidden = window("hidden");
    auto minimised = window("minimised");
    for (QWidget* shown : {main.get(), compose.get(), reading.get(), minimised.get()}) shown->show();
    minimised->showMinimized();
    compose->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(compose.get()));

    Raises raises;
    for (QWidget* w : {main.get(), compose.get(), reading.get(), hidden.get(), minimised.get()}) w->installEventFilter(&raises);
    biz::activateAllWindows(main.get());
    ASSERT_FALSE(raises.order.isEmpty());
    EXPECT_EQ(raises.order.last(), QStringLiteral("main"));
    EXPECT_TRUE(raises.order.contains(QStringLiteral("compose")));
    EXPECT_TRUE(raises.order.contains(QStringLiteral("reading")));
    EXPECT_FALSE(raises.order.contains(QStringLiteral("hidden")));
    EXPECT_FALSE(raises.order.contains(QStringLiteral("minimised")));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
}

}  // namespace window_activation_test
