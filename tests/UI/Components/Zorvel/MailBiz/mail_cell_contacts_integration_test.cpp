// A recipient token's "add to contacts" over the real contacts kit and the
// local test service: an unknown attendee lands in the account's default
// ("ungrouped") folder once, a second add of the same address adds nothing,
// and the cell says nothing while the kit is there.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <optional>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"
#include "attendee.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/start.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_cell_view.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/contact/contact_world.h"

namespace mail_cell_contacts_integration_test_cases {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

class ContactsAccountContext final : public kvm::KVMSDKContext {
public:
    explicit ContactsAccountContext(WANAccount account) : account_(std::move(account)) {}
    std::optional<WANAccount> firstAccount() override { return account_; }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }

private:
    WANAccount account_;
};

// Only the notices matter here.
class NoticeView final : public readertest::QuietCellView {
public:
    void showNotice(const QString& text) override { notices << text; }
    QStringList notices;
};

WANAttendee attendee(const std::string& name, const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(name);
    row->setEmail(email);
    return WANAttendee(row);
}

class MailCellContactKit : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
        ASSERT_NE(WANContactModule::GetInstance(), nullptr);
        account = WANAccount(world.account);
        kvm::setSDKContext(std::make_shared<ContactsAccountContext>(account));
        ungrouped = world.addContactFolder(100, "9", "ungrouped");
        ASSERT_TRUE(ungrouped);
    }
    void TearDown() override {
        drainQt();
        kvm::setSDKContext(nullptr);
        bridge::Stop();
    }
    qsizetype storedInUngrouped(const QString& email) {
        return WANContactModule::GetInstance()
            ->findContactsWithEmailInFolders(email, {WANFolder(ungrouped)}, false, 10, account)
            .size();
    }

    contacttest::ContactWorld world{false};
    WANAccount account;
    std::shared_ptr<wan::Folder> ungrouped;
    NoticeView view;
};

TEST_F(MailCellContactKit, AnAttendeeIsAddedToTheDefaultFolderOnce) {
    kvm::MailCellController controller(view);
    const QString address = QStringLiteral("ann.lee@quenrak.test");
    controller.addToContacts(attendee("Ann Lee", address.toStdString()));
    ASSERT_TRUE(runQtUntil([&] { return storedInUngrouped(address) == 1; }));
    const WANContact stored = WANContactModule::GetInstance()->findContactWithEmailInFolder(
        address, WANFolder(ungrouped), false, account);
    EXPECT_EQ(stored.name(), QStringLiteral("Ann Lee"));
    ASSERT_TRUE(runQtUntil([&] { return world.contactsReceived() == 1; }, std::chrono::seconds(30)));

    // Again, then another attendee: once the other's upload has arrived,
    // a second upload of the first would have too (one account's uploads
    // go one after the other).
    controller.addToContacts(attendee("Ann Lee", address.toStdString()));
    controller.addToContacts(attendee("Bob Stone", "bob.stone@quenrak.test"));
    ASSERT_TRUE(runQtUntil([&] { return world.contactsReceived() == 2; }, std::chrono::seconds(30)));
    drainQt();
    EXPECT_EQ(storedInUngrouped(address), 1);
    EXPECT_EQ(storedInUngrouped(QStringLiteral("bob.stone@quenrak.test")), 1);
    EXPECT_EQ(world.contactsReceived(), 2u);
    EXPECT_TRUE(view.notices.isEmpty());
}

}  // namespace mail_cell_contacts_integration_test_cases
