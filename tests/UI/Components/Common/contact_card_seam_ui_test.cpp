// An address card asked for while the program has installed no maker is
// reported as an unset seam; the caller still gets the name and address to
// show. An installed maker's card is the one shown. A shown card has one
// owner, which deletes it when it is replaced, closed or goes itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>

#include "Infrastructure/Category/unset_seam.h"
#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Components/Common/kvm_popover.h"
#include "tests/UI/ui_test_app.h"

TEST(ContactCardSeam, WithoutAMakerTheSeamIsReportedAndTheCardNamesTheAddress) {
    quenrak::test::uiApp();
    kvm::setContactCardMaker(nullptr);
    std::unique_ptr<QWidget> plain(kvm::makeContactCard(QStringLiteral("Ann"), QStringLiteral("ann@x.test")));
    EXPECT_TRUE(kvm::unsetSeamReported("kvm::setContactCardMaker"));
    auto* label = qobject_cast<QLabel*>(plain.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Ann\nann@x.test"));

    kvm::setContactCardMaker([](const QString& name, const QString&) -> QWidget* {
        auto* card = new QLabel(QStringLiteral("card of ") + name);
        return card;
    });
    std::unique_ptr<QWidget> made(kvm::makeContactCard(QStringLiteral("Bob"), QStringLiteral("bob@x.test")));
    EXPECT_EQ(qobject_cast<QLabel*>(made.get())->text(), QStringLiteral("card of Bob"));
    kvm::setContactCardMaker(nullptr);
}

TEST(ShownContactCard, DeletesTheCardItReplacesTheOneClosedAndTheOneOpenWhenItGoes) {
    quenrak::test::uiApp();
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto flush = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    auto owner = std::make_unique<kvm::ShownContactCard>();

    QPointer<QWidget> first = new QLabel(QStringLiteral("Ann"));
    owner->show(first, &window);
    ASSERT_TRUE(owner->isOpen());
    EXPECT_EQ(owner->card(), first.data());
    QPointer<QWidget> second = new QLabel(QStringLiteral("Bob"));
    owner->show(second, &window);
    flush();
    EXPECT_TRUE(first.isNull()) << "the card replaced";
    ASSERT_TRUE(second);

    // Closed as the user closes it (Escape, a press beside it).
    kvm::popover::close(second);
    flush();
    EXPECT_TRUE(second.isNull()) << "the card whose popover closed";
    EXPECT_EQ(owner->card(), nullptr);
    EXPECT_FALSE(owner->isOpen());

    QPointer<QWidget> third = new QLabel(QStringLiteral("Cai"));
    owner->show(third, &window);
    QPointer<QWidget> popover = kvm::popover::presenter(third);
    ASSERT_TRUE(popover);
    owner.reset();
    flush();
    EXPECT_TRUE(third.isNull()) << "the card open when its owner goes";
    EXPECT_TRUE(popover.isNull());

    // A card that cannot be shown (no anchor) is not kept either.
    kvm::ShownContactCard unanchored;
    QPointer<QWidget> fourth = new QLabel(QStringLiteral("Dee"));
    unanchored.show(fourth, nullptr);
    flush();
    EXPECT_TRUE(fourth.isNull());
}
