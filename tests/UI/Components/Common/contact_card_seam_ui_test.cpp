// An address card asked for while the program has installed no maker is
// reported as an unset seam; the caller still gets the name and address to
// show. An installed maker's card is the one shown.
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "Infrastructure/Category/unset_seam.h"
#include "UI/Components/Common/contact_card_seam.h"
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
